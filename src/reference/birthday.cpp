/*
 * Lists people in baseinfo whose birthday month and day fall between two dates, and edits the
 * reminder settings. Birthday::window turns the two dates into MM-dd bounds plus a flag for a span
 * that crosses the year end; its condition and binds are shared by count and by
 * TfrmBirthSearch::LoadList. The list window and the settings window are non-modal and delete
 * themselves when closed. They are tracked by the two global QPointers, so the open functions
 * create a window only when none is open, and a saved setting can update the open list's title.
 */
#include "reference/birthday.h"
#include "output/exportservice.h"
#include "output/reportservice.h"
#include "grid/dbgrid.h"
#include "ground/msgbox.h"
#include "data/clock.h"
#include "data/hcdata.h"
#include "reference/settings.h"
#include <QApplication>
#include <QCheckBox>
#include "ground/dateedit.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

// A QPointer becomes null when its window is deleted, which tells the open functions to build a
// new one.
QPointer<TfrmBirthSearch> frmBithSearch;
QPointer<Tfrmbirthset> frmbirthset;

Birthday::Window Birthday::window(const QDate &start, const QDate &end)
{
    Window w;
    // Zero-padded MM-dd strings sort in the same order as month-day pairs, so a string comparison
    // decides the wrap. Example: 12-20 to 01-05 gives to "01-05" < from "12-20", so crossesYearEnd
    // is true; 03-01 to 03-15 does not wrap.
    w.from = start.toString(QStringLiteral("MM-dd"));
    w.to = end.toString(QStringLiteral("MM-dd"));
    w.crossesYearEnd = w.to < w.from;
    return w;
}

QString Birthday::Window::condition() const
{
    // Without the wrap there is one range. With it, from 12-20 and to 01-05 match 12-20..12-31 or
    // 01-01..01-05. Both forms hold exactly two placeholders, in the order from, to.
    if (!crossesYearEnd)
        return QStringLiteral("(date_format(BirthDate,'%m-%d') between ? and ?)");
    return QStringLiteral("((date_format(BirthDate,'%m-%d') between ? and '12-31') or "
                          "(date_format(BirthDate,'%m-%d') between '01-01' and ?))");
}

// This order must match the placeholders of condition().
QVariantList Birthday::Window::binds() const { return {from, to}; }

int Birthday::count(const Window &w)
{
    // Appends sflz=0 to the window condition and reads the single count value.
    return DM->scalar(QStringLiteral("select count(BID) as Per_Sum from baseinfo where ") + w.condition() +
                          QStringLiteral(" and sflz=0"),
                      w.binds())
        .toInt();
}

QString Birthday::dayText(const QDate &d)
{
    // Example: the 20th of May gives "5 月20 日", with month and day unpadded.
    return QString::number(d.month()) + QStringLiteral(" 月") + QString::number(d.day()) + QStringLiteral(" 日");
}

TfrmBirthSearch *OpenBirthdayScreen(QWidget *mainWindow)
{
    // An existing window is returned as it is; only a newly built one is shown here.
    if (!frmBithSearch) {
        frmBithSearch = new TfrmBirthSearch(mainWindow);
        frmBithSearch->show();
    }
    return frmBithSearch;
}

