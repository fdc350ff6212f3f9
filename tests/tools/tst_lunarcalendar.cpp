/*
 * Tests the Lunar calendar code: conversion between solar and lunar dates, Chinese day, month and
 * year names, solar terms and festival texts. Fixed rows give published dates. An exhaustive walk
 * from 1901 to 2099 checks that consecutive days form consistent months and years. A second walk
 * lays the month starts from an independent month table and expects disagreement only on two
 * listed days. The _data slots fill QTest columns that the matching slot reads back one row at a
 * time with QFETCH.
 */
#include "tools/festivals.h"
#include "tools/lunarcalendar.h"

#include <QSet>
#include <QTest>

#include <functional>

using namespace Lunar;

// Needed so LunarDate can serve as a QTest column type and be read with QFETCH.
Q_DECLARE_METATYPE(Lunar::LunarDate)

namespace {

// The widely published month table for lunar years 1900-2100 (bits 4-15:
// months 1-12 long/short, bits 0-3: leap month, bit 16: leap month long),
// with the published corrections for 1933 (0x16a95) and 2060 (0x092e0).
// Lunar 1900 begins on 1900-01-31.
const quint32 MonthTable[] = {
    0x04bd8, 0x04ae0, 0x0a570, 0x054d5, 0x0d260, 0x0d950, 0x16554, 0x056a0, 0x09ad0, 0x055d2,
    0x04ae0, 0x0a5b6, 0x0a4d0, 0x0d250, 0x1d255, 0x0b540, 0x0d6a0, 0x0ada2, 0x095b0, 0x14977,
    0x04970, 0x0a4b0, 0x0b4b5, 0x06a50, 0x06d40, 0x1ab54, 0x02b60, 0x09570, 0x052f2, 0x04970,
    0x06566, 0x0d4a0, 0x0ea50, 0x16a95, 0x05ad0, 0x02b60, 0x186e3, 0x092e0, 0x1c8d7, 0x0c950,
    0x0d4a0, 0x1d8a6, 0x0b550, 0x056a0, 0x1a5b4, 0x025d0, 0x092d0, 0x0d2b2, 0x0a950, 0x0b557,
    0x06ca0, 0x0b550, 0x15355, 0x04da0, 0x0a5b0, 0x14573, 0x052b0, 0x0a9a8, 0x0e950, 0x06aa0,
    0x0aea6, 0x0ab50, 0x04b60, 0x0aae4, 0x0a570, 0x05260, 0x0f263, 0x0d950, 0x05b57, 0x056a0,
    0x096d0, 0x04dd5, 0x04ad0, 0x0a4d0, 0x0d4d4, 0x0d250, 0x0d558, 0x0b540, 0x0b6a0, 0x195a6,
    0x095b0, 0x049b0, 0x0a974, 0x0a4b0, 0x0b27a, 0x06a50, 0x06d40, 0x0af46, 0x0ab60, 0x09570,
    0x04af5, 0x04970, 0x064b0, 0x074a3, 0x0ea50, 0x06b58, 0x05ac0, 0x0ab60, 0x096d5, 0x092e0,
    0x0c960, 0x0d954, 0x0d4a0, 0x0da50, 0x07552, 0x056a0, 0x0abb7, 0x025d0, 0x092d0, 0x0cab5,
    0x0a950, 0x0b4a0, 0x0baa4, 0x0ad50, 0x055d9, 0x04ba0, 0x0a5b0, 0x15176, 0x052b0, 0x0a930,
    0x07954, 0x06aa0, 0x0ad50, 0x05b52, 0x04b60, 0x0a6e6, 0x0a4e0, 0x0d260, 0x0ea65, 0x0d530,
    0x05aa0, 0x076a3, 0x096d0, 0x04afb, 0x04ad0, 0x0a4d0, 0x1d0b6, 0x0d250, 0x0d520, 0x0dd45,
    0x0b5a0, 0x056d0, 0x055b2, 0x049b0, 0x0a577, 0x0a4b0, 0x0aa50, 0x1b255, 0x06d20, 0x0ada0,
    0x14b63, 0x09370, 0x049f8, 0x04970, 0x064b0, 0x168a6, 0x0ea50, 0x06b20, 0x1a6c4, 0x0aae0,
    0x092e0, 0x0d2e3, 0x0c960, 0x0d557, 0x0d4a0, 0x0da50, 0x05d55, 0x056a0, 0x0a6d0, 0x055d4,
    0x052d0, 0x0a9b8, 0x0a950, 0x0b4a0, 0x0b6a6, 0x0ad50, 0x055a0, 0x0aba4, 0x0a5b0, 0x052b0,
    0x0b273, 0x06930, 0x07337, 0x06aa0, 0x0ad50, 0x14b55, 0x04b60, 0x0a570, 0x054e4, 0x0d160,
    0x0e968, 0x0d520, 0x0daa0, 0x16aa6, 0x056d0, 0x04ae0, 0x0a9d4, 0x0a2d0, 0x0d150, 0x0f252,
    0x0d520,
};

// A malformed string yields an invalid QDate, which would silently test an invalid date.
QDate d(const char *iso)
{
    return QDate::fromString(QString::fromLatin1(iso), Qt::ISODate);
}

} // namespace

