#pragma once
#include <QByteArray>
#include <QString>

// One part of a zip file (a workbook's sheet or styles), empty when the file
// or the part is missing.
QByteArray zipPart(const QString &path, const char *name);
