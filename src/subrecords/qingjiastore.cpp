#include "subrecords/qingjiastore.h"
#include "data/hcdata.h"
#include "records/recordrules.h"

const QString Qingjia::kOpen = QStringLiteral("未销假");
const QString Qingjia::kReturned = QStringLiteral("已销假");

int Qingjia::countOpen(const QString &bid, int exceptId)
{
    // The person is the edited leave's, else the active record with the
    // number; older rows without a link count by their number.
    return DM->scalar(QStringLiteral("select count(*) as qj_Count from qingjia q where q.zt=? and q.id<>? and "
                                     "(q.pid=coalesce((select pid from qingjia where id=?), ") +
                          RecordRules::activePerson() + QStringLiteral(") or (q.pid is null and q.BID=?))"),
                      {kOpen, exceptId, exceptId, bid, bid})
        .toInt();
}
