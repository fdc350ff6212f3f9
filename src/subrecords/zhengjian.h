#pragma once
// Certificates: name, number, validity, issuing body and up to four
// re-examinations, reminded when they fall due.
#include "subrecords/subforms.h"

namespace SubKinds {
const Sub::Kind &zhengjian();
}

HC_SUB_SCREENS(Tfrmzhengjian, Tfrmzhengjian_add, Tfrmzhengjian_search, SubKinds::zhengjian)
