#include "tdsp/util/UserDecimalSeparator.h"

#include <clocale>
#include <langinfo.h>
#include <locale.h>

namespace Util {

namespace {

// The user's default locale is the one the environment names (LC_ALL, LC_NUMERIC, LANG); it is
// opened on its own so that the process's global locale stays as it is.
char readUserDecimalSeparator()
{
    locale_t user = newlocale(LC_NUMERIC_MASK, "", static_cast<locale_t>(nullptr));
    if (user == static_cast<locale_t>(nullptr))
        return '.';
    const char* radix = nl_langinfo_l(RADIXCHAR, user);
    const char separator = (radix != nullptr && radix[0] != '\0') ? radix[0] : '.';
    freelocale(user);
    return separator;
}

// Read at load, before any entry point can be called.
[[maybe_unused]] const char loadedSeparator = userDecimalSeparator();

} // namespace

char userDecimalSeparator()
{
    static const char separator = readUserDecimalSeparator();
    return separator;
}

} // namespace Util
