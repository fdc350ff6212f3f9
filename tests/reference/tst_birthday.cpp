/*
 * Checks the birthday reminder screen against a fixed today of 28 December 2023 and eight people
 * born around the turn of the year. Each test opens the screen through OpenBirthdayScreen, drives
 * its date edits and buttons directly, then compares grid BIDs, recorded messages or baseset
 * values. init rebuilds the database and clock before every test, and cleanup deletes the screen
 * so the next test opens a new one.
 */
#include "grid/dbgrid.h"
#include "data/clock.h"
#include "ground/msgbox.h"
#include "data/hcdata.h"
#include "reference/birthday.h"
#include "testenv.h"
#include <QCheckBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QtTest>

// The birthday screen, its window of dates and its settings.
class TestBirthday : public QObject {
    Q_OBJECT
    static void person(const QString &bid, const QDate &birth, int sflz = 0)
    {
        // Name and sex are fixed; only BID, birth date and sflz vary, with sflz defaulting to 0.
        DM->exec("insert into baseinfo (BID,Name,Sex,BirthDate,sflz) values (?,?,?,?,?)", {bid, "某", "男", birth, sflz});
    }

private slots:
    void initTestCase() { QVERIFY2(TestEnv::start(), qPrintable(TestEnv::lastError())); }
    void init()
    {
        QVERIFY2(TestEnv::freshDatabase(), qPrintable(TestEnv::lastError()));
        Clock::setToday(QDate(2023, 12, 28));
        person("1", QDate(1980, 12, 28));
        person("2", QDate(1980, 12, 31));
        person("3", QDate(1980, 1, 1));
        person("4", QDate(1980, 1, 4));
        person("5", QDate(1980, 1, 5));
        person("6", QDate(1980, 12, 27));
        // Born on 30 December, inside the window of windowCrossesYearEnd, yet absent from its
        // expected list, so sflz=1 is what keeps person 7 out.
        person("7", QDate(1980, 12, 30), 1);
        person("8", QDate(1984, 2, 29));
    }
    void cleanup()
    {
        if (frmBithSearch)
            delete frmBithSearch.data();
    }
    void cleanupTestCase() { TestEnv::stop(); }

    void windowCrossesYearEnd()
    {
        DM->exec("update baseset set AlerDays=7");
        TfrmBirthSearch *b = OpenBirthdayScreen(nullptr);
        // A second open returns the same instance instead of a new screen.
        QCOMPARE(OpenBirthdayScreen(nullptr), b);  // one at a time
        QCOMPARE(b->GroupBox1->title(), QStringLiteral("提前 7 天提醒"));
        QCOMPARE(b->StartDateEdt->text(), QStringLiteral("12 月28 日"));
        QCOMPARE(b->EndDateEdt->text(), QStringLiteral("1 月4 日"));
        QStringList bids;
        for (int r = 0; r < b->DBGrid1->gridModel()->rowCount(); ++r)
            bids << b->DBGrid1->gridModel()->value(r, "BID").toString();
        // Month-day order across the year end: Dec 28, Dec 31, Jan 1, Jan 4; person 6 (Dec 27) and
        // person 5 (Jan 5) fall just outside.
        QCOMPARE(bids, QStringList({"1", "2", "3", "4"}));
        QCOMPARE(Birthday::count(Birthday::window(QDate(2023, 12, 28), QDate(2024, 1, 4))), 4);
    }

    void searchCases()
    {
        TfrmBirthSearch *b = OpenBirthdayScreen(nullptr);
        // 2024 is a leap year, so person 8, born 29 February 1984, is the one match.
        b->DT1->setDate(QDate(2024, 2, 29));
        b->DT2->setDate(QDate(2024, 2, 29));
        b->SearchBtnClick();
        QCOMPARE(b->DBGrid1->gridModel()->rowCount(), 1);
        // Start after end is refused; Mar 2 to Mar 5 then finds nobody.
        b->DT1->setDate(QDate(2024, 3, 2));
        b->DT2->setDate(QDate(2024, 3, 1));
        b->SearchBtnClick();
        b->DT2->setDate(QDate(2024, 3, 5));
        b->SearchBtnClick();
        QCOMPARE(TestEnv::messages(), QStringList({"提醒|起始日期不能大于结束日期！", "提醒|指定时间段内没有过生日的人员！"}));
        // The failed search left the grid empty, so export and print both refuse.
        UiHooks::reset();
        b->ToExcelBtnClick();
        b->PrintBtnClick();
        QCOMPARE(TestEnv::messages(), QStringList({"提示|表格内没有可导出的数据！", "提示|表格内没有要打印的人员生日提醒资料！"}));
    }

    void settingsScreen()
    {
        TfrmBirthSearch *b = OpenBirthdayScreen(nullptr);
        b->AlertSetBtnClick();
        QVERIFY(frmbirthset);
        Tfrmbirthset *s = frmbirthset;
        s->CheckBox1->setChecked(true);
        s->AlertDaysEdt->setValue(0);
        // Enabled with 0 days is refused; disabled, the same 0 is saved.
        s->BitBtn1Click();
        QCOMPARE(TestEnv::messages(), QStringList{"提醒|设置的提前提醒天数至少为1天！"});
        s->CheckBox1->setChecked(false);
        s->BitBtn1Click();
        QCOMPARE(TestEnv::messages().last(), QStringLiteral("提示|生日提醒参数保存成功！"));
        QCOMPARE(DM->scalar("select IsBirth from baseset").toInt(), 0);
        QCOMPARE(DM->scalar("select AlerDays from baseset").toInt(), 0);
        QCOMPARE(b->GroupBox1->title(), QStringLiteral("提前 0 天提醒"));
        // The settings form goes away after saving, though not at once, so QTRY_VERIFY polls for
        // it.
        QTRY_VERIFY(!frmbirthset);
    }
};

QTEST_MAIN(TestBirthday)
#include "tst_birthday.moc"
