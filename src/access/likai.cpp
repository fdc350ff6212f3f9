#include "access/likai.h"
#include <QApplication>
#include <QPointer>
#include "access/enterkey.h"
#include "access/password.h"
#include "app/appconfig.h"
#include "app/msgbox.h"
#include "data/hcdata.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kSuperUser = QStringLiteral("管理员");
}

QString Tfrmlikai::hintText()
{
    return QStringLiteral("管理员初始密码为：") + AppConfig::initialAdminPassword() + QStringLiteral("，请及时修改。");
}

bool Tfrmlikai::hintDue()
{
    // Only the super user itself is reminded: the text names its password,
    // which no other operator may learn.
    if (CurrentOperator.trimmed() != kSuperUser)
        return false;
    const QString stored =
        DM->scalar(QStringLiteral("select userpass from operator where username=?"), {kSuperUser}).toString();
    return verifyPassword(stored, AppConfig::initialAdminPassword());
}

Tfrmlikai::Tfrmlikai(QWidget *mainWindow, QWidget *parent) : QDialog(parent), m_main(mainWindow)
{
    setObjectName(QStringLiteral("frmlikai"));
    setWindowTitle(QStringLiteral("暂时离开......"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setMinimumHeight(48);
    Image1->setAutoFillBackground(true);
    QPalette pal = Image1->palette();
    pal.setColor(QPalette::Window, QColor(0x2b, 0x57, 0x9a));
    Image1->setPalette(pal);

    EdtUserName = new QLineEdit(this);
    EdtUserName->setObjectName(QStringLiteral("EdtUserName"));
    EdtUserName->setEnabled(false);
    EdtPass = new QLineEdit(this);
    EdtPass->setObjectName(QStringLiteral("EdtPass"));
    EdtPass->setEchoMode(QLineEdit::Password);
    LblHint = new QLabel(hintText(), this);
    LblHint->setObjectName(QStringLiteral("LblHint"));
    LblHint->setStyleSheet(QStringLiteral("color: red;"));
    LblHint->setVisible(false);
    SureBtn = new QPushButton(QStringLiteral("确定(&O)"), this);
    SureBtn->setObjectName(QStringLiteral("SureBtn"));
    CloseBtn = new QPushButton(QStringLiteral("关闭(&C)"), this);
    CloseBtn->setObjectName(QStringLiteral("CloseBtn"));

    auto *form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("操 作 员"), this), 0, 0);
    form->addWidget(EdtUserName, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("密    码"), this), 1, 0);
    form->addWidget(EdtPass, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SureBtn);
    buttons->addWidget(CloseBtn);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(Image1);
    lay->addLayout(form);
    lay->addWidget(LblHint);
    lay->addLayout(buttons);
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    AccessUi::enterFocuses(EdtPass, SureBtn);
    connect(SureBtn, &QPushButton::clicked, this, &Tfrmlikai::SureBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfrmlikai::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void Tfrmlikai::keyPressEvent(QKeyEvent *e)
{
    // Esc does not end the program; only the close button or the close box do.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void Tfrmlikai::FormShow()
{
    EdtUserName->setText(CurrentOperator);
    LoginDone = false;
    bool due = false;
    try {
        due = hintDue();
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
    }
    LblHint->setVisible(due);
    EdtPass->setFocus();
}

void Tfrmlikai::SureBtnClick()
{
    bool ok = false;
    try {
        ok = OperatorPasswords::verify(CurrentOperator, EdtPass->text().trimmed());
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
        return;
    }
    if (!ok) {
        Msg::warn(this, QStringLiteral("密码错误"), QStringLiteral("请输入正确的登陆密码解除锁定！"));
        EdtPass->setFocus();
        return;
    }
    LeaveReleased = true;
    LoginDone = true;
    if (m_main)
        m_main->show();
    accept();
}

bool RunLeaveLock(QWidget *mainWindow)
{
    // Every window of the program goes out of sight, also the non-modal
    // screens (birthday reminders) that stand as windows of their own.
    QList<QPointer<QWidget>> hidden;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != mainWindow) {
            hidden << w;
            w->hide();
        }
    if (mainWindow)
        mainWindow->hide();
    bool released = false;
    {
        Tfrmlikai frm(mainWindow, nullptr);
        released = frm.exec() == QDialog::Accepted && LoginDone;
    }
    if (released)
        for (const QPointer<QWidget> &w : hidden)
            if (w)
                w->show();
    if (!released && !LoginDone && DM)
        DM->disconnect();
    return released;
}
