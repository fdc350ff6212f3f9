#pragma once
// Leave: the open-leave rule's count, apart from the screens. No widgets here.
#include <QString>

namespace Qingjia {
extern const QString kOpen;      // "未销假"
extern const QString kReturned;  // "已销假"
// The open leaves other than exceptId of the person of leave exceptId, or of
// the active employee with the number. Throws DbError.
int countOpen(const QString &bid, int exceptId = -1);
}
