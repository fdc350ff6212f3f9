#pragma once
#include <QDate>
#include <QList>
#include <QString>

// The counts and texts of the reminders shown when the program starts.
namespace Reminders {
// Contracts ending (EndDate, End1..End5) from today to today+days. Throws DbError.
QList<int> contractCounts(const QDate &today, int days);
QString contractMessage(const QList<int> &counts);
// Certificate re-examinations (Z_Fu1..Z_Fu4). Throws DbError.
QList<int> certificateCounts(const QDate &today, int days);
QString certificateMessage(const QList<int> &counts);
// Open leaves whose return date falls in the window (the leave list's reminder). Throws DbError.
int leaveCount(const QDate &today, int days);
QString leaveMessage(int count);
}
