/*
 * Saves one screen row with optimistic checking. save() collects the controls, then attempt()
 * first tries one update whose where clause compares each changed column with the value read when
 * the row was shown. Only when that update matches nothing does it read the changed columns with
 * the row locked and sort them into writable, already equal and conflicting. Conflicts go to the
 * screen's question outside the transaction; the answer adjusts m_stored and m_shown, and the loop
 * collects again. m_stored and m_shown are the state every attempt compares against.
 */
#include "data/rowedit.h"
#include "data/hcdata.h"
#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QSqlQuery>
#include <optional>

RowEdit::RowEdit(const QString &table, const QString &keyColumn) : m_table(table), m_keyColumn(keyColumn) {}

void RowEdit::setOriginal(const QVariant &key, const QVariantMap &stored, const QVariantMap &shown)
{
    m_key = key;
    m_stored = stored;
    m_shown = shown;
    m_set = true;
}

// A column missing from m_shown counts as changed, so a column the screen collects but setOriginal
// never received is always written.
QStringList RowEdit::changedColumns(const QVariantMap &mine) const
{
    QStringList out;
    for (auto it = mine.begin(); it != mine.end(); ++it)
        if (!m_shown.contains(it.key()) || !same(it.value(), m_shown.value(it.key())))
            out << it.key();
    return out;
}

namespace {
// The screen's hourglass while alive, also when an exception leaves the scope.
class Busy {
public:
    // Holds the callback by reference, so the Screen given to save() must outlive it, as the block
    // in save() ensures.
    explicit Busy(const std::function<void(bool)> &f) : m_f(f)
    {
        if (m_f)
            m_f(true);
    }
    ~Busy()
    {
        if (m_f)
            m_f(false);
    }
    Busy(const Busy &) = delete;
    Busy &operator=(const Busy &) = delete;

private:
    const std::function<void(bool)> &m_f;
};

bool isNone(const QVariant &v) { return !v.isValid() || v.isNull(); }

bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Bool:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isTime(const QVariant &v) { return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime; }

// Text is tried as an ISO date-time, then as yyyy-MM-dd HH:mm:ss, then as an ISO date at midnight;
// text none of these read gives an invalid value.
QDateTime asDateTime(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    if (v.typeId() == QMetaType::QDate)
        return QDateTime(v.toDate(), QTime(0, 0));
    const QString t = v.toString().trimmed();
    QDateTime d = QDateTime::fromString(t, Qt::ISODate);
    if (!d.isValid())
        d = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!d.isValid())
        d = QDateTime(QDate::fromString(t, Qt::ISODate), QTime(0, 0));
    return d;
}

// A large value is compared by its digest in the update's check.
bool isBytes(const QVariant &v) { return v.typeId() == QMetaType::QByteArray; }
// A null value stays a null string bind, so the check md5(col)<=>? still holds when the stored
// blob was null, since md5 of null is null.
QVariant digest(const QVariant &v)
{
    if (isNone(v))
        return QVariant(QMetaType::fromType<QString>());
    return QString::fromLatin1(QCryptographicHash::hash(v.toByteArray(), QCryptographicHash::Md5).toHex());
}

// For cols [a, b] this gives "a=?,b=?"; the bind order is built from the same list, so the two
// must stay in step.
QString setList(const QStringList &cols)
{
    QStringList sets;
    for (const QString &c : cols)
        sets << c + QStringLiteral("=?");
    return sets.join(QLatin1Char(','));
}
}  // namespace

// Checks run in order: null equals only null, bytes compare by content, a date on either side
// compares by moment, numbers match within a relative 1e-9, and anything else compares as text.
// Example: 100000 and 100000.00005 differ by 5e-5, under 1e-9 × 100000 = 1e-4, so they are the
// same; "3" and 3 compare as numbers, while "abc" and 3 fall back to text.
bool RowEdit::same(const QVariant &a, const QVariant &b)
{
    const bool an = isNone(a), bn = isNone(b);
    if (an || bn)
        return an == bn;
    if (isBytes(a) || isBytes(b))
        return a.toByteArray() == b.toByteArray();
    if (isTime(a) || isTime(b))
        return asDateTime(a) == asDateTime(b);
    if (isNumber(a) || isNumber(b)) {
        bool oka = false, okb = false;
        const double x = a.toDouble(&oka), y = b.toDouble(&okb);
        if (oka && okb)
            return qAbs(x - y) <= 1e-9 * qMax(1.0, qMax(qAbs(x), qAbs(y)));
    }
    return a.toString() == b.toString();
}