class TestLunarCalendar : public QObject
{
    Q_OBJECT

private slots:
    void knownDates_data();
    void knownDates();
    void numericStyleAndNames();
    void toSolarRejectsMissingDays();
    void outsideRange();
    void yearNames_data();
    void yearNames();
    void solarTermDates_data();
    void solarTermDates();
    void solarTermsOfYear();
    void festivalOfDay_data();
    void festivalOfDay();
    void festivalLists();
    void everyDayIsConsistent();
    void agreesWithMonthTable();
};

void TestLunarCalendar::knownDates_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<LunarDate>("lunar");
    QTest::addColumn<QString>("text");

    // The ISO string is both the row's name and its date, so the two cannot drift apart.
    auto row = [](const char *iso, LunarDate lunar, const char *text) {
        QTest::newRow(iso) << d(iso) << lunar << QString::fromUtf8(text);
    };
    row("1901-02-19", {1901, 1, 1, false}, "正月初一");
    row("1916-02-03", {1916, 1, 1, false}, "正月初一"); // Beijing local time before 1929
    row("1949-10-01", {1949, 8, 10, false}, "八月初十");
    row("1955-02-22", {1955, 2, 1, false}, "二月初一");
    row("1984-02-02", {1984, 1, 1, false}, "正月初一");
    row("1984-11-23", {1984, 10, 1, true}, "闰十月初一");
    row("1995-09-25", {1995, 8, 1, true}, "闰八月初一");
    row("2000-02-05", {2000, 1, 1, false}, "正月初一");
    row("2008-08-08", {2008, 7, 8, false}, "七月初八");
    row("2012-08-17", {2012, 7, 1, false}, "七月初一");
    row("2014-10-24", {2014, 9, 1, true}, "闰九月初一");
    row("2017-07-23", {2017, 6, 1, true}, "闰六月初一");
    row("2018-11-08", {2018, 10, 1, false}, "十月初一");
    row("2020-05-23", {2020, 4, 1, true}, "闰四月初一");
    row("2023-03-22", {2023, 2, 1, true}, "闰二月初一");
    // A solar date before lunar New Year belongs to the previous lunar year, so a date in 2024
    // gives year 2023.
    row("2024-02-09", {2023, 12, 30, false}, "腊月三十");
    row("2025-01-01", {2024, 12, 2, false}, "腊月初二");
    row("2025-07-25", {2025, 6, 1, true}, "闰六月初一");
    row("2025-12-24", {2025, 11, 5, false}, "冬月初五");
    row("2026-02-16", {2025, 12, 29, false}, "腊月廿九");
    row("2026-02-17", {2026, 1, 1, false}, "正月初一");
    row("2033-12-22", {2033, 11, 1, true}, "闰冬月初一");
    row("2050-01-23", {2050, 1, 1, false}, "正月初一");
    // New moon seconds before midnight; the Purple Mountain almanac keeps the 28th.
    row("2057-09-28", {2057, 9, 1, false}, "九月初一");
    row("2099-12-31", {2099, 11, 20, false}, "冬月二十");
}

