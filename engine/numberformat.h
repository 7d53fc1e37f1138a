#ifndef NUMBERFORMAT_H
#define NUMBERFORMAT_H

#include <QString>

/// The one way a long double becomes text: precision significant digits in
/// general notation (trailing zeros dropped), or precision decimals in scientific
/// notation; always with a point and no grouping, whatever the locale.
QString ldtqs(const long double& value, const int& precision, const bool& scientific);

/// value in fixed notation with exactly decimals digits after the point, locale independent.
QString ldtqsFixed(const long double& value, const int& decimals);

/// How the window writes numbers: Scientific as it always has, Plain as decimals,
/// Fractions as Plain but with sizes that are fractions written as p/q.
enum class NumberStyle { Scientific, Plain, Fractions };
/// What a number is: a size as a ratio, a size in cents, or a weight.
enum class NumberKind { Size, Cents, Weight };

/// value as the window shows a number of that kind in that style, with the display
/// precision. Scientific gives ldtqs as always: general notation for sizes, scientific
/// for cents and weights. Plain gives precision decimals (1.0667), cents with two fewer
/// (111.73 at precision 4), and a value that would show fewer than two digits that way
/// in a short form that never wraps (6.9e-4). Fractions writes a size that is a
/// fraction as p/q (16/15, 1/1) and everything else as Plain.
QString styledNumber(const long double& value, const int& precision, const NumberKind& kind, const NumberStyle& style);

/// Reads an integer, a fraction "p/q" or a mixed number "w p/q".
/// Throws std::invalid_argument("Invalid fraction format") when the text is none of these
/// and std::runtime_error("Denominator cannot be zero") for a zero denominator.
long double parseFraction(const QString& text);

/// True when text has the shape parseFraction accepts (a zero denominator included).
bool isFractionText(const QString& text);

/// Reads a decimal number (also "inf" and "nan" forms) at long double precision,
/// independent of the locale: the point is always the decimal separator.
/// With wholeText, anything but white space after the number is refused; otherwise
/// the longest leading number is taken and the rest ignored. Returns false when no
/// number is found or the value overflows, or underflows to zero.
bool readLongDouble(const QString& text, long double& value, bool wholeText = true);

#endif // NUMBERFORMAT_H
