#pragma once
// Writes of the field captions (table zdsz) and of the main grid's column
// rows (table fieldshow). No widgets here.
#include <QList>
#include <QString>
#include <QStringList>

namespace Captions {
// Sets the caption of a field and the title of its grid column; sg is
// cleared when the name differs from the default. Throws DbError.
void rename(const QString &zd, const QString &newName);
// Every caption back to its default. Throws DbError.
void restoreDefaults();
// Marks the grid columns titled shown as shown and those titled hidden as
// hidden, in the order given, in one transaction. Throws DbError.
void setShown(const QStringList &shown, const QStringList &hidden);
}
