#pragma once
#include <QString>

// The claim of a program folder, apart from SingleInstance: taken before the
// program's libraries load.
namespace InstanceClaim {
enum class Claim { Mine, Taken, Unknown };
// Taken first thing, before the application object: a lock in the program
// folder held until the program ends. A copy started at the same moment finds
// it taken although the first does not listen yet.
Claim claim(const QString &programDir);
}
