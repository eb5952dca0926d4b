#include "engine/rack/SurpressCompilation.h"

#include "engine/database/Rack.h"

namespace OVN::VLTR::DB {

bool SurpressCompilation::execute(bool forward, int /*reason*/)
{
    // A bracket start opens when done and closes when undone; a bracket end the opposite.
    m_rack->applySuppressionStep(m_suppress == forward ? 1 : -1);
    return true;
}

} // namespace OVN::VLTR::DB
