#pragma once
// The nine lookup dictionaries (ethnic groups, marital states, ...): one list
// screen and one entry screen, described per dictionary by a fixed table.
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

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

// Opens the list screen of a dictionary modally (the caller has checked the
// rights column of the kind). Unknown tables do nothing.
void OpenDictionary(const QString &table, QWidget *parent);
// The menu command: the rights query on the kind's rights column, then the list screen.
void RunDictionaryCommand(const QString &table, QWidget *parent);

// The export of a dictionary list: (parent, column title, values in the
// order shown, column width in pixels). Set by the main program to the shared
// export service; while unset, the screen writes nothing and says so.
using DictionaryExportFn = std::function<void(QWidget *parent, const QString &title,
                                              const QStringList &values, int widthPx)>;
void SetDictionaryExporter(DictionaryExportFn fn);
