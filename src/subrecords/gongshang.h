#pragma once
// Work injuries: date and seriousness, recovery and the return to work.
#include "subrecords/subforms.h"

namespace SubKinds {
const Sub::Kind &gongshang();
}

HC_SUB_SCREENS(Tfrmgongshang, Tfrmgongshang_add, Tfrmgongshang_search, SubKinds::gongshang)
