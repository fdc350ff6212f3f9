/*
 * Drives the labour-contract list screen Tfrmldht, its entry/edit dialog Tfrmldht_add and its
 * search dialog Tfrmldht_search the way an operator would. Each test starts from a fresh database
 * with today pinned to 2025-06-10, and three employees: 001 and 002 active, 003 with sflz=1, whom
 * the look-up and the save check treat as resigned. The UiTest helpers type into boxes, leave them
 * and click buttons. The tests then compare the messages TestEnv recorded, the ldht rows in the
 * database, and what the grid and its footers show. UiHooks queues answers to questions and file
 * dialogs, and UiHooks::reset comes before any action whose messages are compared in full. The
 * reminder test also checks that the start-up counts in Reminders match the rows the reminder menu
 * lists.
 */
#include "data/clock.h"
#include "grid/dbgrid.h"
#include "ground/msgbox.h"
#include "data/hcdata.h"
#include "mainwindow/reminders.h"
#include "output/reportservice.h"
#include "output/xlsxreader.h"
#include "records/recordrules.h"
#include "subrecords/ldht.h"
#include "testenv.h"
#include "uitest.h"
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>
#include <memory>

using namespace UiTest;

// The list/entry/search arrangement driven through the labour-contract
// screens as an operator uses them.
class TestLdht : public QObject {
    Q_OBJECT

    static void person(const char *bid, const char *name, int sflz = 0, const QDate &employ = QDate(2010, 3, 1))
    {
        // EmployDate defaults to 2010-03-01, so the entry dialog shows that date after a look-up.
        // An sflz of 1 makes the employee resigned for the look-up and the save checks.
        DM->exec("insert into baseinfo (BID, Name, sflz, EmployDate) values (?, ?, ?, ?)", {bid, name, sflz, employ});
    }
    static int contracts(const QString &where = QStringLiteral("1=1"), const QVariantList &binds = {})
    {
        // The where text is pasted into the SQL and binds fill its placeholders. With no arguments
        // it counts every contract, for example 0 after a refused save.
        return DM->scalar("select count(*) from ldht where " + where, binds).toInt();
    }
    static std::unique_ptr<Tfrmldht> openList()
    {
        // The form is shown so that visibility and focus checks work. Dialogs are built as locals
        // after it with f.get() as parent, so they are destroyed before the form.
        auto f = std::make_unique<Tfrmldht>();
        f->show();
        return f;
    }

private slots:
    void initTestCase()
    {
        // One test server serves all the test functions; each test gets its own fresh database in
        // init.
        QVERIFY2(TestEnv::start(), qPrintable(TestEnv::lastError()));
        // Its fixtures shape the server (triggers, tables, operator rows): the administrator's connection.
        TestEnv::setAdminConnection(true);
    }
    void init()
    {
        // Every reminder window and default search date below is counted from the pinned
        // 2025-06-10. For example, the search dialog proposes 2025-06-03 to 2025-06-10.
        QVERIFY2(TestEnv::freshDatabase(), qPrintable(TestEnv::lastError()));
        CurrentOperator = QStringLiteral("管理员");
        Clock::setToday(QDate(2025, 6, 10));
        person("001", "张三");
        person("002", "李四", 0, QDate(2012, 7, 1));
        person("003", "王五", 1);
    }
    // Passes an invalid date to undo the pin set in init.
    void cleanup() { Clock::setToday({}); }
    void cleanupTestCase() { TestEnv::stop(); }

