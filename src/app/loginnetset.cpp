/*
 * Implements the start-up connection dialog and the start-up step that opens it. The user names a
 * server or marks this machine as the server, gives a port, backup servers and a network password,
 * and tries the connection; saving is allowed only after a successful try, and it writes the
 * settings file and ends the program so it starts again with them. The constructor fills the
 * fields from an existing settings file. The connect handler turns failures into messages and may
 * accept a changed server certificate. StartDataModule runs the data module's start and opens the
 * dialog when asked.
 */
#include "app/loginnetset.h"
#include "ground/msgbox.h"
#include "ground/uiutil.h"
#include "data/connsettings.h"
#include "data/hcdata.h"
#include "data/inifile.h"
#include "data/localservice.h"
#include "ground/appconfig.h"
#include "ground/paths.h"
#include "ground/waitcursor.h"
#include <QInputDialog>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QTcpSocket>
#include <QVBoxLayout>

// Draws the dialog's header: a horizontal gradient across the full width, with the title in bold
// 18-pixel white text, 16 pixels from the left and centred vertically.
static QPixmap bannerPicture(int w, int h)
{
    QPixmap pm(w, h);
    QPainter p(&pm);
    QLinearGradient g(0, 0, w, 0);
    g.setColorAt(0, QColor(0x1f, 0x4e, 0x8c));
    g.setColorAt(1, QColor(0x6f, 0xa8, 0xdc));
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPixelSize(18);
    f.setBold(true);
    p.setFont(f);
    p.drawText(pm.rect().adjusted(16, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("数据库连接设置"));
    return pm;
}

// Builds the widgets and layout and wires the slots; an existing settings file is applied last, so
// CheckBox1Click acts on finished widgets.
Tfrmlogin_net_set::Tfrmlogin_net_set(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmlogin_net_set"));
    setWindowTitle(QStringLiteral("系统登陆设置"));
    auto *banner = new QLabel(this);
    banner->setPixmap(bannerPicture(360, 56));

    auto *lblServer = new QLabel(QStringLiteral("服务器电脑名或IP"), this);
    CheckBox1 = new QCheckBox(QStringLiteral("本机就是服务器电脑"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setStyleSheet(QStringLiteral("color: blue;"));
    EdtServerName = new QLineEdit(this);
    EdtServerName->setObjectName(QStringLiteral("EdtServerName"));
    EdtServerName->setToolTip(QStringLiteral("填写用作服务器电脑的名称或IP地址"));
    auto *lblPort = new QLabel(QStringLiteral("端    口"), this);
    // Computed before the box exists so the box starts with it; a port from the settings file
    // later replaces the box's text but not m_port.
    m_port = proposedPort();
    EdtPort = new QLineEdit(m_port, this);
    EdtPort->setObjectName(QStringLiteral("EdtPort"));
    // Accepts only digits, in any count; an empty text is valid, so the empty case is handled by
    // the event filter and by BtnConnectClick.
    EdtPort->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), EdtPort));
    // Further servers of the network (a cluster's other computers), tried in order.
    auto *lblBackup = new QLabel(QStringLiteral("备用服务器"), this);
    EdtBackupServers = new QLineEdit(this);
    EdtBackupServers->setObjectName(QStringLiteral("EdtBackupServers"));
    EdtBackupServers->setToolTip(QStringLiteral("第一台服务器连不上时依次尝试的其他服务器电脑，用逗号或分号分隔，"
                                                "可写“名称或IP”或“名称或IP:端口”"));
    // The network account's password of the server's installation.
    auto *lblPassword = new QLabel(QStringLiteral("网络密码"), this);
    EdtPassword = new QLineEdit(this);
    EdtPassword->setObjectName(QStringLiteral("EdtPassword"));
    EdtPassword->setEchoMode(QLineEdit::Password);
    EdtPassword->setToolTip(QStringLiteral("服务器电脑上“其它参数设置”中显示的网络密码，由超级用户填写"));
    BtnConnect = new QPushButton(QStringLiteral("连接(&C)"), this);
    BtnConnect->setObjectName(QStringLiteral("BtnConnect"));
    BtnSaveInI = new QPushButton(QStringLiteral("保存(&S)"), this);
    BtnSaveInI->setObjectName(QStringLiteral("BtnSaveInI"));
    BtnExit = new QPushButton(QStringLiteral("退出(&X)"), this);
    BtnExit->setObjectName(QStringLiteral("BtnExit"));
    // With auto-default off, no button becomes the default when it gets focus, so Enter in a field
    // does not press one.
    for (QPushButton *b : {BtnConnect, BtnSaveInI, BtnExit})
        b->setAutoDefault(false);

    auto *grid = new QGridLayout;
    grid->addWidget(lblServer, 0, 0);
    grid->addWidget(CheckBox1, 0, 1);
    grid->addWidget(EdtServerName, 1, 0, 1, 2);
    grid->addWidget(lblPort, 2, 0);
    grid->addWidget(EdtPort, 2, 1);
    grid->addWidget(lblBackup, 3, 0);
    grid->addWidget(EdtBackupServers, 3, 1);
    grid->addWidget(lblPassword, 4, 0);
    grid->addWidget(EdtPassword, 4, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnConnect);
    buttons->addWidget(BtnSaveInI);
    buttons->addWidget(BtnExit);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 8);
    outer->addWidget(banner);
    auto *body = new QVBoxLayout;
    body->setContentsMargins(12, 4, 12, 0);
    body->addLayout(grid);
    body->addLayout(buttons);
    outer->addLayout(body);
    setFixedSize(sizeHint().expandedTo(QSize(360, 200)));

    UiUtil::selectAllOnClick(EdtServerName);
    UiUtil::selectAllOnClick(EdtPort);
    UiUtil::selectAllOnClick(EdtBackupServers);
    UiUtil::selectAllOnClick(EdtPassword);
    UiUtil::enterMovesFocus(this);
    EdtPort->installEventFilter(this);

    connect(CheckBox1, &QCheckBox::clicked, this, &Tfrmlogin_net_set::CheckBox1Click);
    connect(BtnConnect, &QPushButton::clicked, this, &Tfrmlogin_net_set::BtnConnectClick);
    connect(BtnSaveInI, &QPushButton::clicked, this, &Tfrmlogin_net_set::BtnSaveInIClick);
    connect(BtnExit, &QPushButton::clicked, this, &Tfrmlogin_net_set::BtnExitClick);

    // Opened again after the server refused this workstation: the settings as they are.
    if (ConnSettings::exists()) {
        // m_storedPassword is kept in both modes, because acceptNewCertificate compares against
        // it.
        const ConnSettings cs = ConnSettings::read(ConnSettings::filePath());
        m_storedPassword = cs.password;
        m_fingerprints = cs.fingerprints();
        if (!cs.port.trimmed().isEmpty())
            EdtPort->setText(cs.port.trimmed());
        if (cs.stage.trimmed() == QLatin1String("1")) {
            CheckBox1->setChecked(true);
            CheckBox1Click();
        } else {
            EdtServerName->setText(cs.server.trimmed());
            EdtBackupServers->setText(cs.backup.trimmed());
            EdtPassword->setText(cs.password);
        }
    }
}

