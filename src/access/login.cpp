/*
 * Provides the login and re-login dialogs, which share TLoginBase. On first show, the base fills
 * the operator list from hc_operator_names. On OK, each subclass's SureBtnClick calls checkInput,
 * which saves DM's connection parameters and logs the connection in as the chosen operator. The
 * subclass then sets CurrentOperator and calls replaceInitialPassword. If that refuses,
 * CurrentOperator is restored, undoLogin reconnects with the saved parameters and the dialog is
 * rejected. Tfrmlogin also creates the backup folders and sets LoginDone, which RunLogin returns;
 * RunRelogin returns the dialog's result.
 */
#include "access/login.h"
#include "ground/enterkey.h"
#include "access/password.h"
#include "access/passwordmodify.h"
#include "ground/appconfig.h"
#include "ground/msgbox.h"
#include "ground/paths.h"
#include "data/hcdata.h"
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QString LoginText::wrongPassword() { return QStringLiteral("密码错误，请重新输入！"); }

TLoginBase::TLoginBase(const QString &caption, const QString &groupCaption, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(caption);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto *box = new QGroupBox(groupCaption, this);
    box->setObjectName(QStringLiteral("GroupBox1"));
    UserCmb = new QComboBox(box);
    UserCmb->setObjectName(QStringLiteral("UserCmb"));
    // A non-editable list means only names read from the server can be chosen.
    UserCmb->setEditable(false);
    UserCmb->setMinimumWidth(180);
    PasswordEdt = new QLineEdit(box);
    PasswordEdt->setObjectName(QStringLiteral("PasswordEdt"));
    PasswordEdt->setEchoMode(QLineEdit::Password);
    auto *grid = new QGridLayout(box);
    grid->addWidget(new QLabel(QStringLiteral("操作员："), box), 0, 0);
    grid->addWidget(UserCmb, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("密  码："), box), 1, 0);
    grid->addWidget(PasswordEdt, 1, 1);

    SureBtn = new QPushButton(QStringLiteral("确定(&O)"), this);
    SureBtn->setObjectName(QStringLiteral("SureBtn"));
    BitBtn1 = new QPushButton(QStringLiteral("取消(&C)"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SureBtn);
    buttons->addWidget(BitBtn1);

    auto *lay = new QVBoxLayout(this);
    lay->addWidget(box);
    lay->addLayout(buttons);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    AccessUi::enterFocuses(UserCmb, PasswordEdt);
    // Enter in the password field runs the same SureBtnClick as the OK button.
    AccessUi::onEnter(PasswordEdt, [this] { SureBtnClick(); });
    connect(SureBtn, &QPushButton::clicked, this, [this] { SureBtnClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
}

void TLoginBase::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Guards against repeated show events, so the list is filled only once.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TLoginBase::FormShow() { fillOperators(); }

void TLoginBase::fillOperators()
{
    // The list is cleared first, so it holds only this query's names.
    UserCmb->clear();
    try {
        QSqlQuery q = DM->runAsText(QStringLiteral("call hc_operator_names()"));
        while (q.next())
            UserCmb->addItem(q.value(0).toString());
    } catch (const DbError &e) {
        // After a database error the list may be empty. checkInput then sees an empty name and
        // refuses the login.
        Msg::failure(this, e.message());
    }
    if (UserCmb->count() > 0)
        UserCmb->setCurrentIndex(0);
    PasswordEdt->setFocus();
}

bool TLoginBase::checkInput(QString *name)
{
    const QString user = UserCmb->currentText().trimmed();
    using Check = OperatorPasswords::Check;
    // The initial NoSuch stands when the name is empty, since nothing is sent to the server; it
    // falls into the wrong-password warning.
    Check c = Check::NoSuch;
    // The parameters are saved before the login switches the connection to the operator's account.
    // undoLogin needs them to switch back.
    m_before = DM->params();
    try {
        // The server checks the password: the connection goes on as the operator's account.
        if (!user.isEmpty())
            c = OperatorPasswords::login(user, PasswordEdt->text().trimmed());
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
        return false;
    }
    if (c != Check::Ok) {
        if (c == Check::Locked || c == Check::Unknown)
            Msg::error(this, QStringLiteral("提示"), OperatorPasswords::refusalText(c, user));
        else
            Msg::warn(this, QStringLiteral("提示"), LoginText::wrongPassword());
        // The password is cleared on every refusal, so each try starts empty.
        PasswordEdt->clear();
        PasswordEdt->setFocus();
        return false;
    }
    *name = user;
    return true;
}

void TLoginBase::undoLogin()
{
    QString error;
    // If reconnecting fails, only the message is shown.
    if (!DM->connectTo(m_before, &error))
        Msg::failure(this, error);
}

bool TLoginBase::replaceInitialPassword()
{
    // The password just verified against the stored hash: when it is the
    // initial one (known to everybody who read the settings), it is that
    // operator's stored password.
    const QString typed = PasswordEdt->text().trimmed();
    // The trimmed typed text is compared with the configured initial password; any other password
    // passes at once.
    if (typed != AppConfig::initialAdminPassword())
        return true;
    return RunInitialPasswordChange(this, typed);
}

// ---- login

Tfrmlogin::Tfrmlogin(QWidget *parent)
    : TLoginBase(QStringLiteral("登陆"), QStringLiteral("网络版_操作员登陆"), parent)
{
    setObjectName(QStringLiteral("frmlogin"));
}

void Tfrmlogin::FormShow()
{
    // The folders that backups and exports are written to.
    QDir dir(AppPaths::programDir());
    // Each missing folder is created under the program folder; the result of mkpath is not
    // checked.
    for (const QString &sub : {QStringLiteral("backup"), QStringLiteral("Excel")})
        if (!dir.exists(sub))
            dir.mkpath(sub);
    // The base fills the operator list after the folders exist.
    TLoginBase::FormShow();
}

void Tfrmlogin::SureBtnClick()
{
    QString name;
    if (!checkInput(&name))
        return;
    // The previous operator is kept so it can be restored if the initial password is not replaced.
    const QString before = CurrentOperator;
    CurrentOperator = name;
    if (!replaceInitialPassword()) {
        // Not changed: the login ends unfinished, and with it the program.
        CurrentOperator = before;
        undoLogin();
        reject();
        return;
    }
    // RunLogin returns this global, not the dialog result, so it is set only after every step has
    // succeeded.
    LoginDone = true;
    accept();
}

// ---- re-login

Tfrmrelogin::Tfrmrelogin(QWidget *parent)
    : TLoginBase(QStringLiteral("操作员重新登陆"), QStringLiteral("操作员重新登陆"), parent)
{
    setObjectName(QStringLiteral("frmrelogin"));
}

void Tfrmrelogin::SureBtnClick()
{
    QString name;
    if (!checkInput(&name))
        return;
    const QString before = CurrentOperator;
    CurrentOperator = name;
    if (!replaceInitialPassword()) {
        // Not changed: the operator before stays logged in.
        CurrentOperator = before;
        undoLogin();
        reject();
        return;
    }
    // LoginDone is left alone here; RunRelogin relies on the accepted result instead.
    accept();
}

bool RunLogin(QWidget *parent)
{
    // LoginDone is cleared so that a value left from an earlier login cannot count.
    LoginDone = false;
    Tfrmlogin frm(parent);
    frm.exec();
    return LoginDone;
}

bool RunRelogin(QWidget *parent)
{
    Tfrmrelogin frm(parent);
    return frm.exec() == QDialog::Accepted;
}