    void listScreen()
    {
        // The grid header at column 2 takes this custom caption instead of the stock field title.
        renameField("EmployDate", QStringLiteral("入职日期"));
        // The '999' contract has no baseinfo row. The grid joins on the employee, so that row is
        // missing from the list and the count footer reads 2, not 3.
        DM->exec("insert into ldht (BID, StartDate, EndDate, Start2, Cizhi) values "
                 "('001','2020-01-01','2023-01-01','2023-01-02','甲'), ('003','2019-01-01','2021-01-01',NULL,'乙'), "
                 "('999','2019-01-01','2021-01-01',NULL,'孤')");
        auto f = openList();
        QCOMPARE(f->objectName(), QStringLiteral("Tfrmldht"));
        QCOMPARE(f->windowTitle(), QStringLiteral("劳动合同管理"));
        QStringList bar;
        // Builds one string for the whole toolbar, writing separators as "|" and buttons as
        // objectName=text, so that order, grouping and captions are checked in a single
        // comparison.
        for (QAction *a : f->findChild<QToolBar *>()->actions()) {
            auto *b = qobject_cast<QToolButton *>(f->findChild<QToolBar *>()->widgetForAction(a));
            bar << (a->isSeparator() ? QStringLiteral("|") : b->objectName() + "=" + b->text());
        }
        QCOMPARE(bar.join(' '), QStringLiteral("AddBtn=新增 | EditBtn=修改 DeleteBtn=删除 | SearchBtn=查找 RefreshBtn=刷新 "
                                               "ExportBtn=导出Excel AlertBtn=到期提醒 | PrintBtn=报表打印 PrintEditBtn=报表设计 | CloseBtn=关闭"));
        QCOMPARE(f->toolButton("AlertBtn")->toolTip(), QStringLiteral("合同到期提醒"));
        QStringList items;
        for (QAction *a : f->toolButton("AlertBtn")->menu()->actions())
            items << a->objectName() + "=" + a->text();
        // The reminder menu holds actions N1 to N6. The reminder test triggers them by index 0 to
        // 5.
        QCOMPARE(items.first(), QStringLiteral("N1=劳动合同到期提醒"));
        QCOMPARE(items.last(), QStringLiteral("N6=第五次续签到期提醒"));

        DBGridEh *g = f->grid();
        QCOMPARE(g->objectName(), QStringLiteral("DBGridEh1"));
        QCOMPARE(g->gridModel()->columnCount(), 16);
        QCOMPARE(g->gridModel()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("入职日期"));
        QCOMPARE(g->gridModel()->headerData(15, Qt::Horizontal).toString(), QStringLiteral("辞职说明"));
        QCOMPARE(g->columnWidth(6), 120);
        // Active and resigned employees' contracts; a contract without an employee is not listed.
        QCOMPARE(shown(g, "Name"), QStringList({"张三", "王五"}));
        // A NULL Start2 is shown as an empty cell, not as a date.
        QCOMPARE(shown(g, "start2"), QStringList({"2023-01-02", ""}));
        QCOMPARE(g->footerText("BID"), QStringLiteral("合计:"));
        // The Name footer shows the row count, while the BID footer holds the caption.
        QCOMPARE(g->footerText("Name"), QStringLiteral("2"));
        // Escape closes the list screen.
        QTest::keyClick(f.get(), Qt::Key_Escape);
        QVERIFY(!f->isVisible());
    }

