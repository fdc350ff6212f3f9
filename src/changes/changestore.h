#pragma once
// Database work of the transfer, resignation and reinstatement screens, apart
// from the screens: the screens collect the values, these functions write
// them in one transaction each. No widgets here.
#include "data/rowedit.h"
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace Changes {
// The employee's values a change screen shows and writes back.
struct Person {
    int id = -1;
    QString bid, name, department, workType, business, technical;
    // The four columns as stored (baseinfo column -> value, NULL kept).
    QVariantMap stored;
};
// The baseinfo columns of department, work type, post and title.
const QStringList &jobColumns();
// The caption of one of them in a question ("部门", "工种", "职务", "职称").
QString jobCaption(const QString &column);
// The active record with this number; false when none. Throws DbError.
bool readActive(const QString &bid, Person *out);
// True when the record is still the active one read: same id, number and name.
// Locks the row for the rest of the transaction; *now (if given) gets the
// record as stored at that moment, the values a history row keeps as
// "before". Throws DbError.
bool lockActive(const Person &p, Person *now = nullptr);
// The text shown when the record changed elsewhere after the screen opened.
QString changedElsewhere();
}
