#pragma once
// Loads the product's hidden switches from the user's product key; the first call of the
// process reads them, later calls do nothing. User-interface thread, before any switch is read.

namespace OVN::VLTR::APP {

void initHiddenSwitches();

} // namespace OVN::VLTR::APP
