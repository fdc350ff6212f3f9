#pragma once
#include <QString>

// The program folder: where data, settings, backups and templates live.
// Run from a build or stage folder it is the folder of the program file;
// run from an installation (the shipped folder dist/ beside the program
// file, as the package lays it out) it is the account's own folder in the
// user's data directory. Tests point it elsewhere.
namespace AppPaths {
QString programDir();
void setProgramDir(const QString &dir);
// A path inside the program folder.
QString file(const QString &relative);

// The folder of the running program file.
QString installDir();
// True when the program runs from an installation (see above).
bool isInstalled();
// What an installation ships for each program folder (templates, manual, ...).
QString shippedDir();
// The account's program folder of an installation.
QString userDir();
}
