/*
 * Reads and locks employee records and writes transfers, resignations, reinstatements and
 * deletions. Transfer and resignation give RowEdit::save a Work whose before step locks the record
 * with lockActive; the history row is written in the after step for a transfer and in the before
 * step for a resignation. Reinstatement and deletion run their own transaction inside
 * RetryOnConflict. The order of jobColumns is relied on by readPerson and jobCaption.
 */
#include "changes/changestore.h"
#include "data/hcdata.h"
#include "records/recordrules.h"
#include <QSqlQuery>
#include <QSqlRecord>

const QStringList &Changes::jobColumns()
{
    static const QStringList c{QStringLiteral("Department"), QStringLiteral("WorkType"), QStringLiteral("Business"),
                               QStringLiteral("Technical")};
    return c;
}

QString Changes::jobCaption(const QString &column)
{
    static const QStringList captions{QStringLiteral("部门"), QStringLiteral("工种"), QStringLiteral("职务"),
                                      QStringLiteral("职称")};
    const qsizetype i = jobColumns().indexOf(column);
    // Captions match jobColumns by index; a column not in the list comes back as its own name.
    return i < 0 ? column : captions.at(i);
}

namespace {
// Reads id, BID, Name and the four job columns of the first row of q.
bool readPerson(QSqlQuery &q, Changes::Person *out)
{
    if (!q.next())
        return false;
    // Positions follow the select lists of readActive and lockActive: id, BID, Name, then the job
    // columns from index 3.
    out->id = q.value(0).toInt();
    out->bid = q.value(1).toString();
    out->name = q.value(2).toString();
    out->stored.clear();
    for (int i = 0; i < Changes::jobColumns().size(); ++i)
        out->stored.insert(Changes::jobColumns().at(i), q.value(3 + i));
    out->department = q.value(3).toString();
    out->workType = q.value(4).toString();
    out->business = q.value(5).toString();
    out->technical = q.value(6).toString();
    return true;
}
}

bool Changes::readActive(const QString &bid, Person *out)
{
    // If several active records share the number, the one with the lowest id is taken.
    QSqlQuery q = DM->run(QStringLiteral("select id,BID,Name,Department,WorkType,Business,Technical from baseinfo "
                                         "where BID=? and sflz=0 order by id limit 1"),
                          {bid});
    return readPerson(q, out);
}

bool Changes::lockActive(const Person &p, Person *now)
{
    QSqlQuery q = DM->run(QStringLiteral("select id,BID,Name,Department,WorkType,Business,Technical from baseinfo "
                                         "where id=? and BID=? and Name=? and sflz=0 for update"),
                          {p.id, p.bid, p.name});
    Person read;
    const bool found = readPerson(q, &read);
    // *now is written only when the row is found, so a failed lock leaves the caller's copy
    // unchanged.
    if (found && now)
        *now = read;
    return found;
}

QString Changes::changedElsewhere()
{
    return QStringLiteral("该员工的档案已在其它工作站被修改、离职或删除，本次操作没有保存任何数据。\n请关闭本窗口，刷新人员列表后再试。");
}

RowEdit::Outcome ChangeStore::transfer(RowEdit &row, const Changes::Person &person, const RowEdit::Screen &screen,
                                       const Transfer &t)
{
    const QStringList &c = Changes::jobColumns();
    RowEdit::Work work;
    Changes::Person now;
    // The lambdas capture now, person and t by reference, so they must run inside row.save, before
    // this function returns. The before step fills now for the after step.
    work.before = [&](RowEdit::Write &) { return Changes::lockActive(person, &now); };
    // The history row: before as stored when the row was locked, after as
    // written (a column the clerk left alone keeps what is stored).
    work.after = [&](const RowEdit::Write &w) {
        auto after = [&](int i) { return w.values.contains(c[i]) ? w.values.value(c[i]) : now.stored.value(c[i]); };
        // A written department takes the untrimmed departmentText instead of the collected value.
        const QVariant dept = w.values.contains(c[0]) ? QVariant(t.departmentText) : after(0);
        // Technical fills OldTech and NewTech, and Business fills OldBuss and NewBuss.
        DM->exec(QStringLiteral("insert into personchang (Bid,pid,ChangDate,Operator,OldDeaPart,NewDeaPart,OldWorkType,"
                                "NewWorkType,OldTech,NewTech,OldBuss,NewBuss,Memo) values (?,?,?,?,?,?,?,?,?,?,?,?,?)"),
                 {person.bid, person.id, t.date, t.operatorName, now.stored.value(c[0]), dept, now.stored.value(c[1]),
                  after(1), now.stored.value(c[3]), after(3), now.stored.value(c[2]), after(2), t.memo});
    };
    return row.save(screen, work);
}

RowEdit::Outcome ChangeStore::resign(RowEdit &row, const Changes::Person &person, RowEdit::Screen screen,
                                     const Resignation &r)
{
    // screen is a copy, so replacing collect leaves the caller's screen alone; the write always
    // sets sflz to 1.
    screen.collect = [] { return QVariantMap{{QStringLiteral("sflz"), 1}}; };
    RowEdit::Work work;
    // The history row keeps the record as stored when it was locked.
    work.before = [&](RowEdit::Write &) {
        Changes::Person now;
        if (!Changes::lockActive(person, &now))
            return false;
        const QStringList &c = Changes::jobColumns();
        DM->exec(QStringLiteral("insert into lzda (Bid,pid,LZ_Date,LZ_Dept1,LZ_GZ,LZ_ZW,LZ_ZC,LZ_YY,LZ_Reg) "
                                "values (?,?,?,?,?,?,?,?,?)"),
                 {person.bid, person.id, r.date, now.stored.value(c[0]), now.stored.value(c[1]), now.stored.value(c[2]),
                  now.stored.value(c[3]), r.reason, r.operatorName});
        return true;
    };
    return row.save(screen, work);
}

