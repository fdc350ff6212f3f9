/*
 * Keeps an employee's dues summary in step with payments, inside the payment's save transaction.
 * lockSummary reads and locks the active employee's row before added runs. added then chooses, box
 * by box, between the history the clerk typed and the locked stored one. edited moves the summary
 * only when the edited payment has the person's highest id.
 */
#include "subrecords/dangfeistore.h"
#include "data/hcdata.h"
#include <QDate>
#include <QSqlQuery>

DangfeiStore::Summary DangfeiStore::lockSummary(const QString &bid)
{
    QSqlQuery q = DM->run(QStringLiteral("select df_scjfsj, df_ljjfcs from baseinfo where BID=? and sflz=0 for update"),
                          {bid});
    Summary s;
    // With no active row for the number, the summary stays at a null date and count 0, so boxes
    // the clerk left alone take those values.
    if (q.next()) {
        s.date = q.value(0);
        s.count = q.value(1).toLongLong();
    }
    return s;
}

void DangfeiStore::added(int id, const Payment &p, const Summary &stored)
{
    const QVariant storedDate = stored.date.isNull() ? QVariant(QMetaType(QMetaType::QDate)) : QVariant(stored.date.toDate());
    const QVariant prevDate = p.dateTyped ? p.shownDate : storedDate;
    const qint64 prevCount = p.countTyped ? p.shownCount : stored.count;
    // The payment row is rewritten only when the chosen history differs from what was inserted.
    // Example: the count showed 3 and was left alone, and a save elsewhere stored 4. Ljjfcs
    // becomes 4 and the summary count becomes 5.
    if (prevCount != p.shownCount || prevDate.toDate() != p.shownDate.toDate())
        DM->exec(QStringLiteral("update dfgl set Pre_Jfsj=?, Ljjfcs=? where id=?"), {prevDate, prevCount, id});
    DM->exec(QStringLiteral("update baseinfo set df_scjfsj=?, df_ljjfcs=? where BID=? and sflz=0"),
             {p.start, prevCount + 1, p.bid});
}

void DangfeiStore::edited(int id, const QString &bid, const QVariant &start, qint64 count)
{
    // The payments of the edited payment's person (by the link where it is set).
    if (DM->scalar(QStringLiteral("select max(id) from dfgl where BID=? and "
                                  "(pid is null or pid=coalesce((select pid from dfgl where id=?), pid))"),
                   {bid, id})
            .toInt() != id)
        return;
    DM->exec(QStringLiteral("update baseinfo set df_scjfsj=?, df_ljjfcs=? where BID=? and sflz=0 and "
                            "id=coalesce((select pid from dfgl where id=?), id)"),
             {start, count + 1, bid, id});
}
