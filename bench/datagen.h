#pragma once
#include <QStringList>

// Fills the connected personnel database with n employees (about 8% resigned)
// in a three-level department tree, with dictionary values, dates, long
// résumé texts and one row of each sub-record kind (contracts, leave,
// certificates, wages, training, posts, injuries, party dues).
namespace DataGen {
// photoBytes > 0 gives every employee a photograph of that size;
// resignedPercent of them are resigned (sflz=1).
void fill(int n, int photoBytes = 0, int resignedPercent = 8);
// Change records for the employees filled: a resignation record for every
// resigned employee, a transfer for transferPercent of all employees and a
// reinstatement record for reinstatedPercent of the active ones.
void fillChanges(int transferPercent = 20, int reinstatedPercent = 2);
// Department paths used ("生产部/一车间/甲班" …) and a top-level name.
QStringList departments();
}
