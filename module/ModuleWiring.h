#pragma once
// What the loaded module installs before any host call: the root databases' factory, the
// application module that the module's start-up launches and its last shut-down stops.
// Runs once, on the thread that loads the module.

namespace OVN::VLTR::APP {

void installModuleServices();

} // namespace OVN::VLTR::APP
