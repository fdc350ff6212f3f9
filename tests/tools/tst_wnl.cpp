/*
 * Tests the perpetual calendar form: TLssCalendar's 42-cell month page with lunar day names, solar
 * terms, festivals and today and weekend flags, the year's cyclic name and animal in the title,
 * the month and year buttons and keys, and the lunar-to-solar converter. The expected values are
 * almanac dates, not results worked out by the calendar code. Clock::setToday pins today for the
 * tests that check the today flag, and cleanup unpins it. When HC_SHOTS names a folder, shot()
 * saves a picture of the form there.
 */
#include "data/clock.h"
#include "tools/wnl.h"
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

// The perpetual calendar's month page and converter, checked against dates of
// the published almanac (not against the calendar layer itself).
class TestWnl : public QObject {
    Q_OBJECT

    static CalendarDay cell(const TLssCalendar &cal, QDate d)
    {
        // Linear search of the page. A date not on the page gives a default CalendarDay, so checks
        // on it see empty fields.
        for (const CalendarDay &c : cal.page())
            if (c.date == d)
                return c;
        return {};
    }
    static void shot(QWidget &w, const char *name)
    {
        // Writes no file unless HC_SHOTS is set.
        const QByteArray dir = qgetenv("HC_SHOTS");
        if (!dir.isEmpty())
            w.grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
    }

private slots:
    void cleanup() { Clock::setToday({}); }

    // 2023: 闰二月 begins on 22 March; 春分 on 21 March.
    void monthWithLeapMonth()
    {
        TfrmWNL frm;
        frm.show();
        TLssCalendar &cal = *frm.LssCalendar1;
        // Pinned before setDate so that the 10 March cell carries the today flag.
        Clock::setToday(QDate(2023, 3, 10));
        cal.setDate(QDate(2023, 3, 22));
        const QList<CalendarDay> page = cal.page();
        // Six weeks of seven days. 1 March 2023 is a Wednesday, so the first Sunday cell is 26
        // February, a day outside the month.
        QCOMPARE(page.size(), 42);
        QCOMPARE(page.first().date, QDate(2023, 2, 26));  // the Sunday before 1 March
        QVERIFY(!page.first().inMonth);
        // The first day of a lunar month shows the month's name instead of 初一. The 三十 on the day
        // before means 二月 had 30 days.
        QCOMPARE(cell(cal, QDate(2023, 3, 22)).lunarText, QStringLiteral("闰二月"));
        QCOMPARE(cell(cal, QDate(2023, 3, 21)).lunarText, QStringLiteral("三十"));
        QCOMPARE(cell(cal, QDate(2023, 3, 23)).lunarText, QStringLiteral("初二"));
        // 二月初一 fell on 20 February (see the converter data), so 1 March, nine days later, is 初十.
        QCOMPARE(cell(cal, QDate(2023, 3, 1)).lunarText, QStringLiteral("初十"));
        QCOMPARE(cell(cal, QDate(2023, 3, 21)).term, QStringLiteral("春分"));
        QCOMPARE(cell(cal, QDate(2023, 3, 6)).term, QStringLiteral("惊蛰"));
        // contains, not equality, because a day's festival text can hold more than one name.
        QVERIFY(cell(cal, QDate(2023, 3, 8)).festival.contains(QStringLiteral("国际妇女节")));
        QVERIFY(cell(cal, QDate(2023, 3, 10)).today);
        QVERIFY(!cell(cal, QDate(2023, 3, 11)).today);
        // 11 and 12 March 2023 are Saturday and Sunday.
        QVERIFY(cell(cal, QDate(2023, 3, 11)).weekend && cell(cal, QDate(2023, 3, 12)).weekend);
        QVERIFY(!cell(cal, QDate(2023, 3, 13)).weekend);
        QVERIFY(cal.title().contains(QStringLiteral("癸卯")) && cal.title().contains(QStringLiteral("兔")));
        QVERIFY(cal.title().startsWith(QStringLiteral("2023年3月")));
        // 2023-04-20: 三月初一, the month after the leap month.
        cal.setDate(QDate(2023, 4, 20));
        // The month after the leap month is named 三月 on its first day, with no leap mark.
        QCOMPARE(cell(cal, QDate(2023, 4, 20)).lunarText, QStringLiteral("三月"));
        QCOMPARE(cell(cal, QDate(2023, 4, 5)).term, QStringLiteral("清明"));
    }

