#include "sound/browser/Signal.h"

#include <boost/function/function_base.hpp>

namespace OVN::VLTR::detail {

void throwEmptySlot()
{
    throw boost::bad_function_call();
}

} // namespace OVN::VLTR::detail
