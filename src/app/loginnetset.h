#pragma once
#include "data/connsettings.h"
#include "data/hcdata.h"
#include <QDialog>
#include <functional>

class QCheckBox;
class TDM;
class QLineEdit;
class QPushButton;

// The start-up's question for a connection: the dialog below.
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
    // The port this folder's server uses (its configuration), else the default.
    static QString proposedPort();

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
    // After a refusal for a changed certificate: the super user may take the
    // new one by typing the network password.
    bool acceptNewCertificate();
    QCheckBox *CheckBox1;
    QLineEdit *EdtServerName;
    QLineEdit *EdtPort;
    QLineEdit *EdtBackupServers;
    QLineEdit *EdtPassword;
    QPushButton *BtnConnect;
    QPushButton *BtnSaveInI;
    QPushButton *BtnExit;
    bool m_exit = false;
    bool m_saved = false;
    QString m_port;  // the proposed port, put back when the box is left empty
    // From the settings file: the password and the trusted fingerprints.
    QString m_storedPassword;
    QHash<QString, QString> m_fingerprints;
};

// The data module's start-up (TDM::create) with its message shown and, where
// it asks for one, this dialog setting up the connection. False: the program ends.
bool StartDataModule(TDM &dm, const std::function<void(const QString &)> &progress = {});
