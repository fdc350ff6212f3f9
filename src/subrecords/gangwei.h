#pragma once
// Posts held: the nature of the post, since when, a description and a remark.
#include "subrecords/subforms.h"

namespace SubKinds {
const Sub::Kind &gangwei();
}

HC_SUB_SCREENS(Tfrmgangwei, Tfrmgangwei_add, Tfrmgangwei_search, SubKinds::gangwei)
