/*
 * Provides the dialog in which the logged-in operator, CurrentOperator, changes their own
 * password, and a forced variant used after a login with the initial password. SureBtnClick checks
 * the boxes in order, verifies the old password with OperatorPasswords::verify, where a wrong one
 * counts toward the lock, and only then stores the new one. requireNewPassword must be called
 * before exec to enter the forced mode. RunInitialPasswordChange does this and reports whether a
 * new password was saved.
 */
#include "access/passwordmodify.h"
#include "ground/enterkey.h"
#include "access/password.h"
#include "ground/appconfig.h"
#include "ground/msgbox.h"
#include "data/hcdata.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

QString PasswordText::initialNotice()
{
    return QStringLiteral("您的密码仍是初始密码，请先修改密码，否则不能使用本系统。");
}
QString PasswordText::sameAsInitial() { return QStringLiteral("新密码不能与初始密码相同！"); }

Tfrmpasswordmodify::Tfrmpasswordmodify(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmpasswordmodify"));
    setWindowTitle(QStringLiteral("修改口令"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto edit = [this](const char *name, bool secret) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        if (secret)
            e->setEchoMode(QLineEdit::Password);
        return e;
    };
    UserEdt = edit("UserEdt", false);
    // The user box shows the operator the change applies to and cannot be edited.
    UserEdt->setText(CurrentOperator);
    UserEdt->setEnabled(false);
    OldPassEdt = edit("OldPassEdt", true);
    NewPassEdt = edit("NewPassEdt", true);
    ComfimEdt = edit("ComfimEdt", true);
    SureBtn = new QPushButton(QStringLiteral("确定(O)"), this);
    SureBtn->setObjectName(QStringLiteral("SureBtn"));
    CancelBtn = new QPushButton(QStringLiteral("取消(&C)"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));

    LblNotice = new QLabel(PasswordText::initialNotice(), this);
    LblNotice->setObjectName(QStringLiteral("LblNotice"));
    LblNotice->setStyleSheet(QStringLiteral("color: red;"));
    LblNotice->setWordWrap(true);
    LblNotice->setVisible(false);

    auto *form = new QGridLayout;
    const QStringList labels{QStringLiteral("当前用户："), QStringLiteral("原 密 码："), QStringLiteral("新 密 码："),
                             QStringLiteral("确认密码：")};
    const QList<QLineEdit *> edits{UserEdt, OldPassEdt, NewPassEdt, ComfimEdt};
    for (int i = 0; i < edits.size(); ++i) {
        form->addWidget(new QLabel(labels[i], this), i, 0);
        form->addWidget(edits[i], i, 1);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SureBtn);
    buttons->addWidget(CancelBtn);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(LblNotice);
    lay->addLayout(form);
    lay->addLayout(buttons);
    // The dialog keeps the size of its contents, so showing the notice later grows it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    // Enter moves focus from the old box to the new one, then to the confirmation, then to the
    // confirm button.
    AccessUi::enterFocuses(OldPassEdt, NewPassEdt);
    AccessUi::enterFocuses(NewPassEdt, ComfimEdt);
    AccessUi::enterFocuses(ComfimEdt, SureBtn);
    connect(SureBtn, &QPushButton::clicked, this, &Tfrmpasswordmodify::SureBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    OldPassEdt->setFocus();
}

void Tfrmpasswordmodify::SureBtnClick()
{
    const QString title = QStringLiteral("提示");
    // All three texts are trimmed, so leading and trailing spaces are never part of the stored
    // password.
    const QString oldPass = OldPassEdt->text().trimmed();
    const QString newPass = NewPassEdt->text().trimmed();
    const QString confirm = ComfimEdt->text().trimmed();
    // refuse returns void, so each check below can end the handler with "return refuse(...)".
    auto refuse = [this, &title](QLineEdit *box, const QString &text) {
        Msg::info(this, title, text);
        box->setFocus();
    };
    if (oldPass.isEmpty())
        return refuse(OldPassEdt, QStringLiteral("请填写原始密码！"));
    if (newPass.isEmpty())
        return refuse(NewPassEdt, QStringLiteral("请填写新密码！"));
    if (confirm.isEmpty())
        return refuse(ComfimEdt, QStringLiteral("请输入确认密码！"));
    if (newPass != confirm)
        return refuse(ComfimEdt, QStringLiteral("两次输入的新密码不一致！"));
    // Any single quote anywhere in the new password is refused.
    if (NewPassEdt->text().contains(QLatin1Char('\'')))
        return refuse(NewPassEdt, QStringLiteral("修改的密码中不能出现引号！"));
    // The initial password is refused as the new one only in forced mode.
    if (m_replaceInitial && newPass == AppConfig::initialAdminPassword())
        return refuse(NewPassEdt, PasswordText::sameAsInitial());
    try {
        using Check = OperatorPasswords::Check;
        const Check c = OperatorPasswords::verify(CurrentOperator, oldPass);
        // Locked and Unknown get the specific refusal text; Wrong and NoSuch both get the plain
        // old-password message.
        if (c == Check::Locked || c == Check::Unknown) {
            Msg::error(this, QStringLiteral("错误"), OperatorPasswords::refusalText(c, CurrentOperator));
            OldPassEdt->setFocus();
            return;
        }
        if (c != Check::Ok) {
            Msg::error(this, QStringLiteral("错误"), QStringLiteral("原密码错误！无权修改。"));
            OldPassEdt->setFocus();
            return;
        }
        // The new password is stored only after the old one checked Ok; a database error shows its
        // message and keeps the dialog open.
        OperatorPasswords::store(CurrentOperator, newPass);
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
        return;
    }
    Msg::info(this, title, QStringLiteral("新密码修改成功！"));
    // Accepting is what makes RunInitialPasswordChange return true.
    accept();
}

void Tfrmpasswordmodify::requireNewPassword(const QString &typed)
{
    m_replaceInitial = true;
    LblNotice->setVisible(true);
    // The old box is pre-filled with the password just typed at login, so the operator only has to
    // type the new one twice.
    OldPassEdt->setText(typed);
    NewPassEdt->setFocus();
}

bool RunInitialPasswordChange(QWidget *parent, const QString &typed)
{
    Tfrmpasswordmodify frm(parent);
    frm.requireNewPassword(typed);
    return frm.exec() == QDialog::Accepted;
}

void OpenPasswordChange(QWidget *parent)
{
    Tfrmpasswordmodify frm(parent);
    frm.exec();
}