void TestLunarCalendar::knownDates()
{
    QFETCH(QDate, date);
    QFETCH(LunarDate, lunar);
    QFETCH(QString, text);

    // Fields are compared one by one so a failure names the field that differs.
    const LunarDate got = fromSolar(date);
    QCOMPARE(got.year, lunar.year);
    QCOMPARE(got.month, lunar.month);
    QCOMPARE(got.day, lunar.day);
    QCOMPARE(got.leap, lunar.leap);
    QCOMPARE(lunarDateToStr(date), text);
    // Round trip: the expected lunar date must convert back to the same solar day.
    QCOMPARE(toSolar(lunar), date);
}

void TestLunarCalendar::numericStyleAndNames()
{
    // Numeric style writes 十一月 and 十二月 where the default style of knownDates writes 冬月 and 腊月.
    QCOMPARE(lunarDateToStr(d("2033-12-22"), MonthStyle::Numeric), QStringLiteral("闰十一月初一"));
    QCOMPARE(lunarDateToStr(d("2024-02-09"), MonthStyle::Numeric), QStringLiteral("十二月三十"));
    QCOMPARE(lunarDateToStr(d("2024-02-10"), MonthStyle::Numeric), QStringLiteral("正月初一"));

    const QStringList days = {"初一", "初二", "初三", "初四", "初五", "初六", "初七", "初八",
                              "初九", "初十", "十一", "十二", "十三", "十四", "十五", "十六",
                              "十七", "十八", "十九", "二十", "廿一", "廿二", "廿三", "廿四",
                              "廿五", "廿六", "廿七", "廿八", "廿九", "三十"};
    for (int day = 1; day <= 30; ++day)
        QCOMPARE(dayName(day), days.at(day - 1));
    // Days outside 1 to 30 and month 13 give empty names rather than a wrong text.
    QVERIFY(dayName(0).isEmpty());
    QVERIFY(dayName(31).isEmpty());
    QVERIFY(monthName(13).isEmpty());
}

void TestLunarCalendar::toSolarRejectsMissingDays()
{
    QVERIFY(!toSolar(2023, 3, 1, true).isValid());  // 2023 leaps the 2nd month only
    QVERIFY(!toSolar(2023, 2, 30, true).isValid()); // 闰二月 2023 has 29 days
    QVERIFY(!toSolar(2025, 12, 30).isValid());      // New Year's Eve 2026 is the 29th
    QVERIFY(!toSolar(2024, 13, 1).isValid());
    QVERIFY(!toSolar(2024, 1, 0).isValid());
    // A month that does not exist has length 0, which is how toSolar can reject it.
    QCOMPARE(monthLength(2023, 2, true), 29);
    QCOMPARE(monthLength(2023, 3, true), 0);
}

void TestLunarCalendar::outsideRange()
{
    // One day before the first supported year and one day after the last are both invalid, as is a
    // null date.
    QVERIFY(!fromSolar(QDate(FirstYear - 1, 12, 31)).isValid());
    QVERIFY(!fromSolar(QDate(LastYear + 1, 1, 1)).isValid());
    QVERIFY(!fromSolar(QDate()).isValid());
    QVERIFY(lunarDateToStr(QDate(LastYear + 1, 1, 1)).isEmpty());
    QVERIFY(solarTerms(LastYear + 1).isEmpty());
    QVERIFY(solarTerm(QDate()).isEmpty());
    QVERIFY(feast(QDate()).isEmpty());
}

