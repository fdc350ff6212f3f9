#pragma once
// Party dues: the employee's payment summary (baseinfo.df_scjfsj, df_ljjfcs)
// that follows the latest payment, apart from the entry screen. Runs inside
// the payment's save transaction. No widgets here.
#include <QString>
#include <QVariant>

namespace DangfeiStore {
// The summary as stored.
struct Summary {
    QVariant date;  // the last payment's date (null: none)
    qint64 count = 0;
};
// The active employee's summary, locked to the end of the transaction; a
// payment saved meanwhile elsewhere counts. Empty when there is none.
Summary lockSummary(const QString &bid);

// A new payment as the entry screen holds it.
struct Payment {
    QString bid;
    QVariant start;         // the payment's date: the summary's new date
    QVariant shownDate;     // the history boxes (previous date, count) as they read
    qint64 shownCount = 0;
    bool dateTyped = true;  // the clerk typed the box (else the stored value counts)
    bool countTyped = true;
};
// After the insert of payment id: the payment's history takes the stored
// summary where the clerk left a box alone, and the summary moves on to it.
void added(int id, const Payment &p, const Summary &stored);
// After the edit of payment id (start, count as saved): the summary follows
// when it is the person's latest payment.
void edited(int id, const QString &bid, const QVariant &start, qint64 count);
}
