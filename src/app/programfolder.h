#pragma once
#include <QString>

// Fills a program folder from what the program ships: the working folders,
// the shipped files that are missing, and the local settings file. What is
// there already (data, settings, templates a user changed) stays untouched;
// only the program's own read-only files (the manual, the region codes) are
// replaced when the shipped ones differ.
namespace ProgramFolder {
bool prepare(const QString &folder, const QString &shipped, QString *error);
}