void TestLunarCalendar::yearNames_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("ganzhi");
    QTest::addColumn<QString>("animal");

    QTest::newRow("1901") << 1901 << "辛丑" << "牛";
    // 1984 begins and 2043 ends the 60-year cycle: 2043 - 1984 = 59.
    QTest::newRow("1984") << 1984 << "甲子" << "鼠";
    QTest::newRow("2025") << 2025 << "乙巳" << "蛇";
    QTest::newRow("2026") << 2026 << "丙午" << "马";
    QTest::newRow("2043") << 2043 << "癸亥" << "猪";
    QTest::newRow("2099") << 2099 << "己未" << "羊";
}

void TestLunarCalendar::yearNames()
{
    QFETCH(int, year);
    QFETCH(QString, ganzhi);
    QFETCH(QString, animal);
    QCOMPARE(ganzhiYear(year), ganzhi);
    QCOMPARE(zodiac(year), animal);
}

void TestLunarCalendar::solarTermDates_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("term");

    QTest::newRow("1984 立春") << d("1984-02-04") << "立春";
    QTest::newRow("2000 春分") << d("2000-03-20") << "春分";
    QTest::newRow("2008 夏至") << d("2008-06-21") << "夏至";
    QTest::newRow("2023 冬至") << d("2023-12-22") << "冬至";
    QTest::newRow("2024 立春") << d("2024-02-04") << "立春";
    QTest::newRow("2025 冬至") << d("2025-12-21") << "冬至";
    QTest::newRow("2026 清明") << d("2026-04-05") << "清明";
    // solarTerm names only the term's own day; the day before gives an empty string.
    QTest::newRow("day before") << d("2026-04-04") << "";
}

void TestLunarCalendar::solarTermDates()
{
    QFETCH(QDate, date);
    QFETCH(QString, term);
    QCOMPARE(solarTerm(date), term);
}

void TestLunarCalendar::solarTermsOfYear()
{
    const QStringList names = {"小寒", "大寒", "立春", "雨水", "惊蛰", "春分", "清明", "谷雨",
                               "立夏", "小满", "芒种", "夏至", "小暑", "大暑", "立秋", "处暑",
                               "白露", "秋分", "寒露", "霜降", "立冬", "小雪", "大雪", "冬至"};
    // The first, a middle and the last supported year.
    for (int year : {1901, 2026, 2099}) {
        const auto terms = solarTerms(year);
        QCOMPARE(terms.size(), 24);
        for (int i = 0; i < 24; ++i) {
            // Terms come in calendar order starting with 小寒 in January, all within the asked solar
            // year.
            QCOMPARE(terms[i].second, names[i]);
            QCOMPARE(terms[i].first.year(), year);
            QCOMPARE(solarTerm(terms[i].first), names[i]);
            if (i > 0) {
                const qint64 gap = terms[i - 1].first.daysTo(terms[i].first);
                // Neighbouring terms lie 14 to 16 days apart; the failure message names the later
                // date.
                QVERIFY2(gap >= 14 && gap <= 16, qPrintable(terms[i].first.toString(Qt::ISODate)));
            }
        }
    }
}