    // January 2025: 除夕 on 28 January, the 29th of the twelfth month; 春节 the next day.
    void monthWithNewYearsEveOn29th()
    {
        TfrmWNL frm;
        // A fixed size, so that the saved picture has the same dimensions each time.
        frm.resize(882, 551);
        frm.show();
        TLssCalendar &cal = *frm.LssCalendar1;
        Clock::setToday(QDate(2025, 1, 28));
        cal.setDate(QDate(2025, 1, 28));
        const CalendarDay eve = cell(cal, QDate(2025, 1, 28));
        // 腊月 2024 has only 29 days (the converter rejects its 30th), so the eve falls on 廿九 and
        // the day before it has no 除夕.
        QCOMPARE(eve.lunarText, QStringLiteral("廿九"));
        QVERIFY(eve.festival.contains(QStringLiteral("除夕")));
        QVERIFY(eve.today);
        const CalendarDay newYear = cell(cal, QDate(2025, 1, 29));
        QCOMPARE(newYear.lunarText, QStringLiteral("正月"));
        QVERIFY(newYear.festival.contains(QStringLiteral("春节")));
        QVERIFY(!cell(cal, QDate(2025, 1, 27)).festival.contains(QStringLiteral("除夕")));
        QCOMPARE(cell(cal, QDate(2025, 1, 20)).term, QStringLiteral("大寒"));
        QCOMPARE(cell(cal, QDate(2025, 1, 5)).term, QStringLiteral("小寒"));
        // Days of the next month shown on the page still carry their terms but have inMonth false.
        QCOMPARE(cell(cal, QDate(2025, 2, 3)).term, QStringLiteral("立春"));  // next month's day on the page
        QVERIFY(!cell(cal, QDate(2025, 2, 3)).inMonth);
        QVERIFY(cell(cal, QDate(2025, 1, 7)).festival.contains(QStringLiteral("腊八节")));  // 腊月初八
        // The cyclic year turns at 春节, not on 1 January: the 28th is still 甲辰 (龙), the 29th is 乙巳
        // (蛇).
        QVERIFY(cal.title().contains(QStringLiteral("甲辰")) && cal.title().contains(QStringLiteral("龙")));
        cal.setDate(QDate(2025, 1, 29));
        QVERIFY(cal.title().contains(QStringLiteral("乙巳")) && cal.title().contains(QStringLiteral("蛇")));
        shot(frm, "wnl_2025_01");
    }

    // The second Sunday of May is Mother's Day: 11 May 2025.
    void weekFestival()
    {
        // The calendar widget works without the form.
        TLssCalendar cal;
        cal.setDate(QDate(2025, 5, 1));
        // May 2025 starts on a Thursday, so its Sundays are the 4th and 11th, and the second of
        // them is the 11th.
        QVERIFY(cell(cal, QDate(2025, 5, 11)).festival.contains(QStringLiteral("母亲节")));
        QVERIFY(!cell(cal, QDate(2025, 5, 4)).festival.contains(QStringLiteral("母亲节")));
    }

    void browsing()
    {
        TfrmWNL frm;
        frm.show();
        TLssCalendar &cal = *frm.LssCalendar1;
        // No clock is pinned here, so the form opens on the real date.
        QCOMPARE(cal.date(), QDate::currentDate());
        cal.setDate(QDate(2024, 1, 31));
        // The day is clamped to the month's length: 31 Jan → 29 Feb 2024, then next year → 28 Feb
        // 2025. Back one year and one month gives 28 Jan, not 31.
        frm.findChild<QPushButton *>("NextMonthBtn")->click();
        QCOMPARE(cal.date(), QDate(2024, 2, 29));
        frm.findChild<QPushButton *>("NextYearBtn")->click();
        QCOMPARE(cal.date(), QDate(2025, 2, 28));
        frm.findChild<QPushButton *>("PrevYearBtn")->click();
        frm.findChild<QPushButton *>("PrevMonthBtn")->click();
        QCOMPARE(cal.date(), QDate(2024, 1, 28));
        // PageDown moves forward one month, like NextMonthBtn.
        QTest::keyClick(&cal, Qt::Key_PageDown);
        QCOMPARE(cal.date(), QDate(2024, 2, 28));
        frm.JumpDate->setDate(QDate(1999, 12, 31));
        frm.findChild<QPushButton *>("JumpBtn")->click();
        QCOMPARE(cal.date(), QDate(1999, 12, 31));
        // Past the covered years the page stays at the edge.
        cal.setDate(QDate(2200, 1, 1));
        QCOMPARE(cal.date().year(), 2100);
        // The fonts keep their sizes when the window is resized.
        frm.resize(1200, 800);
        QCOMPARE(cal.weekFontSize(), 18);
        QCOMPARE(cal.lunarFontSize(), 12);
    }