QString RowEdit::plainText(const QVariant &v)
{
    if (isNone(v))
        return {};
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // Byte values read as empty text in the question.
    if (isBytes(v))
        return {};
    return v.toString();
}

QString RowEdit::question(const QList<Conflict> &conflicts, const Screen &screen)
{
    QStringList lines;
    QStringList named;
    for (const Conflict &c : conflicts) {
        const QString caption = screen.caption ? screen.caption(c.column) : c.column;
        // A column with an empty caption, or one whose caption is already listed, adds no line, so
        // a control that writes several columns is named once.
        if (caption.isEmpty() || named.contains(caption))
            continue;
        named << caption;
        const auto text = [&](const QVariant &v, bool stored) {
            return screen.text ? screen.text(c.column, v, stored) : plainText(v);
        };
        lines << QStringLiteral("%1：您输入“%2”，已保存为“%3”").arg(caption, text(c.mine, false), text(c.stored, true));
    }
    return QStringLiteral("以下项目已被其他工作站修改：\n") + lines.join(QLatin1Char('\n')) +
           QStringLiteral("\n是：保留您的修改；否：采用已保存的内容");
}

RowEdit::Try RowEdit::attempt(const QVariantMap &mine, const Work &work, bool conditional, QList<Conflict> *conflicts,
                              QVariantMap *read, QVariantMap *written)
{
    const QStringList changed = changedColumns(mine);
    Write w;
    // The conditional form runs only when something changed. With nothing changed, the locked path
    // below selects the key alone, writes nothing and just runs the work.
    if (conditional && !changed.isEmpty()) {
        // The check rides in the update: it changes the row only where every
        // changed column still holds what the screen showed.
        for (const QString &c : changed) {
            w.values.insert(c, mine.value(c));
            w.stored.insert(c, m_stored.value(c));
        }
        std::optional<DbTransaction> tx;
        // Work.transaction may decline a transaction for the columns about to be written; tx then
        // stays empty and nothing below commits.
        if (!work.transaction || work.transaction(w.values))
            tx.emplace();
        if (work.before && !work.before(w))
            return Try::Refused;
        // The columns are taken after before(), so columns it added are written too, while the
        // check covers only the columns the clerk changed.
        QStringList cols = w.values.keys();
        QVariantList binds;
        for (const QString &c : cols)
            binds << w.values.value(c);
        // Binds follow the statement: the set values, then the key, then one stored value per
        // check. The <=> operator lets a null stored value match a null column.
        binds << m_key;
        QStringList checks;
        for (const QString &c : changed) {
            const QVariant was = m_stored.value(c);
            if (isBytes(was)) {
                checks << QStringLiteral("md5(%1)<=>?").arg(c);
                binds << digest(was);
            } else {
                checks << c + QStringLiteral("<=>?");
                binds << was;
            }
        }
        const int n = DM->exec(QStringLiteral("update %1 set %2 where %3=? and %4")
                                   .arg(m_table, setList(cols), m_keyColumn, checks.join(QStringLiteral(" and "))),
                               binds);
        // Zero rows means the row is gone or a checked column no longer holds its old value;
        // save() then runs the locked path, which tells these two cases apart.
        if (n == 0)
            return Try::Changed;  // rolled back with the transaction
        if (work.after)
            work.after(w);
        if (tx)
            tx->commit();
        *written = w.values;
        return Try::Saved;
    }

    // The stored values of the changed columns, the row locked until the end.
    DbTransaction tx;
    // The select lists the key first, so changed column i is read at index i + 1.
    QSqlQuery q = DM->run(QStringLiteral("select %1 from %2 where %3=? for update")
                              .arg((QStringList{m_keyColumn} + changed).join(QLatin1Char(',')), m_table, m_keyColumn),
                          {m_key});
    if (!q.next())
        return Try::Missing;
    for (int i = 0; i < changed.size(); ++i) {
        const QString &c = changed[i];
        const QVariant s = q.value(i + 1);
        read->insert(c, s);
        w.stored.insert(c, s);
        // Example: the column was shown as A and the clerk typed B. If the stored value is still
        // A, B is written. If it is now B, there is nothing to write. If it is now C, a conflict
        // naming B and C is recorded.
        if (same(s, m_stored.value(c)))
            w.values.insert(c, mine.value(c));  // changed here only
        else if (!same(s, mine.value(c)))
            conflicts->append({c, mine.value(c), s});
        // else: changed elsewhere to what this clerk typed
    }
    // Frees the select's result before further statements run on this connection.
    q.finish();
    // Returning here leaves tx uncommitted, so the question is asked outside the transaction.
    if (!conflicts->isEmpty())
        return Try::Conflicts;
    if (work.before && !work.before(w))
        return Try::Refused;
    // When every changed column already holds the clerk's value elsewhere, no update runs, but
    // before and after still do.
    if (!w.values.isEmpty()) {
        QVariantList binds;
        const QStringList cols = w.values.keys();
        for (const QString &c : cols)
            binds << w.values.value(c);
        binds << m_key;
        DM->exec(QStringLiteral("update %1 set %2 where %3=?").arg(m_table, setList(cols), m_keyColumn), binds);
    }
    if (work.after)
        work.after(w);
    tx.commit();
    *written = w.values;
    return Try::Saved;
}