int ChangeStore::activeWith(const QString &bid, bool lock)
{
    // With lock, " for update" is appended and the counted rows stay locked until the transaction
    // ends.
    return DM->scalar(QStringLiteral("select count(*) as Count_ID from baseinfo where BID=? and sflz=0") +
                          (lock ? QStringLiteral(" for update") : QString()),
                      {bid})
        .toInt();
}

QString ChangeStore::renamedNumber(const QString &bid) { return bid + QStringLiteral("A"); }

namespace {
QString reinstateOnce(const ChangeStore::Reinstatement &r)
{
    using ChangeStore::activeWith;
    const QString gone = QStringLiteral("这条离职记录已在其它工作站被删除或复职，本次复职没有保存。");
    const QString withA = ChangeStore::renamedNumber(r.bid);
    // Every early return below leaves tx uncommitted.
    DbTransaction tx;
    // The resignation record as stored now, locked: the history keeps it,
    // and a box the clerk left alone takes its value.
    QSqlQuery lz = DM->run(QStringLiteral("select LZ_Date,LZ_Dept1,LZ_GZ,LZ_ZC,LZ_ZW,LZ_YY,LZ_Reg from lzda "
                                          "where id=? for update"),
                           {r.resignationId});
    if (!lz.next())
        return gone;
    QVariantMap now;
    for (int i = 0; i < lz.record().count(); ++i)
        now.insert(lz.record().fieldName(i), lz.value(i));
    lz.finish();
    auto after = [&](const char *column) {
        const QString c = QString::fromLatin1(column);
        // A changed column takes the typed value; any other takes the value stored now.
        return r.changed.contains(c) ? r.typed.value(c) : now.value(c);
    };
    // The number is checked again with the rows locked: a record registered meanwhile is seen.
    const bool conflictNow = activeWith(r.bid, true) > 0;
    const QString newBid = conflictNow ? withA : r.bid;
    // The clerk's answer must match the locked state. If the number was free then but is taken
    // now, or the reverse, nothing is saved under a number the clerk did not confirm.
    if (conflictNow != r.numberTaken)
        return QStringLiteral("编号〖%1〗的使用情况刚刚在其它工作站发生了变化，本次复职没有保存。请重新确定。").arg(r.bid);
    // When the number is taken, the renamed one must also be free: if both E001 and E001A are
    // active, nothing is saved.
    if (conflictNow && activeWith(withA, true) > 0)
        return QStringLiteral("编号〖%1〗也已被在职员工使用，无法为该复职人员重新命名编号。\n请先修改在职员工的编号后再复职，本次没有保存任何数据。").arg(withA);
    // The update must change exactly one row that is still resigned and has the listed number and
    // name. Technical takes LZ_ZC and Business takes LZ_ZW.
    if (DM->exec(QStringLiteral("update baseinfo set BID=?,sflz=0,Department=?,WorkType=?,Technical=?,Business=? "
                                "where id=? and BID=? and Name=? and sflz=1"),
                 {newBid, after("LZ_Dept1"), after("LZ_GZ"), after("LZ_ZC"), after("LZ_ZW"), r.personId, r.bid, r.name}) != 1)
        return Changes::changedElsewhere();
    auto n = [&](const char *f) { return now.value(QString::fromLatin1(f)); };
    // The row keeps the resignation values as stored (n) and the new job values (after), under the
    // number the record now has.
    DM->exec(QStringLiteral("insert into fzda (Bid,pid,Lz_Date,Lz_Dept1,Lz_WorkType,Lz_Zc,Lz_Zw,Lz_Reson,LZ_Reg,Fz_Dept1,"
                            "Fz_WorkType,Fz_Zc,Fz_Zw,Fz_Date,Fz_Reson,Fz_Reg) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
             {newBid, r.personId, n("LZ_Date"), n("LZ_Dept1"), n("LZ_GZ"), n("LZ_ZC"), n("LZ_ZW"), n("LZ_YY"),
              n("LZ_Reg"), after("LZ_Dept1"), after("LZ_GZ"), after("LZ_ZC"), after("LZ_ZW"), r.date, r.reason,
              r.operatorName});
    // The lzda row must be deleted exactly once; otherwise the text says it was removed or
    // reinstated elsewhere.
    if (DM->exec(QStringLiteral("delete from lzda where id=?"), {r.resignationId}) != 1)
        return gone;
    tx.commit();
    return {};
}
}

QString ChangeStore::reinstate(const Reinstatement &r)
{
    QString problem;
    // problem is set on each run of the lambda, so the text returned is the one from the last run.
    RetryOnConflict([&] { problem = reinstateOnce(r); });
    return problem;
}

bool ChangeStore::deleteResigned(const QList<RecordRules::RecordKey> &keys, QString *missing)
{
    bool gone = false;
    RetryOnConflict([&] {
        // Reset on each run, so a rerun does not keep an earlier run's result.
        gone = false;
        DbTransaction tx;
        // Each record must still be there and still resigned; checked with the rows locked.
        for (const RecordRules::RecordKey &k : keys)
            if (!DM->run(QStringLiteral("select id from baseinfo where id=? and BID=? and sflz=1 for update"), {k.id, k.bid}).next()) {
                *missing = k.bid.trimmed();
                gone = true;
                break;
            }
        if (!gone) {
            RecordRules::deleteRecords(keys);
            tx.commit();
        }
    });
    return !gone;
}
