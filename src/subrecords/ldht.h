#pragma once
// Labour contracts: the contract with up to five renewals and six reminders.
#include "subrecords/subforms.h"

namespace SubKinds {
const Sub::Kind &ldht();
}

HC_SUB_SCREENS(Tfrmldht, Tfrmldht_add, Tfrmldht_search, SubKinds::ldht)
