#pragma once
// The application that authors new presets and application-specific items: its id and
// version, one record per process, set by the library's initialisation. Read on any thread
// after start-up; written only by Init_SOUND and Deinit_SOUND.

#include "platform/Version.h"

#include <cstdint>

namespace OVN::SOUND {

class AuthoringApp {
public:
    // The process-wide record; application id 0 and an empty version until initialisation.
    static AuthoringApp& get();

    uint32_t applicationId() const { return m_applicationId; }
    GP::Version version() const { return m_version; }
    void set(uint32_t applicationId, const GP::Version& version);

private:
    AuthoringApp() = default;

    uint32_t m_applicationId = 0;
    GP::Version m_version;
};

} // namespace OVN::SOUND
