#pragma once
// Seniority (gl, bdwgl): whole calendar years from a start date.
#include <QDate>

namespace Seniority {
// Calendar years only; an empty start date gives -1 (keep what is stored).
inline int years(const QDate &start, const QDate &today)
{
    if (!start.isValid())
        return -1;
    return today.year() - start.year();
}
}
