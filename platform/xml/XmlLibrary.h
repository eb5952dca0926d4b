#pragma once
// Start and stop of the XML library that the document layer sits on. Called on the host
// thread during the module's start-up and shut-down, never while documents are in use.

namespace OVN::XML {

// Starts the XML library. False when it cannot start (the layer is then unusable).
// A second call without terminate() is logged as a programming error and goes on.
bool initialize();
// Stops the XML library when initialize() started it; harmless otherwise.
void terminate();
// Whether initialize() has started the library (and terminate() has not stopped it).
bool isInitialized();

} // namespace OVN::XML
