/*
 * Maps a dictionary table to its kind, to its named list and entry screen classes, and to its
 * export path. OpenDictionary and RunDictionaryCommand both resolve the table through
 * Dictionaries::kind and show the list screen modally. createList and createEntry pick the class
 * by the kind's table and set its class name as objectName. One process-wide exporter function,
 * set through SetDictionaryExporter, serves the export of every list screen; while it is empty,
 * the shared export service does the work.
 */
#include "reference/dictionaries.h"
#include "output/exportservice.h"
#include "data/rights.h"
#include "data/hcdata.h"
#include "reference/dictset.h"
#include <memory>

namespace {
// A function-local static, so it exists before first use; a default-constructed std::function is
// empty and tests false.
DictionaryExportFn &exporter()
{
    static DictionaryExportFn fn;
    return fn;
}
}

void OpenDictionary(const QString &table, QWidget *parent)
{
    const DictionaryKind *k = Dictionaries::kind(table);
    if (!k)
        return;
    // The unique_ptr deletes the dialog once the modal exec returns, whatever the result.
    std::unique_ptr<TDictListForm> f(Dictionaries::createList(*k, parent));
    f->exec();
}

void RunDictionaryCommand(const QString &table, QWidget *parent)
{
    const DictionaryKind *k = Dictionaries::kind(table);
    // The kind is checked first, so an unknown table never reaches the rights query.
    if (k && Rights::check(k->rightsColumn, parent))
        OpenDictionary(table, parent);
}

void SetDictionaryExporter(DictionaryExportFn fn) { exporter() = std::move(fn); }

bool Dictionaries::runExport(QWidget *parent, const QString &title, const QStringList &values, int widthPx)
{
    // With no exporter set, the export service writes the list and its result is returned; a set
    // exporter returns nothing, so true is reported.
    if (!exporter())
        return ExportService::exportValues(parent, title, values, widthPx);
    exporter()(parent, title, values, widthPx);
    return true;
}

TDictListForm *Dictionaries::createList(const DictionaryKind &k, QWidget *parent)
{
    TDictListForm *f = nullptr;
    const QString &t = k.table;
    // Any table not named here, worktype_set included, gets TfrmGZSet.
    if (t == QLatin1String("nation_set"))
        f = new TfrmMZSet(parent);
    else if (t == QLatin1String("marriage_set"))
        f = new TfrmHYZKSet(parent);
    else if (t == QLatin1String("polity_set"))
        f = new TfrmZZMMSet(parent);
    else if (t == QLatin1String("literacy_set"))
        f = new TfrmWHCDSet(parent);
    else if (t == QLatin1String("specialty_set"))
        f = new TfrmSXZYSet(parent);
    else if (t == QLatin1String("ligang_set"))
        f = new TfrmLGYYSet(parent);
    else if (t == QLatin1String("technical_set"))
        f = new TfrmZCSet(parent);
    else if (t == QLatin1String("business_set"))
        f = new TfrmZWSet(parent);
    else
        f = new TfrmGZSet(parent);
    // For example, nation_set gives a list screen whose objectName is "TfrmMZSet".
    f->setObjectName(k.listClass);
    return f;
}

TDictEntryForm *Dictionaries::createEntry(const DictionaryKind &k, TDictListForm *list, int row, QWidget *parent)
{
    TDictEntryForm *f = nullptr;
    const QString &t = k.table;
    if (t == QLatin1String("nation_set"))
        f = new Tfrmmzset_add(list, row, parent);
    else if (t == QLatin1String("marriage_set"))
        f = new Tfrmhyzkset_add(list, row, parent);
    else if (t == QLatin1String("polity_set"))
        f = new Tfrmzzmmset_add(list, row, parent);
    else if (t == QLatin1String("literacy_set"))
        f = new Tfrmwhcdset_add(list, row, parent);
    else if (t == QLatin1String("specialty_set"))
        f = new Tfrmsxzyset_add(list, row, parent);
    else if (t == QLatin1String("ligang_set"))
        f = new Tfrmlgyyset_add(list, row, parent);
    else if (t == QLatin1String("technical_set"))
        f = new Tfrmzcset_add(list, row, parent);
    else if (t == QLatin1String("business_set"))
        f = new Tfrmzwset_add(list, row, parent);
    else
        f = new Tfrmgzset_add(list, row, parent);
    f->setObjectName(k.entryClass);
    return f;
}
