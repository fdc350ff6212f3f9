#pragma once
// Rules of the personnel record table baseinfo: personnel numbers, the
// number proposal, seniority, photographs, the number change cascade,
// saving, deletion and recalculation. No widgets here.
#include "data/clock.h"
#include "data/rowedit.h"
#include <functional>
#include <QByteArray>
#include <QDate>
#include <QImage>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <stdexcept>

namespace RecordRules {

// A save refused by a rule; message() is the text shown to the operator.
class RuleError : public std::runtime_error {
public:
    explicit RuleError(const QString &m) : std::runtime_error(m.toStdString()), m_message(m) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// The active-number key of the database refused the row.
class DuplicateNumber : public RuleError {
public:
    DuplicateNumber() : RuleError(QStringLiteral("编号重复，请检查！")) {}
};

// --- personnel numbers ---------------------------------------------------
enum class NumberCheck { Ok, Empty, Quote };
NumberCheck checkNumber(const QString &typed);  // trims first
// True when an active record other than exceptId carries the number.
bool numberTaken(const QString &bid, int exceptId = -1);

// The proposal from id_length and the number of the active record with the
// greatest id (anyActive false: there is none). Empty: nothing proposed.
QString proposeNumber(int idLength, bool anyActive, const QString &lastBid);
// Reads the shared settings (isadd, id_length) and the last active record.
QString proposeNextNumber();

// --- seniority -----------------------------------------------------------
// Calendar years only; an empty start date gives -1 (keep what is stored).
int seniority(const QDate &start, const QDate &today = Clock::today());
// Recomputes gl and bdwgl of every active record; returns rows touched.
int recalculateSeniority(const QDate &today = Clock::today());

// --- the tables linked by personnel number, in cascade order -------------
const QStringList &linkedTables();
// Linked rows carry the number and, in pid, the id of the record they belong
// to (NULL in older rows whose number was shared). The join of a linked
// table with baseinfo: the number, and the link where there is one.
QString personJoin(const QString &table);
// The id of the active record with the number bound at "?", as an SQL value.
QString activePerson();
// Moves the linked rows of record personId from oldBid to newBid (inside the
// caller's transaction); personId -1: every row with oldBid.
void cascadeNumber(const QString &oldBid, const QString &newBid, int personId = -1);

// --- photographs -----------------------------------------------------------
// What a record screen shows: the picture and, when it came from JPEG bytes
// (a .jpg file or a stored "jpg" photograph) small enough to keep, those bytes.
struct Photo {
    QImage image;
    QByteArray jpeg;
    QString marker;  // "", "select.bmp" (a bitmap file chosen), "pz.bmp" (camera)
    bool isNull() const { return image.isNull(); }
};
// Decodes a stored photograph by its type ("jpg", "bmp", empty = none).
Photo decodeStored(const QByteArray &bytes, const QString &pType);
// Loads a chosen file by its ending (.jpg/.jpeg as JPEG, .bmp as bitmap),
// shrunk to at most 1000 pixels on its long side; a null Photo for any
// other ending or unreadable content, and for a picture that decodes only in
// part, a JPEG or bitmap cut short (damaged set then).
Photo loadFile(const QString &path, bool *damaged = nullptr);
// JPEG bytes to store: a small JPEG source (within 1000 pixels and 512 KB)
// unchanged, anything else shrunk to 1000 pixels and encoded at quality 90.
QByteArray jpegBytes(const Photo &p);
// The camera screen's hand-over file "pic/pztemp.bmp" beside the program;
// saving a record with a camera picture converts it and removes the file.
QString cameraTempFile();

// --- saving --------------------------------------------------------------
// values: baseinfo column -> value (null for an empty date/field). Photo is
// stored as p_type "jpg" + JPEG bytes, or both NULL without a picture.
// Insert: returns the new id.
int insertRecord(const QVariantMap &values, const Photo &photo);
// Update of the row id; the cascade from oldBid to values["BID"] runs first,
// all in one transaction.
void updateRecord(int id, const QString &oldBid, const QVariantMap &values, const Photo &photo);
// values with p_type and photo as a save stores the picture.
QVariantMap withPhoto(const QVariantMap &values, const Photo &photo);
// The editing screen's save: row holds the baseinfo row as the screen showed
// it, screen.collect() gives withPhoto() of the controls. Only the columns the
// clerk changed are written; a changed number moves the linked rows from the
// number stored now, in one transaction with the update. photo: the picture
// on the screen (its camera file goes once saved).
RowEdit::Outcome updateChanged(RowEdit &row, const RowEdit::Screen &screen, const Photo &photo);

// --- deletion --------------------------------------------------------------
struct RecordKey {
    int id = 0;
    QString bid;
};
// The first key whose row no longer exists (id with that number); -1 when all exist.
int firstMissing(const QList<RecordKey> &keys);
// Deletes the rows with the linked rows linked to them and, for each number
// no remaining record carries, the unlinked rows of that number; one transaction.
void deleteRecords(const QList<RecordKey> &keys);
// The same with the existence check inside the transaction: returns the
// index of the first missing key (nothing deleted) or -1 when all were
// deleted. progress(done, total) after each block of records.
int deleteRecordsChecked(const QList<RecordKey> &keys, const std::function<void(int, int)> &progress);

// Dates a record cannot have: no birth date where one is required, a birth
// date not in the past, a start of work or in the unit before the birth.
enum class DateFault { None, BirthMissing, BirthNotPast, JobBeforeBirth, EmployBeforeBirth };
DateFault checkLifeDates(const QDate &birth, const QDate &job, const QDate &employ, bool birthRequired,
                         const QDate &today = Clock::today());

// Parses a typed date ("" = NULL) as the date boxes do. Throws RuleError naming the field.
QVariant typedDate(const QString &text, const QString &caption);
// A seniority box as a whole number ("" = 0). Throws RuleError.
int typedWhole(const QString &text, const QString &caption);
}