void TestLunarCalendar::festivalOfDay_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("text");

    QTest::newRow("solar") << d("2026-01-01") << "新年元旦";
    // Several festivals on one day are joined by single spaces, the date-fixed solar one first.
    QTest::newRow("solar and first Sunday") << d("2023-01-01") << "新年元旦 黑人日";
    QTest::newRow("lunar") << d("2023-06-22") << "端午节";
    QTest::newRow("New Year's Eve on the 29th") << d("2026-02-16") << "除夕";
    QTest::newRow("New Year's Eve on the 30th") << d("2024-02-09") << "除夕";
    // 除夕 is the last day of the 12th month, so in a 30-day 12th month the 29th is an ordinary day.
    QTest::newRow("29th of a long 12th month") << d("2024-02-08") << "";
    QTest::newRow("Spring Festival") << d("2026-02-17") << "春节";
    QTest::newRow("lunar before solar") << d("2010-02-14") << "春节 西方情人节";
    // Festivals of a month do not repeat in that month's leap month.
    QTest::newRow("not in a leap month") << d("2009-06-27") << "";      // 闰五月初五
    QTest::newRow("second Sunday of May") << d("2025-05-11") << "国际母亲节";
    QTest::newRow("fourth Thursday") << d("2025-11-27") << "感恩节";
    QTest::newRow("fourth and last Sunday") << d("2025-09-28")
                                            << "孔子诞辰 国际聋人节 世界儿童日 世界海事日";
    // The last-Sunday rule matches whether the month has four Sundays or five, as the next row
    // shows.
    QTest::newRow("fourth Sunday, the last") << d("2026-01-25") << "世界麻风日"; // fourth Sunday is last
    QTest::newRow("fifth Sunday, the last") << d("2023-01-29") << "世界麻风日";
    QTest::newRow("plain day") << d("2026-03-02") << "";
    // A festival in both lists appears only once in the text.
    QTest::newRow("one festival in two lists, named once") << d("2024-09-17") << "中秋节 国际和平日";
}

void TestLunarCalendar::festivalOfDay()
{
    QFETCH(QDate, date);
    QFETCH(QString, text);
    QCOMPARE(feast(date), text);
}

void TestLunarCalendar::festivalLists()
{
    struct List
    {
        QStringList lines;
        int size;
        // Splits the four-digit key into its first two and last two digits.
        std::function<bool(int, int)> validKey; // first two digits, last two digits
    };
    const List lists[] = {
        {solarFestivalList(), 99, [](int m, int dd) { return QDate(2000, m, dd).isValid(); }},
        {lunarFestivalList(), 13,
         [](int m, int dd) { return m >= 1 && m <= 12 && (dd >= 1 || m == 1) && dd <= 30; }},
        {weekFestivalList(), 12,
         [](int m, int nd) { return m >= 1 && m <= 12 && nd / 10 >= 1 && nd / 10 <= 5 && nd % 10 <= 6; }},
    };
    for (const List &list : lists) {
        QCOMPARE(list.lines.size(), list.size);
        QSet<QString> keys;
        for (const QString &line : list.lines) {
            // Key is the text before the first '='; the rest, which may itself contain '=', must
            // be non-empty.
            const QString key = line.section(QLatin1Char('='), 0, 0);
            QVERIFY2(key.size() == 4 && !line.section(QLatin1Char('='), 1).isEmpty(), qPrintable(line));
            QVERIFY2(list.validKey(key.left(2).toInt(), key.right(2).toInt()), qPrintable(line));
            // Each key may occur only once within its own list.
            QVERIFY2(!keys.contains(key), qPrintable(line));
            keys.insert(key);
        }
    }
    QVERIFY(solarFestivalList().contains(QStringLiteral("0504=中国五四青年节")));
    QVERIFY(lunarFestivalList().contains(QStringLiteral("0323=妈祖生辰 (天上圣母诞辰)")));
    QVERIFY(weekFestivalList().contains(QStringLiteral("1013=国际减轻自然灾害日(减灾日)")));
}

