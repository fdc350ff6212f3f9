#pragma once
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
    // Taken first thing, before the application object: a lock in the
    // program folder held until the program ends. A copy started at the same
    // moment finds it taken although the first does not listen yet.
    enum class Claim { Mine, Taken, Unknown };
    static Claim claim(const QString &programDir);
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
