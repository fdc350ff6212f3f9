/*
 * Hides the program behind a password lock and lets the logged-in operator release it.
 * RunLeaveLock hides every visible top-level window, hides the main window and runs a Tfrmlikai
 * dialog modally. The dialog shows CurrentOperator and checks the typed password through
 * OperatorPasswords::verify. On success, SureBtnClick sets the globals LeaveReleased and
 * LoginDone, shows the main window and accepts, and RunLeaveLock shows the hidden windows again.
 * If the dialog ends any other way, DM is disconnected. FormShow runs once, on the first show: it
 * clears LoginDone and shows a red hint when hintDue says the super user still has its initial
 * password.
 */
#include "access/likai.h"
#include <QApplication>
#include <QPointer>
#include "ground/enterkey.h"
#include "access/password.h"
#include "ground/appconfig.h"
#include "ground/msgbox.h"
#include "data/hcdata.h"
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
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
    // The comparison is made by OperatorPasswords against the stored password. A DbError thrown
    // here reaches FormShow, which catches it.
    return OperatorPasswords::matches(kSuperUser, AppConfig::initialAdminPassword());
}

// The picture strip above the form: a padlock on a blue gradient.
static QPixmap lockStrip(QSize size)
{
    // A new QPixmap holds no defined pixels, so the gradient fill that follows must cover the
    // whole rectangle before anything else is drawn.
    QPixmap pm(size);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, QColor(0x1c, 0x3f, 0x7a));
    g.setColorAt(1, QColor(0x6f, 0xa8, 0xdc));
    p.fillRect(pm.rect(), g);
    p.setPen(QColor(255, 255, 255, 40));
    // Stripes start at minus the height so that the strip's left part is covered too. With height
    // 56 the first line runs from (-56,56) to (0,0), and each following line is 14 pixels further
    // right.
    for (int x = -size.height(); x < size.width(); x += 14)
        p.drawLine(x, size.height(), x + size.height(), 0);
    // padlock
    const QRectF body(22, 24, 30, 24);
    p.setPen(QPen(QColor(0xf3, 0xf6, 0xfb), 4));
    p.setBrush(Qt::NoBrush);
    // Draws the shackle, using Qt's angle unit of sixteenths of a degree, so 180*16 is the upper
    // half of an ellipse 18 wide. The ellipse spans y 8 to 38, so the arc's ends fall at y 23,
    // just above the body's top at 24.
    p.drawArc(QRectF(body.left() + 6, 8, body.width() - 12, 30), 0, 180 * 16);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xf7, 0xc9, 0x48));
    p.drawRoundedRect(body, 4, 4);
    p.setBrush(QColor(0x5a, 0x45, 0x10));
    // Draws the keyhole: a circle of radius 3.5 set 2 pixels above the body's centre, with a 3 by
    // 7 slot below it.
    p.drawEllipse(QPointF(body.center().x(), body.center().y() - 2), 3.5, 3.5);
    p.drawRect(QRectF(body.center().x() - 1.5, body.center().y(), 3, 7));
    QFont f = p.font();
    f.setPixelSize(20);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    // The title starts at x 66, to the right of the padlock body, which ends at x 52.
    p.drawText(QRectF(66, 0, size.width() - 72, size.height()), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("暂时离开"));
    return pm;
}

Tfrmlikai::Tfrmlikai(QWidget *mainWindow, QWidget *parent) : QDialog(parent), m_main(mainWindow)
{
    setObjectName(QStringLiteral("frmlikai"));
    setWindowTitle(QStringLiteral("暂时离开......"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(lockStrip(QSize(300, 56)));
    Image1->setFixedSize(300, 56);

    EdtUserName = new QLineEdit(this);
    EdtUserName->setObjectName(QStringLiteral("EdtUserName"));
    // Only CurrentOperator can release the lock, so the name is shown but cannot be edited.
    EdtUserName->setEnabled(false);
    EdtPass = new QLineEdit(this);
    EdtPass->setObjectName(QStringLiteral("EdtPass"));
    EdtPass->setEchoMode(QLineEdit::Password);
    // The hint text is fixed here; FormShow decides whether it is visible.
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
    // With this constraint the dialog takes its layout's size and cannot be resized.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    AccessUi::enterFocuses(EdtPass, SureBtn);
    connect(SureBtn, &QPushButton::clicked, this, &Tfrmlikai::SureBtnClick);
    // Closing counts as not released: RunLeaveLock then disconnects DM.
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::reject);
}

void Tfrmlikai::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // showEvent fires on every show. The flag keeps LoginDone from being cleared, and the hint
    // from being queried, more than once.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void Tfrmlikai::keyPressEvent(QKeyEvent *e)
{
    // Esc does not end the program; only the close button or the close box do.
    if (e->key() == Qt::Key_Escape) {
        // Accepting and returning keeps QDialog from rejecting on Esc; a reject would end the
        // program.
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void Tfrmlikai::FormShow()
{
    EdtUserName->setText(CurrentOperator);
    // LoginDone is cleared so that only a password accepted in this dialog lets RunLeaveLock treat
    // the lock as released.
    LoginDone = false;
    bool due = false;
    try {
        due = hintDue();
    } catch (const DbError &e) {
        // On a database error the message is shown, the hint stays hidden and the lock still
        // works.
        Msg::failure(this, e.message());
    }
    LblHint->setVisible(due);
    EdtPass->setFocus();
}

void Tfrmlikai::SureBtnClick()
{
    using Check = OperatorPasswords::Check;
    Check c = Check::Wrong;
    try {
        c = OperatorPasswords::verify(CurrentOperator, EdtPass->text().trimmed());
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
        return;
    }
    // Locked and Unknown get the specific refusal text; any other result that is not Ok gets the
    // generic warning. In both cases the dialog stays open for another try.
    if (c == Check::Locked || c == Check::Unknown) {
        Msg::error(this, QStringLiteral("密码错误"), OperatorPasswords::refusalText(c, CurrentOperator));
        EdtPass->setFocus();
        return;
    }
    if (c != Check::Ok) {
        Msg::warn(this, QStringLiteral("密码错误"), QStringLiteral("请输入正确的登陆密码解除锁定！"));
        EdtPass->setFocus();
        return;
    }
    LeaveReleased = true;
    LoginDone = true;
    // m_main may be null, since RunLeaveLock accepts a null main window.
    if (m_main)
        m_main->show();
    accept();
}

bool RunLeaveLock(QWidget *mainWindow)
{
    // Every window of the program goes out of sight, also the non-modal
    // screens (birthday reminders) that stand as windows of their own.
    QList<QPointer<QWidget>> hidden;
    // QPointer entries become null if a hidden window is deleted while locked, and those are
    // skipped when windows are shown again.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w != mainWindow) {
            hidden << w;
            w->hide();
        }
    if (mainWindow)
        mainWindow->hide();
    bool released = false;
    {
        // The dialog has no parent, and the block destroys it before the hidden windows are shown
        // again.
        Tfrmlikai frm(mainWindow, nullptr);
        released = frm.exec() == QDialog::Accepted && LoginDone;
    }
    if (released)
        for (const QPointer<QWidget> &w : hidden)
            if (w)
                w->show();
    // DM is checked for null before it is disconnected.
    if (!released && !LoginDone && DM)
        DM->disconnect();
    return released;
}
