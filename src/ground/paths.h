#pragma once
#include <QString>

// The program folder: the folder of the running program file. Tests point it elsewhere.
namespace AppPaths {
QString programDir();
void setProgramDir(const QString &dir);
// A path inside the program folder.
QString file(const QString &relative);
}