// Example: a configuration port of 3307 gives "3307"; a missing file, a port of 0 or one of 70000
// falls through to Server/DefaultPort, and a non-positive value there gives 3310.
QString Tfrmlogin_net_set::proposedPort()
{
    // Written at this start by the local service from the settings or hcperson.conf.
    IniFile ini(LocalDbService(AppPaths::programDir()).configPath());
    if (ini.load()) {
        const int port = ini.value(QStringLiteral("mysqld"), QStringLiteral("port")).trimmed().toInt();
        if (port > 0 && port <= 65535)
            return QString::number(port);
    }
    const int port = AppConfig::number(QStringLiteral("Server/DefaultPort"));
    return QString::number(port > 0 ? port : 3310);
}

void Tfrmlogin_net_set::showEvent(QShowEvent *e)
{
    // Save is disabled each time the dialog is shown; only a successful connection in
    // BtnConnectClick enables it.
    BtnSaveInI->setEnabled(false);
    QDialog::showEvent(e);
}

bool Tfrmlogin_net_set::eventFilter(QObject *obj, QEvent *ev)
{
    // Only focus leaving the port box with an empty text restores the proposed port; every event
    // still goes on to the base filter.
    if (obj == EdtPort && ev->type() == QEvent::FocusOut && EdtPort->text().isEmpty())
        EdtPort->setText(m_port);
    return QDialog::eventFilter(obj, ev);
}

void Tfrmlogin_net_set::CheckBox1Click()
{
    if (CheckBox1->isChecked()) {
        EdtServerName->setText(QStringLiteral("127.0.0.1"));
        EdtServerName->setEnabled(false);
        // This machine is the server: no other server to go on with.
        EdtBackupServers->clear();
        EdtBackupServers->setEnabled(false);
        // Through this folder's own socket: no password.
        EdtPassword->clear();
        EdtPassword->setEnabled(false);
        BtnConnect->setFocus();
    } else {
        EdtServerName->setEnabled(true);
        EdtBackupServers->setEnabled(true);
        EdtPassword->setEnabled(true);
        EdtServerName->clear();
        EdtServerName->setFocus();
    }
}

