#pragma once
#include "app/instanceclaim.h"
#include <QObject>
#include <QPointer>

class QLocalServer;
class QWidget;

// One running copy per program folder: a second start asks the first to
// come to the front and ends silently.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(const QString &programDir, QObject *parent = nullptr);
    // The program folder's lock (InstanceClaim, in the start-up library).
    using Claim = InstanceClaim::Claim;
    static Claim claim(const QString &programDir) { return InstanceClaim::claim(programDir); }
    // A copy that found the claim taken asks the first to come forward,
    // waiting up to waitMs for it to listen.
    bool askFirstToRaise(int waitMs);
    // True when another copy of this program folder runs (and was asked to come forward).
    bool anotherRunning();
    // Starts listening for later copies.
    bool listen();
    void setWindow(QWidget *w);
    QString serverName() const { return m_name; }

signals:
    void raiseRequested();

private:
    void raiseWindow();
    QString m_name;
    QLocalServer *m_server = nullptr;
    QPointer<QWidget> m_window;
};
