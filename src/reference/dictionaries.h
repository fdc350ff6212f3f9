#pragma once
// The nine lookup dictionaries (ethnic groups, marital states, ...): one list
// screen and one entry screen, described per dictionary by a fixed table.
#include "reference/dictkinds.h"
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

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
