/*
 * today() returns the fixed date while it is valid, and the system date otherwise.
 */
#include "data/clock.h"

namespace {
QDate g_fixed;
}

QDate Clock::today() { return g_fixed.isValid() ? g_fixed : QDate::currentDate(); }

void Clock::setToday(const QDate &date) { g_fixed = date; }