// Matches by substring, so a message containing "(111)" maps to the same text as one containing
// "10061"; anything else gives an empty string.
QString Tfrmlogin_net_set::knownFailureText(const QString &driverMessage)
{
    const QString m = driverMessage.trimmed();
    // Socket errors: Windows numbers and their Linux counterparts.
    if (m.contains(QLatin1String("10061")) || m.contains(QLatin1String("(111)")))
        return QStringLiteral("无法连接到服务器，请检查MySql服务是否开启？");
    if (m.contains(QLatin1String("10051")) || m.contains(QLatin1String("(101)")))
        return QStringLiteral("网络暂时不通，请检查！");
    return {};
}

QString Tfrmlogin_net_set::probeFailureText(const QString &host, int port)
{
    // The client library reports a failed non-blocking connect as "in progress"
    // (115); a plain socket tells refused from unreachable.
    QTcpSocket probe;
    probe.connectToHost(host, static_cast<quint16>(port));
    // Waits at most three seconds. When the connection succeeds, the probe is aborted and the text
    // is empty, so the caller shows the driver's own message; other errors, a timeout included,
    // also give an empty text.
    if (probe.waitForConnected(3000)) {
        probe.abort();
        return {};
    }
    if (probe.error() == QAbstractSocket::ConnectionRefusedError)
        return QStringLiteral("无法连接到服务器，请检查MySql服务是否开启？");
    if (probe.error() == QAbstractSocket::NetworkError)
        return QStringLiteral("网络暂时不通，请检查！");
    return {};
}

// Checks the fields, tries the connection, then handles one of four outcomes: a changed
// certificate, another refusal, success, or a plain failure mapped to a known text where possible.
void Tfrmlogin_net_set::BtnConnectClick()
{
    if (EdtServerName->text().trimmed().isEmpty()) {
        Msg::info(this, QStringLiteral("提醒"), QStringLiteral("请填写服务器电脑名称或IP地址！"));
        EdtServerName->setFocus();
        return;
    }
    if (EdtPort->text().trimmed().isEmpty()) {
        Msg::info(this, QStringLiteral("提醒"), QStringLiteral("请填写端口，默认是3310！"));
        EdtPort->setFocus();
        return;
    }
    QList<ServerAddress> backup;
    QString error;
    if (!backupServers(&backup, &error)) {
        Msg::info(this, QStringLiteral("提醒"), error);
        EdtBackupServers->setFocus();
        return;
    }
    // The braces end WaitCursor's scope before any message box appears.
    bool ok;
    {
        WaitCursor wait;
        ConnParams p = ConnParams::make(CheckBox1->isChecked(), EdtServerName->text(), EdtPort->text(), backup);
        // Only network connections carry the password and the trusted fingerprints.
        if (!p.local) {
            p.password = EdtPassword->text();
            p.fingerprints = m_fingerprints;
        }
        ok = DM->connectTo(p, &error);
    }
    // If the user accepts the new certificate, the whole click runs again with the updated
    // fingerprints; declining or a wrong password ends here.
    if (!ok && DM->lastRefusal() == TDM::Refusal::CertificateChanged) {
        Msg::warn(this, QStringLiteral("提示"), error);
        if (acceptNewCertificate())
            BtnConnectClick();
        return;
    }
    // Any other refusal shows its message as it is, without the failure mapping below.
    if (!ok && DM->lastRefusal() != TDM::Refusal::None) {
        Msg::warn(this, QStringLiteral("提示"), error);
        return;
    }
    if (ok) {
        // The certificates seen at this first connection are trusted from now on.
        if (!CheckBox1->isChecked())
            m_fingerprints = DM->fingerprints();
        Msg::info(this, QStringLiteral("提醒"), QStringLiteral("与服务器数据库连接成功，请保存设置！"));
        BtnSaveInI->setEnabled(true);
        BtnSaveInI->setFocus();
        return;
    }
    // Example: a message with "(115)" and no known number leads to a socket probe of the same host
    // and port, whose refused or unreachable text replaces it; otherwise the raw message goes to
    // Msg::failure.
    QString known = knownFailureText(error);
    if (known.isEmpty() && error.contains(QLatin1String("(115)")))
        known = probeFailureText(CheckBox1->isChecked() ? QStringLiteral("127.0.0.1") : EdtServerName->text().trimmed(),
                                 EdtPort->text().trimmed().toInt());
    if (!known.isEmpty())
        Msg::warn(this, QStringLiteral("提示"), known);
    else
        Msg::failure(this, error);
}

