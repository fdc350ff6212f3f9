#pragma once
// A selection of the personnel list: conditions on baseinfo with their bound
// values, over the active records, in the order of their key. Which columns
// a statement reads is its reader's choice, given to sql().
#include <QDate>
#include <QStringList>
#include <QVariantList>

class PersonQuery {
public:
    // Every active record.
    PersonQuery() = default;

    // The column (a baseinfo column named by the code) equal to value.
    PersonQuery &equals(const QString &column, const QVariant &value);
    // The column's text contains text, character for character (%, _ and
    // the backslash match themselves).
    PersonQuery &contains(const QString &column, const QString &text);
    // The column within [from, to].
    PersonQuery &between(const QString &column, const QDate &from, const QDate &to);

    // No condition: the whole active list.
    bool isAll() const { return m_clauses.isEmpty(); }
    // The statement reading the given columns ("select `a`,`b` from baseinfo
    // where … and sflz=0 order by id"); every column when none are given.
    QString sql(const QStringList &columns = {}) const;
    const QVariantList &binds() const { return m_binds; }
    bool operator==(const PersonQuery &) const = default;

    // Column names quoted for a statement, joined by ",".
    static QString columnList(const QStringList &columns);

private:
    QStringList m_clauses;
    QVariantList m_binds;
};
