/*
 * Reads and writes the two baseset tables: the shared row through DM and the workstation row
 * through a TempDb opened for each call. Every query takes the row with the lowest id, so a table
 * with several rows behaves as if only that one existed. Shared writers create the row on demand
 * inside the same transaction as their update, while the workstation writers insert a row when the
 * table is empty. Columns are looked up by name without regard to case, and a missing column reads
 * as null, giving 0, false or an empty text.
 */
#include "reference/settings.h"
#include "data/hcdata.h"
#include <QSqlRecord>

namespace {
// Null when the table is empty, which is how ensureSharedRow decides to insert.
QVariant firstSharedId()
{
    QSqlQuery q = DM->run(QStringLiteral("select id from baseset order by id limit 1"));
    return q.next() ? q.value(0) : QVariant();
}

// Creates the shared row when the table has none; returns its id.
QVariant ensureSharedRow()
{
    QVariant id = firstSharedId();
    if (id.isNull()) {
        // A new shared row gets only left_width 200, and every other column takes the table's
        // default; its id is then read back by the same lowest-id query.
        DM->exec(QStringLiteral("insert into baseset (left_width) values (200)"));
        id = firstSharedId();
    }
    return id;
}

QVariant field(const QSqlQuery &q, const char *name)
{
    const QSqlRecord r = q.record();
    // No matching name returns a null QVariant, which the callers turn into 0, false or an empty
    // text.
    for (int i = 0; i < r.count(); ++i)
        if (r.fieldName(i).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return q.value(i);
    return {};
}
}

Settings::Shared Settings::readShared()
{
    Shared s;
    QSqlQuery q = DM->run(QStringLiteral("select * from baseset order by id limit 1"));
    // An empty table returns the defaults with exists false.
    if (!q.next())
        return s;
    s.exists = true;
    s.left_width = field(q, "left_width").toInt();
    s.IsBirth = field(q, "IsBirth").toInt() != 0;
    s.AlerDays = field(q, "AlerDays").toInt();
    s.ishetong = field(q, "ishetong").toInt() != 0;
    s.alerhetong = field(q, "alerhetong").toInt();
    s.iszhen = field(q, "iszhen").toInt() != 0;
    s.alerzhen = field(q, "alerzhen").toInt();
    s.isjia = field(q, "isjia").toInt() != 0;
    s.alerjia = field(q, "alerjia").toInt();
    s.isadd = field(q, "isadd").toInt() != 0;
    s.id_length = field(q, "id_length").toInt();
    s.fr = field(q, "fr").toString();
    s.yx = field(q, "yx").toString();
    s.dh = field(q, "dh").toString();
    s.cz = field(q, "cz").toString();
    s.dz = field(q, "dz").toString();
    s.jj = field(q, "jj").toString();
    return s;
}

RowEdit Settings::sharedRow(const QVariantMap &shown)
{
    RowEdit row(QStringLiteral("baseset"));
    const QStringList cols = shown.keys();
    // Column 0 is id and the shown columns follow in the order of shown.keys(), which is why
    // stored takes value i + 1.
    QSqlQuery q = DM->run(QStringLiteral("select id,%1 from baseset order by id limit 1").arg(cols.join(QLatin1Char(','))));
    // With no row yet, the RowEdit comes back unset, and saveShared then takes its full-write
    // path.
    if (!q.next())
        return row;
    QVariantMap stored;
    for (int i = 0; i < cols.size(); ++i)
        stored.insert(cols[i], q.value(i + 1));
    row.setOriginal(q.value(0), stored, shown);
    return row;
}

RowEdit::Outcome Settings::saveShared(RowEdit &row, const RowEdit::Screen &screen)
{
    if (row.isSet()) {
        const RowEdit::Outcome r = row.save(screen);
        // Missing means the row went away after it was read, so the code falls through to recreate
        // it and write every column.
        if (r != RowEdit::Outcome::Missing)
            return r;
    }
    const QVariantMap v = screen.collect();
    // ensureSharedRow runs inside the transaction, so a created row and its update commit
    // together.
    RetryOnConflict([&] {
        DbTransaction tx;
        const QVariant id = ensureSharedRow();
        QStringList sets;
        QVariantList binds;
        for (auto it = v.begin(); it != v.end(); ++it) {
            sets << it.key() + QStringLiteral("=?");
            binds << it.value();
        }
        binds << id;
        DM->exec(QStringLiteral("update baseset set %1 where id=?").arg(sets.join(QLatin1Char(','))), binds);
        tx.commit();
        // Both the original and the shown values become the written values, so a further save
        // through this row compares against what is now stored.
        row.setOriginal(id, v, v);
    });
    return RowEdit::Outcome::Saved;
}

QVariant Settings::sharedRowId() { return ensureSharedRow(); }

void Settings::saveLeftWidth(int width)
{
    DbTransaction tx;
    const QVariant id = ensureSharedRow();
    DM->exec(QStringLiteral("update baseset set left_width=? where id=?"), {width, id});
    tx.commit();
}

void Settings::saveBirthday(bool isBirth, int days)
{
    DbTransaction tx;
    const QVariant id = ensureSharedRow();
    DM->exec(QStringLiteral("update baseset set IsBirth=?, AlerDays=? where id=?"), {int(isBirth), days, id});
    tx.commit();
}

Settings::Local Settings::readLocal()
{
    Local l;
    TempDb t;
    QSqlQuery q = t.run(QStringLiteral("select * from baseset order by id limit 1"));
    if (!q.next())
        return l;
    l.exists = true;
    l.Title = field(q, "Title").toString();
    l.picpath = field(q, "picpath").toString();
    l.IsExit = field(q, "IsExit").toInt() != 0;
    l.BackPath = field(q, "BackPath").toString();
    l.back1 = field(q, "back1").toInt();
    l.back2 = field(q, "back2").toInt();
    return l;
}

void Settings::writeLocal(const Local &l)
{
    TempDb t;
    QSqlQuery q = t.run(QStringLiteral("select id from baseset order by id limit 1"));
    if (q.next()) {
        const QVariant id = q.value(0);
        q.finish();
        t.run(QStringLiteral("update baseset set Title=?, picpath=?, IsExit=?, BackPath=?, back1=?, back2=? where id=?"),
              {l.Title, l.picpath, int(l.IsExit), l.BackPath, l.back1, l.back2, id});
    } else {
        // An empty workstation table gets a row holding every field of l.
        t.run(QStringLiteral("insert into baseset (Title, picpath, IsExit, BackPath, back1, back2) values (?,?,?,?,?,?)"),
              {l.Title, l.picpath, int(l.IsExit), l.BackPath, l.back1, l.back2});
    }
}

QString Settings::shippedCompanyName() { return QStringLiteral("衡川科技有限公司"); }

QString Settings::companyName()
{
    TempDb t;
    QSqlQuery q = t.run(QStringLiteral("select Title from baseset order by id limit 1"));
    // No row gives an empty text, the same as an unset name.
    return q.next() ? q.value(0).toString().trimmed() : QString();
}

void Settings::saveCompanyName(const QString &name)
{
    TempDb t;
    QSqlQuery q = t.run(QStringLiteral("select id from baseset order by id limit 1"));
    if (q.next()) {
        const QVariant id = q.value(0);
        q.finish();
        t.run(QStringLiteral("update baseset set Title=? where id=?"), {name, id});
    } else {
        q.finish();
        // The other columns take their defaults.
        t.run(QStringLiteral("insert into baseset (Title) values (?)"), {name});
    }
}

void Settings::forgetShippedCompanyName()
{
    // The file's user_version: 0 for files made before, 1 from then on.
    TempDb t;
    QSqlQuery v = t.run(QStringLiteral("pragma user_version"));
    // Skipped once the mark is 1 or more, so a name saved after the first run stays even when it
    // equals the shipped one.
    if (v.next() && v.value(0).toInt() >= 1)
        return;
    v.finish();
    // Only a Title equal to shippedCompanyName() after trimming is cleared; a Title that merely
    // contains it is kept.
    t.run(QStringLiteral("update baseset set Title=null where trim(Title)=?"), {shippedCompanyName()});
    t.run(QStringLiteral("pragma user_version=1"));
}
