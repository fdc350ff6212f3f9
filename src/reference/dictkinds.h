#pragma once
// The nine lookup dictionaries described by a fixed table, and their values.
#include <QList>
#include <QString>
#include <QStringList>

// One dictionary: its table and columns, its texts and screen names.
struct DictionaryKind {
    QString table;         // nation_set, ...
    QString nameColumn;    // nation, ...
    QString countAlias;    // mz_sum, ...
    QString recordColumn;  // column of baseinfo holding the value; empty: none
    QString word;          // 民族类型, ... (every caption and message uses it)
    QString rightsColumn;  // operator flag column of the menu command
    QString listClass;     // TfrmMZSet, ...
    QString entryClass;    // Tfrmmzset_add, ...
    QString inputName;     // objectName of the entry screen's text box
    QString menuText;      // 民族类型设置(&N), ...
    QString exportName;    // name used for export files and templates
};

namespace Dictionaries {
// The nine dictionaries in menu order.
const QList<DictionaryKind> &kinds();
// The kind of a table (case-insensitive); nullptr when the table is no dictionary.
const DictionaryKind *kind(const QString &table);
}

// The values of a dictionary in id order, for the choice boxes of other
// screens ("select * from worktype_set order by id"). Empty for an unknown
// table; throws DbError when the query fails.
QStringList DictionaryValues(const QString &table);