void TestLunarCalendar::everyDayIsConsistent()
{
    // The walk starts on a new year's day so the first month counts as month 1 of its year.
    const QDate first(1901, 2, 19); // 正月初一 of lunar 1901
    const QDate last(2099, 12, 31);
    LunarDate prev = fromSolar(first);
    QCOMPARE(prev, (LunarDate{1901, 1, 1, false}));
    // Starts at 1 because the first month is already counted.
    int monthsInYear = 1;
    for (QDate date = first.addDays(1); date <= last; date = date.addDays(1)) {
        const LunarDate cur = fromSolar(date);
        const QByteArray where = date.toString(Qt::ISODate).toLatin1();
        QVERIFY2(cur.isValid(), where);
        QVERIFY2(toSolar(cur) == date, where);
        // Inside a month the day grows by one and year, month and leap flag stay as they were.
        if (cur.day != 1) {
            QVERIFY2(cur.day == prev.day + 1, where);
            QVERIFY2(cur.year == prev.year && cur.month == prev.month && cur.leap == prev.leap, where);
            prev = cur;
            continue;
        }
        // a new month
        QVERIFY2(prev.day == 29 || prev.day == 30, where);
        QCOMPARE(monthLength(prev.year, prev.month, prev.leap), prev.day);
        // The day before a regular first month must be 除夕; leap months and other months are
        // exempt.
        QVERIFY2(lunarFestival(date.addDays(-1)) == QStringLiteral("除夕") || cur.month != 1
                     || cur.leap,
                 where);
        if (cur.leap) {
            // A leap month follows the regular month with the same number, and leapMonth reports
            // it for that year.
            QVERIFY2(cur.month == prev.month && !prev.leap, where);
            QCOMPARE(leapMonth(cur.year), cur.month);
        } else {
            // Otherwise the month number moves on by one, wrapping from 12 to 1: 12 % 12 + 1 = 1.
            QVERIFY2(cur.month == prev.month % 12 + 1, where);
        }
        if (cur.month == 1 && !cur.leap) {
            QVERIFY2(cur.year == prev.year + 1, where);
            // A year ends with 13 months when it has a leap month and 12 otherwise.
            QVERIFY2(monthsInYear == (leapMonth(prev.year) ? 13 : 12), where);
            monthsInYear = 1;
        } else {
            QVERIFY2(cur.year == prev.year, where);
            ++monthsInYear;
        }
        prev = cur;
    }
}

// Every month start 1901-2099 from an independent source: the published
// month table. Where the two differ the new moon falls within minutes of
// midnight and almanacs differ themselves:
// - 1906-04-24: the Qing almanac of 1906 has 四月初一 on the 24th; reckoned in
//   Beijing local time, as the almanacs before 1929 were, the new moon falls
//   at 23:52 on the 23rd.
// - 2057-09-29: the new moon comes seconds before midnight on the 28th, which
//   the Purple Mountain almanac takes as 九月初一; the table has the 29th.
void TestLunarCalendar::agreesWithMonthTable()
{
    const QSet<QDate> contested = {d("1906-04-24"), d("2057-09-29")};
    QSet<QDate> differing;
    // Lunar year 1900 begins here; each month's start is found by adding the lengths of all
    // earlier months.
    QDate start(1900, 1, 31);
    for (int year = 1900; year <= 2100; ++year) {
        // The loop runs over lunar years 1900 to 2100, indexes 0 to 200 into the table.
        const quint32 info = MonthTable[year - 1900];
        // The low four bits give the leap month; 0 means none, and because month is never 0 no
        // leap pass runs.
        const int leap = info & 0xf;
        for (int month = 1; month <= 12; ++month) {
            // The leap month is placed right after the regular month with the same number.
            for (bool isLeap : {false, true}) {
                if (isLeap && month != leap)
                    continue;
                // For regular month m the mask is 0x10000 >> m: month 1 tests 0x8000 and month 12
                // tests 0x10. The leap month tests 0x10000.
                const bool longMonth = isLeap ? (info & 0x10000) : (info & (0x10000 >> month));
                // Only starts in solar 1901 to 2099 are checked; the walk still passes through
                // 1900 and 2100 to keep the dates right.
                if (start.year() >= 1901 && start.year() <= 2099) {
                    const LunarDate got = fromSolar(start);
                    if (!(got == LunarDate{year, month, 1, isLeap}))
                        differing.insert(start);
                }
                start = start.addDays(longMonth ? 30 : 29);
            }
        }
    }
    // Comparing whole sets makes both a new difference and a vanished contested one fail.
    QCOMPARE(differing, contested);
}

// The tests need no widgets, so a GUI-less application runs them.
QTEST_GUILESS_MAIN(TestLunarCalendar)
#include "tst_lunarcalendar.moc"
