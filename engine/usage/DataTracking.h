#pragma once
// Whether usage data of this run may be collected: the user's consent as the usage tracker
// knows it. The tracker sets it when it starts; until then nothing is collected. Any thread.

namespace OVN::VLTR::APP {

bool isDataTrackingEnabled();
void setDataTrackingEnabled(bool enabled);

} // namespace OVN::VLTR::APP
