#pragma once
#include "data/connsettings.h"
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

// Connection settings dialog: tries the connection and writes Dedaduruzove.ini.
class Tfrmlogin_net_set : public QDialog {
    Q_OBJECT
public:
    explicit Tfrmlogin_net_set(QWidget *parent = nullptr);
    bool exitRequested() const { return m_exit; }
    bool saved() const { return m_saved; }

    // Which of the dialog's two refusal texts a connection failure maps to;
    // empty when the failure's own message is to be shown.
    static QString knownFailureText(const QString &driverMessage);
    static QString probeFailureText(const QString &host, int port);

public slots:
    void CheckBox1Click();
    void BtnConnectClick();
    void BtnSaveInIClick();
    void BtnExitClick();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *obj, QEvent *ev) override;

private:
    // The further servers typed in network mode, each without a port taking the port box's.
    bool backupServers(QList<ServerAddress> *out, QString *error) const;
    QCheckBox *CheckBox1;
    QLineEdit *EdtServerName;
    QLineEdit *EdtPort;
    QLineEdit *EdtBackupServers;
    QPushButton *BtnConnect;
    QPushButton *BtnSaveInI;
    QPushButton *BtnExit;
    bool m_exit = false;
    bool m_saved = false;
};
