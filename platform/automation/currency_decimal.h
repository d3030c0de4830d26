// CY and DECIMAL values taken apart into exact decimal numbers and put together from them, so
// that they convert to and from every other kind with a single rounding.
#pragma once

#include <platform/variant.h>

#include "text/decimal_text.h"

namespace cvplat::decimal_detail {

ExactDecimal FromCurrency(const CY& value);
// The nearest currency value, ties to even; false beyond the 64-bit range of ten-thousandths.
bool ToCurrency(const ExactDecimal& number, CY* out);

// A scale above 28 or a sign byte other than 0 and DECIMAL_NEG is no number.
bool IsWellFormed(const DECIMAL& value);
ExactDecimal FromDecimal(const DECIMAL& value);
// The number with as many decimal places as it needs (at least minimumScale) up to 28; when the
// 96-bit magnitude cannot hold them, with the most that it can, rounded ties to even. False when
// even the whole part does not fit.
bool ToDecimal(const ExactDecimal& number, int minimumScale, DECIMAL* out);

}  // namespace cvplat::decimal_detail
