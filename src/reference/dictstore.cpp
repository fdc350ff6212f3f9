/*
 * Database work and message texts of the lookup dictionaries, apart from the screens. checkName
 * and exists guard a name before add inserts it. rename goes through RowEdit with a before-write
 * hook that refuses duplicates and carries the change into baseinfo; remove deletes by id.
 * DictTexts builds every caption and message from the kind's word.
 */
#include "reference/dictstore.h"
#include "data/hcdata.h"

// *name is set to the trimmed text in every case, also when Empty or Quote is returned; the quote
// check runs only after the empty check.
DictStore::NameCheck DictStore::checkName(const QString &text, QString *name)
{
    *name = text.trimmed();
    if (name->isEmpty())
        return NameCheck::Empty;
    if (name->contains(QLatin1Char('\'')))
        return NameCheck::Quote;
    return NameCheck::Ok;
}

bool DictStore::exists(const DictionaryKind &k, const QString &name, int exceptId)
{
    // For nation_set this gives "select count(*) as mz_sum from nation_set where nation=?"; the
    // name is bound, not spliced into the text.
    QString sql = QStringLiteral("select count(*) as %1 from %2 where %3=?").arg(k.countAlias, k.table, k.nameColumn);
    QVariantList binds{name};
    // An exceptId below 0 (the default -1) leaves no row out; rename passes its own id, so a
    // change of letter case alone is not counted as a duplicate.
    if (exceptId >= 0) {
        sql += QStringLiteral(" and id<>?");
        binds << exceptId;
    }
    return DM->scalar(sql, binds).toInt() > 0;
}

int DictStore::add(const DictionaryKind &k, const QString &name)
{
    QSqlQuery q = DM->run(QStringLiteral("insert into %1 (%2) values (?)").arg(k.table, k.nameColumn), {name});
    const QVariant id = q.lastInsertId();
    // When the driver reports no insert id, the id is looked up by the name just inserted.
    if (id.isValid())
        return id.toInt();
    return DM->scalar(QStringLiteral("select id from %1 where %2=?").arg(k.table, k.nameColumn), {name}).toInt();
}

DictStore::RenameResult DictStore::rename(const DictionaryKind &k, int id, const QString &oldValue,
                                          const RowEdit::Screen &screen, QString *saved)
{
    RowEdit row(k.table);
    row.setOriginal(id, {{k.nameColumn, oldValue}}, {{k.nameColumn, oldValue}});
    bool duplicate = false;
    RowEdit::Work work;
    // Runs inside the save with the values to be written and the values stored now; returning
    // false refuses the write.
    work.before = [&](RowEdit::Write &w) {
        // Without the name column among the values there is nothing to check or carry over.
        if (!w.values.contains(k.nameColumn))
            return true;
        const QString name = w.values.value(k.nameColumn).toString();
        // The row itself is no duplicate (a change of letter case only).
        if (exists(k, name, id)) {
            duplicate = true;
            return false;
        }
        // The records follow from the name stored now.
        const QString from = w.stored.value(k.nameColumn).toString();
        // Records change only when the kind has a record column and the name really differs. For
        // example, renaming stored "A" to "B" turns every baseinfo value "A" in that column into
        // "B"; ligang_set has no record column.
        if (!k.recordColumn.isEmpty() && name != from)
            DM->exec(QStringLiteral("update baseinfo set %1=? where %1=?").arg(k.recordColumn), {name, from});
        return true;
    };
    const RowEdit::Outcome r = row.save(screen, work);
    // Refused counts as Duplicate only when the hook set the flag.
    if (r == RowEdit::Outcome::Refused && duplicate)
        return RenameResult::Duplicate;
    if (r == RowEdit::Outcome::Cancelled)
        return RenameResult::Cancelled;
    // Every other outcome counts as Done, and *saved takes the name RowEdit now shows.
    if (saved)
        *saved = row.shown().value(k.nameColumn).toString();
    return RenameResult::Done;
}

DictStore::RenameResult DictStore::rename(const DictionaryKind &k, int id, const QString &oldValue,
                                          const QString &newName)
{
    RowEdit::Screen screen;
    // The captured references are used only during the call below.
    screen.collect = [&] { return QVariantMap{{k.nameColumn, newName}}; };
    return rename(k, id, oldValue, screen);
}

void DictStore::remove(const DictionaryKind &k, int id)
{
    // Only the dictionary row is deleted; baseinfo values keep their text.
    DM->exec(QStringLiteral("delete from %1 where id=?").arg(k.table), {id});
}

QString DictTexts::listCaption(const DictionaryKind &k) { return k.word + QStringLiteral("设置"); }
QString DictTexts::columnTitle(const DictionaryKind &k) { return k.word + QStringLiteral("名称"); }
QString DictTexts::addCaption(const DictionaryKind &k) { return QStringLiteral("新增") + k.word; }
QString DictTexts::renameCaption(const DictionaryKind &k) { return QStringLiteral("修改") + k.word; }
QString DictTexts::label(const DictionaryKind &k) { return k.word + QStringLiteral("："); }
QString DictTexts::empty(const DictionaryKind &k) { return QStringLiteral("请填写%1名称！").arg(k.word); }
QString DictTexts::quote(const DictionaryKind &k) { return QStringLiteral("%1名称中不能出现引号！").arg(k.word); }
QString DictTexts::addDuplicate(const DictionaryKind &k, const QString &name)
{
    return QStringLiteral("您添加的%1名称〖%2〗已经存在，请核对！").arg(k.word, name);
}
QString DictTexts::renameDuplicate(const DictionaryKind &k) { return QStringLiteral("所修改的%1名称重复！").arg(k.word); }
QString DictTexts::nothingToModify(const DictionaryKind &k)
{
    return QStringLiteral("表格内没有要修改的%1数据！").arg(k.word);
}
QString DictTexts::nothingToDelete(const DictionaryKind &k)
{
    return QStringLiteral("表格内没有要删除的%1数据！").arg(k.word);
}
QString DictTexts::nothingToExport(const DictionaryKind &k)
{
    return QStringLiteral("表格内没有要导出的%1数据！").arg(k.word);
}
QString DictTexts::askDelete(const DictionaryKind &k, const QString &value)
{
    return QStringLiteral("确实要删除%1〖%2〗吗？").arg(k.word, value);
}
// For example, 5 rows give "共5条记录".
QString DictTexts::footer(int rows) { return QStringLiteral("共%1条记录").arg(rows); }
