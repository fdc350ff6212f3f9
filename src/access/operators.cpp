/*
 * Runs the operator screen: a list of operators, adding one with a password, deleting the selected
 * one, and, for the super user only, unlocking an operator or resetting its password. Each action
 * first checks its input and the list selection and asks before changing data. It then calls
 * OperatorStore or OperatorPasswords; a DbError is shown as a failure and ends the action. After a
 * change, the list is reloaded or the lock label is refreshed through ShowLockState, which asks
 * the server whether the selected name is locked.
 */
#include "access/operators.h"
#include "ground/columnfit.h"
#include "ground/enterkey.h"
#include "access/operlist.h"
#include "access/operatorstore.h"
#include "access/password.h"
#include "ground/msgbox.h"
#include "data/hcdata.h"
#include "data/editscreen.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString kSuperUser = QStringLiteral("管理员");
}

TfrmOperator::TfrmOperator(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOprator"));
    setWindowTitle(QStringLiteral("添加或删除操作员"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    DBGridEh1 = new OperatorList(QStringLiteral("操作员列表"), this);
    UserEdt = new QLineEdit(this);
    UserEdt->setObjectName(QStringLiteral("UserEdt"));
    // FitToColumn binds this field to operator.username. AddBtnClick stops before writing when
    // ColumnFit::check returns false.
    FitToColumn(UserEdt, QStringLiteral("operator"), QStringLiteral("username"));
    PassEdt = new QLineEdit(this);  // shown in clear while typed
    PassEdt->setObjectName(QStringLiteral("PassEdt"));
    AddBtn = new QPushButton(QStringLiteral("添加(&A)"), this);
    AddBtn->setObjectName(QStringLiteral("AddBtn"));
    DelBtn = new QPushButton(QStringLiteral("删除(&D)"), this);
    DelBtn->setObjectName(QStringLiteral("DelBtn"));
    CancelBtn = new QPushButton(QStringLiteral("取消(&C)"), this);
    CancelBtn->setObjectName(QStringLiteral("CancelBtn"));
    UnlockBtn = new QPushButton(QStringLiteral("解除锁定(&U)"), this);
    UnlockBtn->setObjectName(QStringLiteral("UnlockBtn"));
    ResetBtn = new QPushButton(QStringLiteral("重设密码(&R)"), this);
    ResetBtn->setObjectName(QStringLiteral("ResetBtn"));
    LockLbl = new QLabel(this);
    LockLbl->setObjectName(QStringLiteral("LockLbl"));
    LockLbl->setStyleSheet(QStringLiteral("color: #c00000;"));

    auto *form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("操作员名："), this), 0, 0);
    form->addWidget(UserEdt, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("登陆密码："), this), 1, 0);
    form->addWidget(PassEdt, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(AddBtn);
    buttons->addWidget(DelBtn);
    buttons->addWidget(CancelBtn);
    auto *superButtons = new QHBoxLayout;
    superButtons->addWidget(UnlockBtn);
    superButtons->addWidget(ResetBtn);
    superButtons->addStretch();
    auto *right = new QVBoxLayout;
    right->addLayout(form);
    right->addWidget(LockLbl);
    right->addStretch();
    right->addLayout(superButtons);
    right->addLayout(buttons);
    auto *lay = new QHBoxLayout(this);
    lay->addWidget(DBGridEh1->container());
    lay->addLayout(right);
    resize(520, 300);

    AccessUi::enterFocuses(UserEdt, PassEdt);
    AccessUi::enterFocuses(PassEdt, AddBtn);
    connect(AddBtn, &QPushButton::clicked, this, &TfrmOperator::AddBtnClick);
    connect(DelBtn, &QPushButton::clicked, this, &TfrmOperator::DelBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(UnlockBtn, &QPushButton::clicked, this, &TfrmOperator::UnlockBtnClick);
    connect(ResetBtn, &QPushButton::clicked, this, &TfrmOperator::ResetBtnClick);
    // The lock label is refreshed on a mouse click in the list, and otherwise after FormShow,
    // unlocking and resetting.
    connect(DBGridEh1, &QAbstractItemView::clicked, this, [this] { ShowLockState(); });
}

void TfrmOperator::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (!m_shown) {
        m_shown = true;
        // FormShow runs once, on the first show only.
        FormShow();
    }
}

void TfrmOperator::FormShow()
{
    try {
        DBGridEh1->reload();
    } catch (const DbError &e) {
        // A reload failure is shown; ShowLockState still runs for whatever row is selected.
        Msg::failure(this, e.message());
    }
    ShowLockState();
}

void TfrmOperator::ShowLockState()
{
    const QString name = DBGridEh1->currentName();
    bool locked = false;
    try {
        // With no row selected the name is empty. isLocked finds no matching row for it and
        // returns false, so the label is cleared.
        locked = OperatorStore::isLocked(name);
    } catch (const DbError &) {
        // The state is a hint; the buttons say what the server allows.
    }
    // Any DbError leaves locked false, so the label shows nothing.
    LockLbl->setText(locked ? QStringLiteral("操作员〖%1〗已被锁定").arg(name) : QString());
}

