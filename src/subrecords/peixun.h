#pragma once
// Training: courses attended, with their period, result, cost and remark.
#include "subrecords/subforms.h"

namespace SubKinds {
const Sub::Kind &peixun();
}

HC_SUB_SCREENS(Tfrmpeixun, Tfrmpeixun_add, Tfrmpeixun_search, SubKinds::peixun)
