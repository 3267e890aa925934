#pragma once
// Numbers read back from a program's log are rounded to the digits it printed; a
// comparison of such a number is only as exact as the printing.

#include <QtGlobal>
#include <cmath>

namespace PrintedNumber {

// Half a unit in the last printed place of value, printed with `digits` significant
// digits (qDebug prints doubles with six).
inline double halfStep(double value, int digits = 6)
{
    if (value == 0.0)
        return 0.0;
    const double exponent = std::floor(std::log10(std::fabs(value)));
    return 0.5 * std::pow(10.0, exponent - (digits - 1));
}

// Whether `after`, as printed, can be 0.4 * sample + 0.6 * `before`, as printed: the
// folding of a response-time sample into the average.
inline bool foldsAsPrinted(double sample, double before, double after)
{
    const double expected = 0.4 * sample + 0.6 * before;
    // Each printed figure may be off by half a step; a little more for the arithmetic.
    const double slack = 0.6 * halfStep(before) + halfStep(after) + 1e-12 * qMax(1.0, expected);
    return std::fabs(after - expected) <= slack;
}

} // namespace PrintedNumber
