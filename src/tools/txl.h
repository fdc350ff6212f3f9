#pragma once
// The shared address book.
#include "subrecords/subforms.h"

namespace SubKinds {
const Sub::Kind &txl();
// The base of the office lists: no join, no rights inside, adds as single statements.
Sub::Kind toolList();
}

HC_SUB_SCREENS(TfrmTXL, Tfrmtxl_add, Tfrmtxl_search, SubKinds::txl)
