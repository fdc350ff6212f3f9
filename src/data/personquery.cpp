/*
 * Builds a select over baseinfo from chained filters: each call adds one clause with ?
 * placeholders and its bind values in call order, and sql() joins the clauses with "and" ahead of
 * a fixed sflz=0 test, ordered by id.
 */
#include "data/personquery.h"
#include "data/likepattern.h"

namespace {
// Backticks inside a name are doubled, so a`b becomes `a``b`.
QString quoted(const QString &column)
{
    QString q = column;
    q.replace(QLatin1Char('`'), QStringLiteral("``"));
    return QLatin1Char('`') + q + QLatin1Char('`');
}
}

PersonQuery &PersonQuery::equals(const QString &column, const QVariant &value)
{
    m_clauses << quoted(column) + QStringLiteral("=?");
    m_binds << value;
    return *this;
}

PersonQuery &PersonQuery::contains(const QString &column, const QString &text)
{
    m_clauses << quoted(column) + QStringLiteral(" like ?");
    m_binds << LikePattern::contains(text);
    return *this;
}

PersonQuery &PersonQuery::between(const QString &column, const QDate &from, const QDate &to)
{
    m_clauses << QStringLiteral("(") + quoted(column) + QStringLiteral(" between ? and ?)");
    // The bind order matches the placeholders: from, then to.
    m_binds << from << to;
    return *this;
}

QString PersonQuery::columnList(const QStringList &columns)
{
    QStringList q;
    q.reserve(columns.size());
    for (const QString &c : columns)
        q << quoted(c);
    return q.join(QLatin1Char(','));
}

QString PersonQuery::sql(const QStringList &columns) const
{
    QString s = QStringLiteral("select ") + (columns.isEmpty() ? QStringLiteral("*") : columnList(columns))
                + QStringLiteral(" from baseinfo where ");
    for (const QString &c : m_clauses)
        s += c + QStringLiteral(" and ");
    // Each clause ends in " and ", so sflz=0 closes the where; with no clauses it is the only
    // condition.
    return s + QStringLiteral("sflz=0 order by id");
}
