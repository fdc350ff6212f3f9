#pragma once
#include "data/rowedit.h"
#include <QString>

// The two settings rows named baseset: the shared row on the server and the
// workstation row in persontemp.mdb. Every reader goes to the table anew.
namespace Settings {

struct Shared {
    bool exists = false;  // false: the table holds no row yet
    int left_width = 0;
    bool IsBirth = false;
    int AlerDays = 0;
    bool ishetong = false;
    int alerhetong = 0;
    bool iszhen = false;
    int alerzhen = 0;
    bool isjia = false;
    int alerjia = 0;
    bool isadd = false;
    int id_length = 0;
    QString fr, yx, dh, cz, dz, jj;
};

struct Local {
    bool exists = false;
    QString Title;
    QString picpath;   // "123": not set
    bool IsExit = false;
    QString BackPath;  // "123": not set
    int back1 = 0;
    int back2 = 0;
};

// The "not set" marker of the path columns.
inline QString notSet() { return QStringLiteral("123"); }

// Throw DbError on failure.
Shared readShared();
// The shared row as an edit screen shows it: shown holds the screen's columns
// as its controls give them back; the row's stored values are read beside
// them (no row yet: the result is not set). Throws DbError.
RowEdit sharedRow(const QVariantMap &shown);
// Saves the screen's columns of the shared row through row: only what the
// clerk changed. When the row did not exist or is gone, the row (created when
// needed) takes every column of the screen.
RowEdit::Outcome saveShared(RowEdit &row, const RowEdit::Screen &screen);
// The shared row's id; the row is created when the table has none.
QVariant sharedRowId();
void saveLeftWidth(int width);
void saveBirthday(bool isBirth, int days);

Local readLocal();
void writeLocal(const Local &l);

// The company name of this workstation (Title), trimmed; empty while unset.
QString companyName();
// Writes Title alone.
void saveCompanyName(const QString &name);
// Local files made before the name was asked for carry a made-up name that
// nobody chose: once per file, that exact name becomes unset. A name saved
// later, whatever it reads, stays.
void forgetShippedCompanyName();
// The made-up name of those older files.
QString shippedCompanyName();
}
