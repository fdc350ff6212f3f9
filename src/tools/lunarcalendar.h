#pragma once

// Chinese lunisolar calendar for the perpetual calendar and the status bar.
//
// New moons and solar terms are computed astronomically (Meeus,
// "Astronomical Algorithms": truncated VSOP87 sun, ch. 49 lunar phases,
// Delta T) and placed on days in China Standard Time (UTC+8; before 1929 in
// Beijing local time, as the almanacs of those years were); months follow
// the modern rules: the month holding the winter solstice is month 11, and
// in a solstice year of 13 months the first month without a major term is
// the leap month. Results are cached per year, so repeated look-ups are cheap.
// All functions are thread-safe.

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>

namespace Lunar {

// Gregorian years covered by every function below.
constexpr int FirstYear = 1900;
constexpr int LastYear = 2100;

struct LunarDate
{
    int year = 0;   // lunar year: the Gregorian year in which its month 1 begins
    int month = 0;  // 1..12
    int day = 0;    // 1..30
    bool leap = false;

    bool isValid() const { return year != 0; }
    friend bool operator==(const LunarDate &, const LunarDate &) = default;
};

enum class MonthStyle {
    Traditional, // 正月 … 十月 冬月 腊月
    Numeric      // 正月 … 十月 十一月 十二月
};

bool isSupported(QDate date);

// Invalid LunarDate for an unsupported date.
LunarDate fromSolar(QDate date);
// Invalid QDate when the lunar day does not exist (no such leap month, day 30
// of a short month, out of range).
QDate toSolar(const LunarDate &lunar);
QDate toSolar(int year, int month, int day, bool leap = false);

// Length (29 or 30) of a month of a lunar year; 0 if it does not exist.
int monthLength(int year, int month, bool leap = false);
// The leap month of a lunar year, 0 when it has none.
int leapMonth(int year);

// Texts: "冬月", "闰四月", "十一月"; "初一" … "初十", "十一" … "二十", "廿一" … "三十".
QString monthName(int month, bool leap = false, MonthStyle style = MonthStyle::Traditional);
QString dayName(int day);
// Month and day, e.g. "冬月初五" or "十一月初五"; empty for an unsupported date.
QString lunarDateToStr(QDate date, MonthStyle style = MonthStyle::Traditional);
QString lunarDateToStr(const LunarDate &lunar, MonthStyle style = MonthStyle::Traditional);

// Sexagenary name ("甲子") and zodiac animal ("鼠") of a lunar year.
QString ganzhiYear(int lunarYear);
QString zodiac(int lunarYear);

// The 24 solar terms of a Gregorian year in date order (小寒 … 冬至);
// empty for an unsupported year.
QList<QPair<QDate, QString>> solarTerms(int year);
// The name of the solar term that falls on the date, or empty.
QString solarTerm(QDate date);

} // namespace Lunar
