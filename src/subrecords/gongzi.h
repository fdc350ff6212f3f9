#pragma once
// Wages: twelve monthly amounts per record.
#include "subrecords/subforms.h"

namespace SubKinds {
const Sub::Kind &gongzi();
}

HC_SUB_SCREENS(Tfrmgongzi, Tfrmgongzi_add, Tfrmgongzi_search, SubKinds::gongzi)
