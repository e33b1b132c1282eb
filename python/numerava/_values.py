"""The exact numbers' texts for the compiled part: a Decimal or a Fraction
as the decimal digits of its own value, never through a float."""

from decimal import Decimal

# A whole number longer than this is refused as too long whatever its
# digits; no more of them are made.
_WHOLE_KEPT = 2000
# Significant digits made of a Fraction whose decimals do not end: more
# than any prompt keeps, and a "+" saying that more follow, so that rounding
# them is rounding the Fraction.
_FRACTION_DIGITS = 130


def _whole(sign, digits):
    return ("whole", sign + digits[:_WHOLE_KEPT + 1])


def exact_text(value):
    """("whole", digits) for a whole number, taken as an int's text is;
    ("digits", text) for an exact decimal text to fit to its prompt (a last
    "+" when nonzero digits follow those given);
    ("float", x) for a NaN or an infinity."""
    if isinstance(value, Decimal):
        if not value.is_finite():
            return ("float", float(value))
        sign, digits, exponent = value.as_tuple()
        sign = "-" if sign else ""
        if exponent >= 0:
            if digits == (0,):
                return ("whole", "0")
            zeros = min(exponent, _WHOLE_KEPT + 1)
            return _whole(sign, "".join(map(str, digits)) + "0" * zeros)
        if value == value.to_integral_value():
            return _whole(sign, str(abs(int(value))))
        return ("digits", str(value))
    numerator, denominator = value.numerator, value.denominator
    sign = "-" if numerator < 0 else ""
    numerator = abs(numerator)
    if denominator == 1:
        return _whole(sign, str(numerator))
    scale = _FRACTION_DIGITS - (numerator.bit_length() - denominator.bit_length()) * 3 // 10
    if scale >= 0:
        quotient, rest = divmod(numerator * 10**scale, denominator)
    else:
        quotient, rest = divmod(numerator, denominator * 10**-scale)
    if rest:
        return ("digits", f"{sign}{quotient}e{-scale}+")
    return ("digits", f"{sign}{quotient}e{-scale}")