TfrmBirthSearch::TfrmBirthSearch(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmBithSearch"));
    setWindowTitle(QStringLiteral("生日提醒"));
    // Together with deleteLater on finished, closing the dialog deletes it, which clears
    // frmBithSearch.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    auto *bar = new QToolBar(this);
    auto mk = [this, bar](const char *name, const char *text) {
        auto *b = new QPushButton(QString::fromUtf8(text), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setFlat(true);
        bar->addWidget(b);
        return b;
    };
    ToExcelBtn = mk("ToExcelBtn", "导出EXCEL");
    PrintBtn = mk("PrintBtn", "打印");
    AlertSetBtn = mk("AlertSetBtn", "设置");
    CloseBtn = mk("CloseBtn", "关闭");

    GroupBox1 = new QGroupBox(this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    DT1 = new DateEdit(GroupBox1);
    DT1->setObjectName(QStringLiteral("DT1"));
    DT1->setCalendarPopup(true);
    DT1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    DT2 = new DateEdit(GroupBox1);
    DT2->setObjectName(QStringLiteral("DT2"));
    DT2->setCalendarPopup(true);
    DT2->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    StartDateEdt = new QLineEdit(GroupBox1);
    StartDateEdt->setObjectName(QStringLiteral("StartDateEdt"));
    StartDateEdt->setReadOnly(true);
    StartDateEdt->setMaximumWidth(90);
    EndDateEdt = new QLineEdit(GroupBox1);
    EndDateEdt->setObjectName(QStringLiteral("EndDateEdt"));
    EndDateEdt->setReadOnly(true);
    EndDateEdt->setMaximumWidth(90);
    SearchBtn = new QPushButton(QStringLiteral("查询(&S)"), GroupBox1);
    SearchBtn->setObjectName(QStringLiteral("SearchBtn"));
    auto *gl = new QHBoxLayout(GroupBox1);
    gl->addWidget(new QLabel(QStringLiteral("查询从："), GroupBox1));
    gl->addWidget(DT1);
    gl->addWidget(StartDateEdt);
    gl->addWidget(new QLabel(QStringLiteral("到"), GroupBox1));
    gl->addWidget(DT2);
    gl->addWidget(EndDateEdt);
    gl->addWidget(SearchBtn);

    DBGrid1 = new DBGridEh(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setColumns({{QStringLiteral("BID"), QStringLiteral("编号"), 80, true, Qt::AlignCenter},
                         {QStringLiteral("Name"), QStringLiteral("姓名"), 80, true, Qt::AlignCenter},
                         {QStringLiteral("Sex"), QStringLiteral("性别"), 50, true, Qt::AlignCenter},
                         {QStringLiteral("BirthDate"), QStringLiteral("出生日期"), 80, true, Qt::AlignCenter},
                         {QStringLiteral("Department"), QStringLiteral("部门"), 120, true, Qt::AlignLeft | Qt::AlignVCenter}});
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(bar);
    lay->addWidget(GroupBox1);
    lay->addWidget(DBGrid1->container(), 1);
    setFixedSize(640, 460);

    connect(DT1, &QDateEdit::dateChanged, this, &TfrmBirthSearch::updateDateTexts);
    connect(DT2, &QDateEdit::dateChanged, this, &TfrmBirthSearch::updateDateTexts);
    connect(SearchBtn, &QPushButton::clicked, this, &TfrmBirthSearch::SearchBtnClick);
    connect(ToExcelBtn, &QPushButton::clicked, this, &TfrmBirthSearch::ToExcelBtnClick);
    connect(PrintBtn, &QPushButton::clicked, this, &TfrmBirthSearch::PrintBtnClick);
    connect(AlertSetBtn, &QPushButton::clicked, this, &TfrmBirthSearch::AlertSetBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &QDialog::close);
    connect(this, &QDialog::finished, this, &QObject::deleteLater);

    // If reading fails, days stays 0 and both dates start at today.
    int days = 0;
    try {
        // Only the first baseset row by id supplies the number of days ahead.
        days = DM->scalar(QStringLiteral("select alerdays from baseset order by id limit 1")).toInt();
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
    }
    DT1->setDate(Clock::today());
    // Example: with 7 days the window runs from today to one week later.
    DT2->setDate(Clock::today().addDays(days));
    SetAlertDays(days);
    updateDateTexts();
    // Fills the grid at once; LoadList calls updateDateTexts again, which only rewrites the same
    // texts.
    LoadList();
}

TfrmBirthSearch::~TfrmBirthSearch()
{
    // Closes the settings window together with the list.
    if (frmbirthset)
        frmbirthset->close();
}

void TfrmBirthSearch::SetAlertDays(int days)
{
    GroupBox1->setTitle(QStringLiteral("提前 ") + QString::number(days) + QStringLiteral(" 天提醒"));
}

void TfrmBirthSearch::updateDateTexts()
{
    StartDateEdt->setText(Birthday::dayText(DT1->date()));
    EndDateEdt->setText(Birthday::dayText(DT2->date()));
}

bool TfrmBirthSearch::LoadList()
{
    updateDateTexts();
    // Only the month and day of each date count; Birthday::window drops the years.
    const Birthday::Window w = Birthday::window(DT1->date(), DT2->date());
    try {
        // The matching keys come from the birthday index; only those records are read.
        QSqlQuery q = DM->run(QStringLiteral("select BID,Name,Sex,BirthDate,Department from baseinfo where id in "
                                             "(select id from baseinfo where ") +
                                  w.condition() + QStringLiteral(" and sflz=0) order by id"),
                              w.binds());
        DBGrid1->loadQuery(q);
    } catch (const DbError &) {
        // Any database error beeps, shows one message and reports false to the caller.
        QApplication::beep();
        Msg::error(this, QStringLiteral("错误"), QStringLiteral("打开人员表失败，请检查数据库文件是否完整！"));
        return false;
    }
    return true;
}

void TfrmBirthSearch::SearchBtnClick()
{
    // Compares full dates, years included, so a span such as 12-20 to 01-05 needs an end date in
    // the following year.
    if (DT2->date() < DT1->date()) {
        Msg::info(this, QStringLiteral("提醒"), QStringLiteral("起始日期不能大于结束日期！"));
        StartDateEdt->setFocus();
        return;
    }
    // A failed load has already shown its error, so the empty-list notice is given only after a
    // successful load.
    if (LoadList() && DBGrid1->gridModel()->rowCount() == 0)
        Msg::info(this, QStringLiteral("提醒"), QStringLiteral("指定时间段内没有过生日的人员！"));
}

void TfrmBirthSearch::ToExcelBtnClick()
{
    if (DBGrid1->gridModel()->rowCount() == 0) {
        Msg::info(this, QStringLiteral("提示"), QStringLiteral("表格内没有可导出的数据！"));
        return;
    }
    // Exports through ExportService, using the member list registered for TfrmBirthSearch.
    ExportService::exportList(this, DBGrid1, ExportMembers::list(QStringLiteral("TfrmBirthSearch")));
}

void TfrmBirthSearch::PrintBtnClick()
{
    if (DBGrid1->gridModel()->rowCount() == 0) {
        Msg::info(this, QStringLiteral("提示"), QStringLiteral("表格内没有要打印的人员生日提醒资料！"));
        return;
    }
    Reports::printList(this, Reports::birthalert(), DBGrid1);
}

void TfrmBirthSearch::AlertSetBtnClick()
{
    // Only one settings window at a time: clicking again while it is open does nothing.
    if (!frmbirthset) {
        // A child of the list window, so deleting the list deletes it too.
        frmbirthset = new Tfrmbirthset(this);
        frmbirthset->show();
    }
}

Tfrmbirthset::Tfrmbirthset(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmbirthset"));
    setWindowTitle(QStringLiteral("生日提醒设置"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    auto *box = new QGroupBox(QStringLiteral("生日提醒设置"), this);
    CheckBox1 = new QCheckBox(QStringLiteral("软件启动时启用生日提醒"), box);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    AlertDaysEdt = new QSpinBox(box);
    AlertDaysEdt->setObjectName(QStringLiteral("AlertDaysEdt"));
    // 0 is accepted only while the reminder at start-up is off; BitBtn1Click enforces this.
    AlertDaysEdt->setRange(0, 100);
    BitBtn1 = new QPushButton(QStringLiteral("确定(&O)"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("取消(&C)"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    auto *bl = new QVBoxLayout(box);
    bl->addWidget(CheckBox1);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("生日提前"), box));
    row->addWidget(AlertDaysEdt);
    row->addWidget(new QLabel(QStringLiteral("天提醒"), box));
    row->addStretch();
    bl->addLayout(row);
    auto *btns = new QHBoxLayout;
    btns->addStretch();
    btns->addWidget(BitBtn1);
    btns->addWidget(BitBtn2);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(box);
    lay->addLayout(btns);
    setFixedSize(300, 160);
    connect(BitBtn1, &QPushButton::clicked, this, &Tfrmbirthset::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::close);
    connect(this, &QDialog::finished, this, &QObject::deleteLater);
    try {
        // A read failure shows the error and leaves the box unchecked and the days at 0.
        const Settings::Shared s = Settings::readShared();
        CheckBox1->setChecked(s.IsBirth);
        AlertDaysEdt->setValue(s.AlerDays);
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
    }
}

void Tfrmbirthset::BitBtn1Click()
{
    const int days = AlertDaysEdt->value();
    // Example: the box checked with 0 days is refused, while the box unchecked with 0 days is
    // saved.
    if (CheckBox1->isChecked() && days == 0) {
        Msg::info(this, QStringLiteral("提醒"), QStringLiteral("设置的提前提醒天数至少为1天！"));
        AlertDaysEdt->setFocus();
        return;
    }
    try {
        Settings::saveBirthday(CheckBox1->isChecked(), days);
    } catch (const DbError &e) {
        Msg::failure(this, e.message());
        // After a failed save the window stays open with the entered values.
        return;
    }
    Msg::info(this, QStringLiteral("提示"), QStringLiteral("生日提醒参数保存成功！"));
    // Only the group title of an open list changes; its dates and rows stay until the next search.
    if (frmBithSearch)
        frmBithSearch->SetAlertDays(days);
    close();
}