    void addSeveralInARowAndTheDateCheck()
    {
        auto f = openList();
        // true selects add mode: the entry title is shown and the look-up button is visible. Edit
        // mode (false) makes IDEdt read-only and hides that button.
        Tfrmldht_add e(f.get(), true);
        e.show();
        QCOMPARE(e.windowTitle(), QStringLiteral("劳动合同信息录入"));
        QVERIFY(e.findChild<QToolButton *>("SearchBtn")->isVisible());
        // A number no active employee has: nothing is filled, nothing said.
        type(&e, "IDEdt", "003");
        leave(&e, "IDEdt");
        QCOMPARE(text(&e, "NameEdt"), QString());
        // Spaces around the number are trimmed before the look-up, so " 001 " finds employee 001
        // and fills the employ date.
        type(&e, "IDEdt", " 001 ");
        leave(&e, "IDEdt");
        QCOMPARE(text(&e, "NameEdt"), QStringLiteral("张三"));
        QCOMPARE(text(&e, "InDateEdt"), QStringLiteral("2010-03-01"));
        // Dates are rewritten as yyyy-MM-dd; a text that is no date is refused when left.
        type(&e, "StartDateEdt", "2024-1-5");
        leave(&e, "StartDateEdt");
        QCOMPARE(text(&e, "StartDateEdt"), QStringLiteral("2024-01-05"));
        // February 30 does not exist, so leaving the box raises the date-format message instead of
        // rewriting it.
        type(&e, "EndDateEdt", "2024-02-30");
        leave(&e, "EndDateEdt");
        QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "请输入正确的日期格式！如：2008-08-08")});
        type(&e, "EndDateEdt", "2026-6-1");
        leave(&e, "EndDateEdt");
        type(&e, "End1Edt", "2027-01-01");
        // The quote is stored as typed and only the outer spaces are dropped, as the check on
        // column 5 shows.
        type(&e, "CizhiEdt", "  他说'不'  ");
        UiHooks::reset();
        click(&e, "SureBtn");
        QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "劳动合同资料录入成功！")});
        QSqlQuery q = DM->run("select BID, StartDate, EndDate, Start1, End1, Cizhi from ldht");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("001"));
        QCOMPARE(q.value(1).toDate(), QDate(2024, 1, 5));
        QCOMPARE(q.value(2).toDate(), QDate(2026, 6, 1));
        // Start1 was never typed into, so it is stored as NULL rather than as an empty date.
        QVERIFY(q.value(3).isNull());
        QCOMPARE(q.value(4).toDate(), QDate(2027, 1, 1));
        QCOMPARE(q.value(5).toString(), QStringLiteral("他说'不'"));
        // The screen stays open, emptied, for the next contract; the list shows the new row.
        for (const char *b : {"IDEdt", "NameEdt", "InDateEdt", "StartDateEdt", "End1Edt", "CizhiEdt"})
            QVERIFY2(text(&e, b).isEmpty(), b);
        // The list reloads after each save while the dialog stays open.
        QCOMPARE(f->grid()->gridModel()->rowCount(), 1);
        type(&e, "IDEdt", "002");
        leave(&e, "IDEdt");
        type(&e, "StartDateEdt", "2025-01-01");
        // No reset here: only the row count is checked for the second save.
        type(&e, "EndDateEdt", "2025-12-31");
        click(&e, "SureBtn");
        QCOMPARE(contracts(), 2);
        QCOMPARE(shown(f->grid(), "Name"), QStringList({"张三", "李四"}));
        QCOMPARE(f->grid()->footerText("Name"), QStringLiteral("2"));
    }

    void saveChecksInOrder_data()
    {
        QTest::addColumn<QString>("bid");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        // Each row fills just enough to pass the checks before the one under test. The single
        // message therefore shows which check runs first, and the focus lands on that check's box.
        QTest::newRow("no number") << "" << "" << "" << "" << msg("提示", "请填写编号！") << "IDEdt";
        QTest::newRow("name of another") << "001" << "李四" << "" << "" << msg("错误", "编号与姓名不匹配，请检查！") << "IDEdt";
        // Number and name match, but 003 is resigned, so the mismatch message appears even with
        // correct dates.
        QTest::newRow("resigned") << "003" << "王五" << "2020-01-01" << "2021-01-01" << msg("错误", "编号与姓名不匹配，请检查！")
                                  << "IDEdt";
        QTest::newRow("no start") << "001" << "张三" << "" << "2021-01-01" << msg("提醒", "请填写签订劳动合同时间！") << "StartDateEdt";
        QTest::newRow("no end") << "001" << "张三" << "2020-01-01" << "" << msg("提醒", "请填写劳动合同终止时间！") << "EndDateEdt";
    }
    void saveChecksInOrder()
    {
        QFETCH(QString, bid);
        QFETCH(QString, name);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        auto f = openList();
        Tfrmldht_add e(f.get(), true);
        e.show();
        // Activating the dialog makes focusWidget report where the refused save put the focus.
        e.activateWindow();
        type(&e, "IDEdt", bid);
        // Setting the name directly skips the look-up, which is how a number-and-name mismatch is
        // staged.
        e.findChild<QLineEdit *>("NameEdt")->setText(name);
        type(&e, "StartDateEdt", start);
        type(&e, "EndDateEdt", end);
        UiHooks::reset();
        click(&e, "SureBtn");
        QCOMPARE(TestEnv::messages(), QStringList{message});
        QCOMPARE(e.focusWidget() ? e.focusWidget()->objectName() : QString(), focus);
        // None of the refusals writes a row.
        QCOMPARE(contracts(), 0);
    }

    void editKeepsRenewalsAndNoticesGoneRows()
    {
        // The only contract becomes the list's current row, and the edit dialog loads it.
        DM->exec("insert into ldht (BID, StartDate, EndDate, Start3, End3, Cizhi) values "
                 "('001','2020-01-01','2023-01-01','2023-01-02','2024-01-01','甲')");
        auto f = openList();
        {
            Tfrmldht_add e(f.get(), false);
            e.show();
            QCOMPARE(e.windowTitle(), QStringLiteral("劳动合同信息修改"));
            QVERIFY(e.findChild<QLineEdit *>("IDEdt")->isReadOnly());
            QVERIFY(!e.findChild<QToolButton *>("SearchBtn")->isVisible());
            QCOMPARE(text(&e, "InDateEdt"), QStringLiteral("2010-03-01"));
            QCOMPARE(text(&e, "Start3Edt"), QStringLiteral("2023-01-02"));
            // Emptying renewal boxes in edit mode does not clear the stored Start3 and End3, as
            // the checks below show.
            type(&e, "Start3Edt", "");
            type(&e, "End3Edt", "");
            type(&e, "EndDateEdt", "2023-06-30");
            type(&e, "CizhiEdt", "");
            click(&e, "SureBtn");
            QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "该人员的劳动合同信息修改成功！")});
        }
        QSqlQuery q = DM->run("select EndDate, Start3, End3, Cizhi from ldht");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toDate(), QDate(2023, 6, 30));
        QCOMPARE(q.value(1).toDate(), QDate(2023, 1, 2));   // emptied renewal kept
        QCOMPARE(q.value(2).toDate(), QDate(2024, 1, 1));
        // The emptied Cizhi reads back as an empty string.
        QCOMPARE(q.value(3).toString(), QString());
        QCOMPARE(shown(f->grid(), "enddate"), QStringList{"2023-06-30"});

        // Deleted on another workstation while the edit screen is open.
        UiHooks::reset();
        Tfrmldht_add e(f.get(), false);
        e.show();
        // The row vanishes under the open dialog. The save then shows one message mentioning that
        // the record no longer exists, and it reloads the grid to 0 rows.
        DM->exec("delete from ldht");
        type(&e, "EndDateEdt", "2023-07-31");
        click(&e, "SureBtn");
        QCOMPARE(TestEnv::messages().size(), 1);
        QVERIFY(TestEnv::messages().first().contains("不存在"));
        QCOMPARE(contracts(), 0);
        QCOMPARE(f->grid()->gridModel()->rowCount(), 0);
        // Nothing to edit now.
        UiHooks::reset();
        // With an empty list the edit button shows a message instead of opening a dialog.
        click(f.get(), "EditBtn");
        QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "没有要修改的劳动合同资料！")});
    }

    void deleteAsksAndRemovesExactlyThatRow()
    {
        // 001 has two contracts. Row 1 is the second one, so the confirmation names employee 001,
        // and only that id may go.
        DM->exec("insert into ldht (BID, StartDate, EndDate) values ('001','2020-01-01','2021-01-01'), "
                 "('001','2021-01-02','2022-01-01'), ('002','2020-01-01','2021-01-01')");
        auto f = openList();
        f->grid()->selectRow(1);
        const int id = f->grid()->currentValue("id").toInt();
        // The first click gets No: the question is shown and all 3 rows stay.
        UiHooks::answerNext(QMessageBox::No);
        click(f.get(), "DeleteBtn");
        QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "确实要删除〖张三〗的本条劳动合同记录吗？")});
        QCOMPARE(contracts(), 3);
        UiHooks::answerNext(QMessageBox::Yes);
        click(f.get(), "DeleteBtn");
        QCOMPARE(contracts(), 2);
        QCOMPARE(contracts("id=?", {id}), 0);
        QCOMPARE(f->grid()->gridModel()->rowCount(), 2);
        // A row already deleted elsewhere: said, list reloaded, nothing else touched.
        DM->exec("delete from ldht where BID='002'");
        f->grid()->selectRow(1);
        UiHooks::reset();
        UiHooks::answerNext(QMessageBox::Yes);
        click(f.get(), "DeleteBtn");
        // Two messages are expected: the confirmation, then the notice that the row no longer
        // exists. The other contract is untouched.
        QCOMPARE(TestEnv::messages().size(), 2);
        QVERIFY(TestEnv::messages().last().contains("不存在"));
        QCOMPARE(contracts(), 1);
        QCOMPARE(f->grid()->gridModel()->rowCount(), 1);
        DM->exec("delete from ldht");
        // Reloading empties the list, so the delete button reports that nothing is left instead of
        // asking.
        f->RefreshBtnClick();
        UiHooks::reset();
        click(f.get(), "DeleteBtn");
        QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "没有要删除的劳动合同资料！")});
    }

    void searches_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("fuzzy");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("names");
        // The fixtures are 001 with Cizhi O'Neil, 002 with an empty Cizhi, and 001 with 100%.
        // Fuzzy "0" matches every number, while exact "002" matches one.
        QTest::newRow("fuzzy number") << "编号" << true << "0" << QDate() << QDate() << QStringList{"张三", "李四", "张三"};
        QTest::newRow("exact number") << "编号" << false << "002" << QDate() << QDate() << QStringList{"李四"};
        // A fuzzy empty text matches all three rows, whereas an exact empty text matches only the
        // row whose Cizhi is empty.
        QTest::newRow("fuzzy empty") << "辞职说明" << true << "" << QDate() << QDate() << QStringList{"张三", "李四", "张三"};
        QTest::newRow("exact empty") << "辞职说明" << false << "" << QDate() << QDate() << QStringList{"李四"};
        QTest::newRow("quote") << "辞职说明" << true << "O'Neil" << QDate() << QDate() << QStringList{"张三"};
        // An exact search for "100%" finds only that row, so the percent sign is matched as a
        // plain character.
        QTest::newRow("percent is literal") << "辞职说明" << false << "100%" << QDate() << QDate() << QStringList{"张三"};
        // Both ends are included: start dates 2020-01-01 and 2021-01-01 match, 2021-01-02 does
        // not.
        QTest::newRow("date both ends") << "签订劳动合同时间" << true << "" << QDate(2020, 1, 1) << QDate(2021, 1, 1)
                                        << QStringList{"张三", "李四"};
        // Searches the employee's own EmployDate: only 002, employed 2012-07-01, falls in 2012.
        QTest::newRow("employ date") << "入本单位时间" << false << "" << QDate(2012, 1, 1) << QDate(2012, 12, 31)
                                     << QStringList{"李四"};
    }
    void searches()
    {
        QFETCH(QString, item);
        QFETCH(bool, fuzzy);
        QFETCH(QString, text);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, names);
        DM->exec("insert into ldht (BID, StartDate, EndDate, Cizhi) values ('001','2020-01-01','2021-01-01','O''Neil'), "
                 "('002','2021-01-01','2022-01-01',''), ('001','2021-01-02','2022-01-01','100%')");
        auto f = openList();
        Tfrmldht_search s(f.get());
        s.show();
        // The defaults are fuzzy matching, a date range of the last seven days up to today, and no
        // criterion chosen.
        QVERIFY(s.Opt1->isChecked());
        QCOMPARE(s.DTP1->date(), QDate(2025, 6, 3));
        QCOMPARE(s.DTP2->date(), QDate(2025, 6, 10));
        QCOMPARE(s.TiaoJianCmb->currentIndex(), -1);
        // A search without a criterion is refused with a prompt.
        click(&s, "SearchBtn");
        QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "请选择查询依据！")});
        s.TiaoJianCmb->setCurrentText(item);
        // Rows with a valid from date are the date criteria. Choosing one swaps the text box for
        // the two date pickers.
        const bool isDate = from.isValid();
        QCOMPARE(s.SearchStrEdt->isVisibleTo(&s), !isDate);
        QCOMPARE(s.DTP1->isVisibleTo(&s), isDate);
        (fuzzy ? s.Opt1 : s.Opt2)->setChecked(true);
        s.SearchStrEdt->setText(text);
        if (isDate) {
            s.DTP1->setDate(from);
            s.DTP2->setDate(to);
        }
        click(&s, "SearchBtn");
        QCOMPARE(shown(f->grid(), "Name"), names);
    }

    void addWhileFilteredKeepsTheFilter()
    {
        auto f = openList();
        // Filters the list to employee 002 by name. The two saves below must both reach the table
        // while the list keeps that filter.
        f->loadList("baseinfo.Name=?", {"李四"});
        Tfrmldht_add e(f.get(), true);
        e.show();
        for (const char *bid : {"001", "002"}) {
            type(&e, "IDEdt", bid);
            leave(&e, "IDEdt");
            type(&e, "StartDateEdt", "2025-01-01");
            type(&e, "EndDateEdt", "2025-12-31");
            click(&e, "SureBtn");
        }
        QCOMPARE(contracts(), 2);
        QCOMPARE(shown(f->grid(), "Name"), QStringList{"李四"});
    }

    void remindersAndStartupCounts_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<int>("item");
        QTest::addColumn<QStringList>("names");
        // item is the index of the menu action: 0 is the end-date reminder, 3 the third renewal, 5
        // the fifth. days is the window stored in baseset.alerhetong.
        QTest::newRow("end date, 30 days") << 30 << 0 << QStringList{"张三", "李四"};
        QTest::newRow("end date, 0 days: today only") << 0 << 0 << QStringList{"张三"};
        QTest::newRow("third renewal") << 30 << 3 << QStringList{"李四"};
        QTest::newRow("fifth renewal: none") << 30 << 5 << QStringList{};
    }
    void remindersAndStartupCounts()
    {
        QFETCH(int, days);
        QFETCH(int, item);
        QFETCH(QStringList, names);
        // Sets the reminder window that both the menu and Reminders::contractCounts read.
        DM->exec("update baseset set alerhetong=?", {days});
        // Today, the last day of the window, one day past it, and yesterday.
        DM->exec("insert into ldht (BID, StartDate, EndDate, End3) values "
                 "('001','2020-01-01','2025-06-10',NULL), ('002','2020-01-01','2025-07-10','2025-06-20'), "
                 "('002','2020-01-01','2025-07-11','2025-06-09'), ('001','2020-01-01','2025-06-09',NULL), "
                 "('999','2020-01-01','2025-06-10',NULL)");
        auto f = openList();
        f->toolButton("AlertBtn")->menu()->actions().at(item)->trigger();
        QCOMPARE(shown(f->grid(), "Name"), names);
        // Entries 2 to 4 are unused because no data row expects those reminders to come up empty.
        static const char *const none[] = {"没有即将到期的人员劳动合同！", "没有即将到期的第一次续签合同！", "", "",
                                           "", "没有即将到期的第五次续签合同！"};
        QCOMPARE(TestEnv::messages(), names.isEmpty() ? QStringList{msg("提示", QString::fromUtf8(none[item]))} : QStringList{});
        // The start-up count of the same reminder counts the same rows.
        QCOMPARE(Reminders::contractCounts(Clock::today(), days).at(item), names.size());
    }

    void exportAndPrint()
    {
        DM->exec("insert into ldht (BID, StartDate, EndDate, Cizhi) values ('001','2020-01-01','2021-01-01','甲'), "
                 "('002','2021-01-01','2022-01-01','乙')");
        auto f = openList();
        QTemporaryDir dir;
        const QString path = dir.filePath("合同.xlsx");
        // The queue answers the export question with Yes, the save dialog with the path, and the
        // open-now question with No.
        UiHooks::answerNext(QMessageBox::Yes);   // export?
        UiHooks::pathNext(path);
        UiHooks::answerNext(QMessageBox::No);    // open it now?
        click(f.get(), "ExportBtn");
        QCOMPARE(TestEnv::messages().first(), msg("提示", "确实要导出劳动合同信息到EXCEL文件吗？"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        WorkSheet sheet;
        QString error;
        // Sheet cells are 1-based. Row 1 holds the 16 grid captions, and the data starts at row 2.
        QVERIFY2(Xlsx::read(file.readAll(), &sheet, &error), qPrintable(error));
        QCOMPARE(sheet.text(1, 1), QStringLiteral("编号"));
        QCOMPARE(sheet.text(1, 16), QStringLiteral("辞职说明"));
        QCOMPARE(sheet.text(3, 2), QStringLiteral("李四"));
        QCOMPARE(sheet.text(2, 4), QStringLiteral("2020-01-01"));
        // lastRow 3 is the header plus the two contracts.
        QCOMPARE(sheet.lastRow(), 3);

        // Printing needs the template beside the program.
        UiHooks::reset();
        const QString report = TestEnv::programDir() + "/report/ldht.rmf";
        // With no template beside the program, printing shows the missing-report message instead
        // of printing.
        QFile::remove(report);
        click(f.get(), "PrintBtn");
        QCOMPARE(TestEnv::messages(), QStringList{msg("报表文件丢失", "找不到报表文件“ldht.rmf”，重新安装软件可能会解决问题。")});
        QDir().mkpath(TestEnv::programDir() + "/report");
        QVERIFY(QFile::copy(QStringLiteral(HC_DIST_DIR "/report/ldht.rmf"), report));
        // Clears the record of the last report, so lastTemplate and lastPrepared describe only the
        // next print.
        Reports::resetLast();
        UiHooks::reset();
        click(f.get(), "PrintBtn");
        QCOMPARE(Reports::lastTemplate(), QStringLiteral("ldht.rmf"));
        // dataBands 2 matches the two listed contracts.
        QCOMPARE(Reports::lastPrepared().dataBands, 2);
        click(f.get(), "PrintEditBtn");
        // The design button opens the template file beside the program.
        QVERIFY(Reports::lastDesigned().endsWith("report/ldht.rmf"));
        // An empty list prints nothing.
        DM->exec("delete from ldht");
        f->RefreshBtnClick();
        UiHooks::reset();
        click(f.get(), "PrintBtn");
        QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "没有要打印的数据！")});
    }

    void rightsAndRenumbering()
    {
        // This operator may view contracts (hetong=1) but not add them (hetong_add=0).
        DM->exec("insert into operator (username, hetong, hetong_add) values ('访客', 1, 0)");
        CurrentOperator = QStringLiteral("访客");
        auto f = openList();
        click(f.get(), "AddBtn");
        QCOMPARE(TestEnv::messages(), QStringList{msg("提示", "对不起，您没有这个权限！")});
        // An employee's number changed on the record screen: the contract follows it.
        DM->exec("insert into ldht (BID, StartDate, EndDate) values ('002','2020-01-01','2021-01-01')");
        // The cascade runs before the employee's own number changes. The contract then carries
        // A02, and the join still finds the name after the refresh.
        RecordRules::cascadeNumber("002", "A02");
        DM->exec("update baseinfo set BID='A02' where BID='002'");
        f->RefreshBtnClick();
        QCOMPARE(shown(f->grid(), "BID"), QStringList{"A02"});
        QCOMPARE(shown(f->grid(), "Name"), QStringList{"李四"});
    }
};

QTEST_MAIN(TestLdht)
#include "tst_ldht.moc"
