#include "sound/container/core/AuthoringApp.h"

namespace OVN::SOUND {

AuthoringApp& AuthoringApp::get()
{
    static AuthoringApp record;
    return record;
}

void AuthoringApp::set(uint32_t applicationId, const GP::Version& version)
{
    m_applicationId = applicationId;
    m_version = version;
}

} // namespace OVN::SOUND
