/*
 * Shows a modal screen that looks up a 15- or 18-character resident identity number. The
 * constructor builds the input box, six read-only result fields and two buttons, and loads the
 * region table from regionFilePath() once per screen. showEvent warns if that table came up empty.
 * BtnokClick parses the typed text with IdNumber::parse, fills RegionStr from the loaded table and
 * writes each parsed field into its box; when parsing fails it clears all the boxes and warns
 * instead.
 */
#include "records/shengfenidsearch.h"
#include "ground/enterkey.h"
#include "ground/msgbox.h"
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

using namespace IdNumber;

void OpenIdNumberLookup(QWidget *parent)
{
    // Lives on the stack, so the screen and its loaded region table are gone once exec returns.
    Tfrmshengfenidsearch frm(parent);
    frm.exec();
}

Tfrmshengfenidsearch::Tfrmshengfenidsearch(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmshengfenidsearch"));
    setWindowTitle(QStringLiteral("身份证号码查询"));

    auto *top = new QVBoxLayout(this);
    top->addWidget(new QLabel(QStringLiteral("请输入15位或18位身份证号码"), this));
    leIDNum = new QLineEdit(this);
    leIDNum->setObjectName(QStringLiteral("leIDNum"));
    leIDNum->setMaxLength(18);
    QFont big = leIDNum->font();
    big.setPointSize(big.pointSize() + 3);
    leIDNum->setFont(big);
    top->addWidget(leIDNum);

    gbInfo = new QGroupBox(QStringLiteral("身份证号码信息"), this);
    gbInfo->setObjectName(QStringLiteral("gbInfo"));
    auto *grid = new QGridLayout(gbInfo);
    // Puts each caption above its field: row r uses grid rows 2r and 2r+1, so the three pairs fill
    // grid rows 0 to 5 in two columns.
    auto result = [this, grid](const char *name, const char *caption, int row, int col) {
        auto *e = new QLineEdit(gbInfo);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        auto *l = new QLabel(QString::fromUtf8(caption), gbInfo);
        l->setBuddy(e);
        grid->addWidget(l, row * 2, col);
        grid->addWidget(e, row * 2 + 1, col);
        return e;
    };
    leRegionCode = result("leRegionCode", "地区代码", 0, 0);
    leRegionStr = result("leRegionStr", "地区名称", 0, 1);
    leBirthday = result("leBirthday", "生日", 1, 0);
    leSex = result("leSex", "性别", 1, 1);
    leIDNumType = result("leIDNumType", "类型", 2, 0);
    leChecksum = result("leChecksum", "校验", 2, 1);
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 2);
    top->addWidget(gbInfo);

    Btnok = new QPushButton(QStringLiteral("查询(&S)"), this);
    Btnok->setObjectName(QStringLiteral("Btnok"));
    Btnclose = new QPushButton(QStringLiteral("取消(&C)"), this);
    Btnclose->setObjectName(QStringLiteral("Btnclose"));
    // Neither button becomes the default when it takes focus, so pressing Enter in leIDNum is left
    // to the handler attached to it below.
    Btnok->setAutoDefault(false);
    Btnclose->setAutoDefault(false);
    auto *btns = new QHBoxLayout;
    btns->addStretch();
    btns->addWidget(Btnok);
    btns->addWidget(Btnclose);
    top->addLayout(btns);
    // Example: a size hint of 420x340 becomes a fixed 460x340.
    setFixedSize(sizeHint().expandedTo(QSize(460, 300)));  // never below what its layout needs

    // Letters show in upper case as they are typed.
    connect(leIDNum, &QLineEdit::textEdited, this, [this](const QString &t) {
        const QString up = t.toUpper();
        if (up != t) {
            // setText moves the cursor to the end, so the position is saved and restored. setText
            // does not emit textEdited, so this handler does not run again.
            const int pos = leIDNum->cursorPosition();
            leIDNum->setText(up);
            leIDNum->setCursorPosition(pos);
        }
    });
    AccessUi::onEnter(leIDNum, [this] { BtnokClick(); });
    connect(Btnok, &QPushButton::clicked, this, &Tfrmshengfenidsearch::BtnokClick);
    connect(Btnclose, &QPushButton::clicked, this, &QDialog::reject);

    // A count of 0 covers a missing file, an unreadable one and one with no entries alike.
    m_warnMissing = m_regions.load(regionFilePath()) == 0;
}

void Tfrmshengfenidsearch::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (m_warnMissing) {
        // Cleared first so the warning appears only on the first show of this screen.
        m_warnMissing = false;
        // After the screen is up, so it opens behind the message.
        QTimer::singleShot(0, this, [this] {
            Msg::info(this, QGuiApplication::applicationDisplayName(), QStringLiteral("找不到身份证数据文件。"));
        });
    }
    leIDNum->setFocus();
}

void Tfrmshengfenidsearch::clearResults()
{
    // Called when parsing fails, so results from an earlier number never stay next to a rejected
    // one.
    for (QLineEdit *e : {leRegionCode, leRegionStr, leBirthday, leSex, leIDNumType, leChecksum})
        e->clear();
}

void Tfrmshengfenidsearch::BtnokClick()
{
    TIDNumInfo info;
    if (!parse(leIDNum->text(), &info)) {
        clearResults();
        Msg::info(this, QStringLiteral("提示"), QStringLiteral("输入的身份证号码不正确！"));
        return;
    }
    // parse leaves RegionStr empty; a code that the table lacks stays empty and is shown as 未知.
    info.RegionStr = m_regions.lookup(info.RegionCode);
    leRegionCode->setText(info.RegionCode);
    leRegionStr->setText(info.RegionStr.isEmpty() ? QStringLiteral("未知") : info.RegionStr);
    leBirthday->setText(info.BirthDay.toString(QStringLiteral("yyyy年M月d日")));
    leSex->setText(info.Sex == sexMale ? QStringLiteral("男") : info.Sex == sexFemale ? QStringLiteral("女") : QStringLiteral("未知"));
    leIDNumType->setText(info.IDNumType == idnum15 ? QStringLiteral("15位号码") : QStringLiteral("18位号码"));
    leChecksum->setText(info.ChecksumRst == csNoChecksum ? QStringLiteral("无校验") : QStringLiteral("校验正确"));
}