// Builds the settings from the fields. In local mode the password and certs stay empty. The button
// is only enabled after a successful connection.
void Tfrmlogin_net_set::BtnSaveInIClick()
{
    ConnSettings s;
    s.server = EdtServerName->text().trimmed();
    s.port = EdtPort->text().trimmed();
    s.stage = CheckBox1->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    QString error;
    QList<ServerAddress> backup;
    if (!backupServers(&backup, &error)) {
        Msg::info(this, QStringLiteral("提醒"), error);
        EdtBackupServers->setFocus();
        return;
    }
    s.backup = ConnSettings::serversText(backup);
    if (!CheckBox1->isChecked()) {
        s.password = EdtPassword->text();
        s.certs = ConnSettings::fingerprintsText(m_fingerprints);
    }
    // A failed write leaves m_saved and m_exit false and keeps the dialog open.
    if (!ConnSettings::write(ConnSettings::filePath(), s, &error)) {
        Msg::failure(this, error);
        return;
    }
    m_saved = true;
    Msg::info(this, QStringLiteral("提醒"), QStringLiteral("数据库连接参数保存成功！请重新登陆软件。"));
    // The program ends; it starts again with the new file.
    m_exit = true;
    // accept() is used here, yet m_exit makes StartDataModule return false.
    DM->disconnect();
    accept();
}

// In local mode the list is emptied and true returned without reading the box.
bool Tfrmlogin_net_set::backupServers(QList<ServerAddress> *out, QString *error) const
{
    out->clear();
    if (CheckBox1->isChecked())
        return true;
    return ConnSettings::parseServers(EdtBackupServers->text(), EdtPort->text().trimmed().toInt(), out, error);
}

// Asks two things in turn: a yes/no question naming the server, then the password dialog.
// Cancelling either leaves m_fingerprints unchanged and returns false.
bool Tfrmlogin_net_set::acceptNewCertificate()
{
    const TDM::CertificateChange change = DM->certificateChange();
    if (!Msg::ask(this, QStringLiteral("提示"),
                  QStringLiteral("只有超级用户可以接受服务器（%1）的新证书，接受时需要输入网络密码。\n\n"
                                 "确实是超级用户更换了服务器的证书，要接受新证书吗？")
                      .arg(change.server.text())))
        return false;
    QInputDialog ask(this);
    ask.setObjectName(QStringLiteral("NetPasswordDlg"));
    ask.setWindowTitle(QStringLiteral("接受新证书"));
    ask.setLabelText(QStringLiteral("请输入网络密码："));
    ask.setTextEchoMode(QLineEdit::Password);
    ask.setOkButtonText(QStringLiteral("确定"));
    ask.setCancelButtonText(QStringLiteral("取消"));
    if (ask.exec() != QDialog::Accepted)
        return false;
    // Checked here against what this workstation already knows, not by the
    // server that is in question.
    const QString known = m_storedPassword.isEmpty() ? AppConfig::databasePassword() : m_storedPassword;
    if (ask.textValue() != known) {
        Msg::warn(this, QStringLiteral("提示"), QStringLiteral("网络密码不对，没有接受新证书！"));
        return false;
    }
    // The newly seen fingerprint replaces the trusted one under this server's key; it reaches the
    // file only when the settings are saved.
    m_fingerprints.insert(ConnSettings::fingerprintKey(change.server), change.seen);
    return true;
}

void Tfrmlogin_net_set::BtnExitClick()
{
    // Marks the exit so StartDataModule returns false, and drops any connection a test opened.
    m_exit = true;
    DM->disconnect();
    reject();
}

// Runs dm.create and shows its Error or Failure message without a parent. Any outcome other than
// AskConnection returns at once, true only for Connected; AskConnection opens the dialog.
bool StartDataModule(TDM &dm, const std::function<void(const QString &)> &progress)
{
    using Result = TDM::StartResult;
    const Result r = dm.create(progress);
    if (r.message == Result::Message::Error)
        Msg::error(nullptr, r.title, r.text);
    else if (r.message == Result::Message::Failure)
        Msg::failure(nullptr, r.text);
    if (r.next != Result::Next::AskConnection)
        return r.next == Result::Next::Connected;
    Tfrmlogin_net_set dlg;
    dlg.exec();
    // True only when Exit was not pressed, the settings were not saved, and dm is connected.
    return !dlg.exitRequested() && dm.isConnected();
}
