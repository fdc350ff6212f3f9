/*
 * Declares the daily-notes Kind accessor and its three screen classes.
 */
#pragma once
// Daily notes.
#include "subrecords/subforms.h"

namespace SubKinds {
const Sub::Kind &rcjs();
}

HC_SUB_SCREENS(TfrmRCJS, Tfrmrcjs_add, Tfrmrcjs_search, SubKinds::rcjs)
