#pragma once
// The decimal separator of the user's default locale, read once when the library is loaded and
// read afterwards by the number-text normalisation on any thread.

namespace Util {

// The first byte of the user's numeric-locale decimal separator; "." when it cannot be read.
char userDecimalSeparator();

} // namespace Util
