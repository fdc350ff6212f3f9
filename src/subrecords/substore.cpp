#include "subrecords/substore.h"
#include "data/hcdata.h"
#include "records/recordrules.h"
#include <optional>

int SubStore::add(const NewRow &row, const Work &work)
{
    int id = -1;
    // A conflicting commit (another workstation, another node) runs the
    // whole save again: its checks then see the other's work.
    RetryOnConflict([&] {
        id = -1;
        std::optional<DbTransaction> tx;
        if (row.transaction)
            tx.emplace();
        if (work.before && !work.before())
            return;
        QStringList names = row.columns, marks;
        QVariantList binds = row.values;
        for (int i = 0; i < names.size(); ++i)
            marks << QStringLiteral("?");
        if (row.linked) {
            // The number and the link to the active record that holds it.
            names = QStringList{QStringLiteral("BID"), QStringLiteral("pid")} + names;
            marks = QStringList{QStringLiteral("?"), RecordRules::activePerson()} + marks;
            binds = QVariantList{row.bid, row.bid} + binds;
        }
        DM->exec(QStringLiteral("insert into %1 (%2) values (%3)")
                     .arg(row.table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                 binds);
        const int newId = DM->scalar(QStringLiteral("select last_insert_id()")).toInt();
        if (work.after)
            work.after(newId);
        if (tx)
            tx->commit();
        id = newId;
    });
    return id;
}
