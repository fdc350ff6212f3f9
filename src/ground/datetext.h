#pragma once
// Dates as clerks type them ("1990-07-21", "1990/7/21", "19900721",
// "1990年7月21日"), read apart from any box.
#include <QDate>
#include <QString>

namespace DateText {
// Full-width digits and marks typed through an input method count as plain ones.
QString plain(const QString &text);
// The date of a whole typed text; invalid when it is none.
QDate parse(const QString &text);
}