RowEdit::Outcome RowEdit::save(const Screen &screen, const Work &work)
{
    for (;;) {
        const QVariantMap mine = screen.collect();
        QList<Conflict> conflicts;
        QVariantMap read, written;
        Try t = Try::Saved;
        {
            Busy busy(screen.busy);
            // Each run clears the outputs so it starts from nothing left by an earlier run; a
            // conditional update that finds the row changed is followed at once by the locked
            // read.
            RetryOnConflict([&] {
                conflicts.clear();
                read.clear();
                written.clear();
                t = attempt(mine, work, true, &conflicts, &read, &written);
                if (t == Try::Changed)
                    t = attempt(mine, work, false, &conflicts, &read, &written);
            });
        }
        // What is now known to be stored becomes the original.
        for (auto it = read.begin(); it != read.end(); ++it) {
            bool conflict = false;
            for (const Conflict &c : conflicts)
                conflict = conflict || c.column == it.key();
            if (conflict)
                continue;
            // Adopts a column that was changed elsewhere to exactly what the clerk typed: it is
            // neither written nor conflicting, yet later saves must not count it as changed.
            if (!written.contains(it.key()) && same(it.value(), mine.value(it.key()))) {
                m_stored.insert(it.key(), it.value());
                m_shown.insert(it.key(), mine.value(it.key()));
            }
        }
        switch (t) {
        case Try::Saved:
            // Only columns the screen tracks are adopted; columns the work added in before() stay
            // out of the original.
            for (auto it = written.begin(); it != written.end(); ++it)
                if (m_shown.contains(it.key())) {
                    m_stored.insert(it.key(), it.value());
                    m_shown.insert(it.key(), it.value());
                }
            return Outcome::Saved;
        case Try::Missing:
            return Outcome::Missing;
        case Try::Refused:
            return Outcome::Refused;
        case Try::Changed:
        case Try::Conflicts:
            break;
        }
        // An unset ask counts as Cancel, and so does any answer other than Mine or Stored.
        const Answer answer = screen.ask ? screen.ask(question(conflicts, screen)) : Answer::Cancel;
        if (answer != Answer::Mine && answer != Answer::Stored)
            return Outcome::Cancelled;
        // The stored value becomes the original, so the next conditional update checks against it.
        // With Mine the column still differs from m_shown and is written; with Stored the screen
        // shows the stored value first.
        for (const Conflict &c : conflicts) {
            m_stored.insert(c.column, c.stored);
            if (answer == Answer::Stored && screen.show)
                screen.show(c.column, c.stored);
        }
        if (answer == Answer::Stored) {
            // The screen shows the stored values now: nothing of theirs to write.
            const QVariantMap now = screen.collect();
            for (const Conflict &c : conflicts)
                m_shown.insert(c.column, now.value(c.column));
        }
    }
}
