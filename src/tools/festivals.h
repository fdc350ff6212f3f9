#pragma once

// Festival lists of the perpetual calendar and the festival of a day.
//
// Three lists of "key=text" lines; a text may name several festivals
// separated by blanks:
// - solar:  MMDD of the Gregorian date;
// - lunar:  MMDD of the lunar date (ordinary months only); "0100" is New
//           Year's Eve, the last day of the lunar year (29th or 30th);
// - week:   MMnd: month MM, the n-th weekday d of that month (n = 5: the last
//           one), d = 0 Sunday … 6 Saturday.

#include <QDate>
#include <QString>
#include <QStringList>

namespace Lunar {

QStringList solarFestivalList();
QStringList lunarFestivalList();
QStringList weekFestivalList();

// The text of the day in one list, empty when the day has none there.
QString solarFestival(QDate date);
QString lunarFestival(QDate date);
QString weekFestival(QDate date);

// All festival texts of the day, lunar list first, then solar, then week,
// joined by a blank; empty when there is none.
QString feast(QDate date);

} // namespace Lunar