bool TfrmOperator::superOnly(const QString &title)
{
    // The check runs on each click against the trimmed CurrentOperator, because both buttons are
    // enabled for everyone.
    if (CurrentOperator.trimmed() == kSuperUser)
        return true;
    Msg::info(this, title, QStringLiteral("只有超级用户“管理员”才能解除锁定或重设密码！"));
    return false;
}

void TfrmOperator::UnlockBtnClick()
{
    const QString title = QStringLiteral("提示");
    const QString name = DBGridEh1->currentName();
    // The selection is checked before the rights, so anyone with no row selected gets the
    // selection message first.
    if (name.isEmpty()) {
        Msg::info(this, title, QStringLiteral("请先在列表中选择操作员！"));
        return;
    }
    if (!superOnly(title))
        return;
    try {
        OperatorPasswords::unlock(name);
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
        return;
    }
    ShowLockState();
    Msg::info(this, title, QStringLiteral("操作员〖%1〗已解除锁定！").arg(name));
}

void TfrmOperator::ResetBtnClick()
{
    const QString title = QStringLiteral("提示");
    const QString name = DBGridEh1->currentName();
    const QString pass = PassEdt->text().trimmed();
    if (name.isEmpty()) {
        Msg::info(this, title, QStringLiteral("请先在列表中选择操作员！"));
        return;
    }
    if (!superOnly(title))
        return;
    // The new password is the trimmed text of PassEdt; an empty one is refused before the
    // confirmation question.
    if (pass.isEmpty()) {
        Msg::info(this, title, QStringLiteral("请在“登陆密码”中填写新密码！"));
        PassEdt->setFocus();
        return;
    }
    if (!Msg::ask(this, title, QStringLiteral("确实要重新设置操作员〖%1〗的密码吗？").arg(name)))
        return;
    try {
        OperatorPasswords::reset(name, pass);
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
        return;
    }
    // PassEdt shows its text in clear, so it is emptied once the reset succeeds.
    PassEdt->clear();
    ShowLockState();
    Msg::info(this, title, QStringLiteral("操作员〖%1〗的密码已重新设置！").arg(name));
}

void TfrmOperator::AddBtnClick()
{
    const QString title = QStringLiteral("提示");
    const QString name = UserEdt->text().trimmed();
    const QString pass = PassEdt->text().trimmed();
    if (name.isEmpty()) {
        Msg::info(this, title, QStringLiteral("请填写操作员名！"));
        UserEdt->setFocus();
        return;
    }
    // Names containing a single quote are refused here.
    if (name.contains(QLatin1Char('\''))) {
        Msg::info(this, title, QStringLiteral("操作员名称中不能出现引号！"));
        UserEdt->setFocus();
        return;
    }
    if (pass.isEmpty()) {
        Msg::info(this, title, QStringLiteral("请填写该操作员的登陆密码！"));
        PassEdt->setFocus();
        return;
    }
    if (!ColumnFit::check(this))
        return;
    try {
        // OperatorStore::add counts rows with this name before adding, and returns Duplicate
        // without writing anything.
        if (OperatorStore::add(name, pass) == OperatorStore::AddResult::Duplicate) {
            Msg::error(this, QStringLiteral("提醒"), QStringLiteral("操作员名称重复，请检查！"));
            UserEdt->setFocus();
            return;
        }
        DBGridEh1->reload();
        // reload restores the previous selection; this then moves it to the last row of the
        // id-ordered list.
        DBGridEh1->selectRowIndex(DBGridEh1->rowCount() - 1);
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
        return;
    }
    Msg::info(this, title, QStringLiteral("操作员添加成功！"));
    UserEdt->clear();
    PassEdt->clear();
    UserEdt->setFocus();
}

void TfrmOperator::DelBtnClick()
{
    const QString title = QStringLiteral("提示");
    const int id = DBGridEh1->currentId();
    // currentId returns -1 when no valid row is current.
    if (DBGridEh1->rowCount() == 0 || id < 0) {
        Msg::info(this, title, QStringLiteral("表格内没有要删除的数据！"));
        return;
    }
    const QString name = DBGridEh1->currentName();
    // Both names are trimmed before comparing, as superOnly does with the super user.
    if (name.trimmed() == CurrentOperator.trimmed()) {
        Msg::error(this, title, QStringLiteral("不能删除当前登陆操作员！"));
        return;
    }
    if (name.trimmed() == kSuperUser) {
        Msg::info(this, title, QStringLiteral("不能删除超级用户“管理员”！"));
        return;
    }
    if (!Msg::ask(this, title, QStringLiteral("确实要删除操作员〖") + name + QStringLiteral("〗吗？")))
        return;
    try {
        // The server refuses the super user and the operator logged in, whatever the list shows.
        OperatorStore::remove(name);
        // The list is reloaded only after the removal succeeded; on an error it keeps showing the
        // old rows.
        DBGridEh1->reload();
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
    }
}

void OpenOperatorScreen(QWidget *parent)
{
    TfrmOperator frm(parent);
    frm.exec();
}
