#pragma once
// The program's date: the system's, unless a test fixed it.
#include <QDate>

namespace Clock {
QDate today();
// Fixes today() to date; an invalid date gives the system's again (tests).
void setToday(const QDate &date);
}
