#pragma once
// Database work of the transfer, resignation and reinstatement screens, apart
// from the screens: the screens collect the values, these functions write
// them in one transaction each. No widgets here.
#include "data/rowedit.h"
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace RecordRules {
struct RecordKey;
}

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

namespace ChangeStore {
// A transfer as the clerk entered it.
struct Transfer {
    QDate date;
    QString operatorName;
    QString memo;
    // The department box's text as collected (the history row keeps it untrimmed).
    QString departmentText;
};
// Writes the after values screen.collect() gives (the job columns) to the
// record of person, only those the clerk changed, and the history row, in one
// transaction. The history's "before" is the record as stored when locked; a
// column the clerk left alone keeps what is stored. t is read when the history
// row is written (after the last collect). Refused: the record changed
// elsewhere (nothing written). Throws DbError.
RowEdit::Outcome transfer(RowEdit &row, const Changes::Person &person, const RowEdit::Screen &screen,
                          const Transfer &t);

struct Resignation {
    QDate date;
    QString reason;
    QString operatorName;
};
// Marks the record of person resigned (row holds its sflz as shown) and writes
// the resignation row with the record as stored when locked, in one
// transaction. screen: the question's parent; its collect is not used.
// Refused: the record changed elsewhere (nothing written). Throws DbError.
RowEdit::Outcome resign(RowEdit &row, const Changes::Person &person, RowEdit::Screen screen, const Resignation &r);

// Active records holding the number; with lock (inside a transaction) the
// matching rows stay locked. Throws DbError.
int activeWith(const QString &bid, bool lock = false);
// The number a reinstated record takes when its own is held by an active record.
QString renamedNumber(const QString &bid);

// A reinstatement as the clerk entered it.
struct Reinstatement {
    QVariant resignationId;   // the chosen lzda row
    QVariant personId;        // the resigned record it belongs to
    QString bid;              // the record's number as listed
    QString name;             // the record's name as shown
    // The job columns as typed (LZ_Dept1, LZ_GZ, LZ_ZC, LZ_ZW) and those of
    // them the clerk changed; the others take the values stored now.
    QVariantMap typed;
    QStringList changed;
    QDate date;
    QString reason;
    QString operatorName;
    // What the clerk was told before saving: the number is held by an active
    // record, so the returning one takes renamedNumber().
    bool numberTaken = false;
};
// Reactivates the record, writes the reinstatement row and deletes the
// resignation row, in one transaction (a conflicting commit runs it again).
// Empty when saved; otherwise the text telling why nothing was saved.
// Throws DbError (nothing saved).
QString reinstate(const Reinstatement &r);

// Deletes resigned records with their linked rows, each checked (still there,
// still resigned) with its row locked, in one transaction. False and
// *missing (the trimmed number of the first one gone) when one is gone:
// nothing deleted. Throws DbError.
bool deleteResigned(const QList<RecordRules::RecordKey> &keys, QString *missing);
}