    void converter_data()
    {
        // Each row holds a lunar year, a month name as the combo lists it, a day, and the solar
        // date expected; an invalid date means the lunar date does not exist.
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("month");
        QTest::addColumn<int>("day");
        QTest::addColumn<QDate>("solar");
        QTest::newRow("leap 2nd month 2023") << 2023 << "闰二月" << 1 << QDate(2023, 3, 22);
        QTest::newRow("2nd month 2023") << 2023 << "二月" << 1 << QDate(2023, 2, 20);
        QTest::newRow("eve 2024/12/29") << 2024 << "腊月" << 29 << QDate(2025, 1, 28);
        QTest::newRow("no 30th of 腊月 2024") << 2024 << "腊月" << 30 << QDate();
        QTest::newRow("leap 4th month 2020") << 2020 << "闰四月" << 1 << QDate(2020, 5, 23);
        QTest::newRow("leap 6th month 2025") << 2025 << "闰六月" << 1 << QDate(2025, 7, 25);
        QTest::newRow("中秋 2024") << 2024 << "八月" << 15 << QDate(2024, 9, 17);
    }
    void converter()
    {
        QFETCH(int, year);
        QFETCH(QString, month);
        QFETCH(int, day);
        QFETCH(QDate, solar);
        TfrmWNL frm;
        frm.LunarYearSpin->setValue(year);
        // Fails naming the month if the combo lacks it, for example a leap month in a year without
        // one.
        const int idx = frm.LunarMonthCmb->findText(month);
        QVERIFY2(idx >= 0, qPrintable(month));
        frm.LunarMonthCmb->setCurrentIndex(idx);
        frm.LunarDaySpin->setValue(day);
        // Kept so a failed conversion can be shown to leave the page where it was.
        const QDate before = frm.LssCalendar1->date();
        frm.ConvertBtn->click();
        if (solar.isValid()) {
            // Only the start of the text is compared, with unpadded numbers, e.g. 公历：2023年3月22日.
            QVERIFY2(frm.ConvertResult->text().startsWith(
                         QStringLiteral("公历：%1年%2月%3日").arg(solar.year()).arg(solar.month()).arg(solar.day())),
                     qPrintable(frm.ConvertResult->text()));
            QCOMPARE(frm.LssCalendar1->date(), solar);
        } else {
            QCOMPARE(frm.ConvertResult->text(), QStringLiteral("该农历日期不存在"));
            QCOMPARE(frm.LssCalendar1->date(), before);
        }
    }

    // Only years with a leap month list one, right after its month.
    void converterMonthList()
    {
        TfrmWNL frm;
        frm.LunarYearSpin->setValue(2023);
        // 2023 lists 13 months, with 闰二月 at index 2, right after 正月 (0) and 二月 (1); 2024 lists 12
        // with no leap month.
        QCOMPARE(frm.LunarMonthCmb->count(), 13);
        QCOMPARE(frm.LunarMonthCmb->itemText(2), QStringLiteral("闰二月"));
        frm.LunarYearSpin->setValue(2024);
        QCOMPARE(frm.LunarMonthCmb->count(), 12);
        QCOMPARE(frm.LunarMonthCmb->findText(QStringLiteral("闰二月")), -1);
    }
};

QTEST_MAIN(TestWnl)
#include "tst_wnl.moc"
