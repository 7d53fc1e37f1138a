#include "numberformat.h"

#include "tuninganalysis.h"

#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <iomanip>
#include <locale>
#include <sstream>
#include <stdexcept>

namespace {

const QRegularExpression& fractionPattern()
{
    static const QRegularExpression pattern(QStringLiteral(R"(^\s*(-?\d+)(?:\s+(\d+)/(\d+)|/(\d+))?\s*$)"));
    return pattern;
}

// A part outside the 32-bit range reads as 0, as QString::toInt reports it.
long double readPart(const QString& part)
{
    return static_cast<long double>(part.toInt());
}

locale_t classicLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
    return locale;
}

QString formatted(const long double& value, const int& precision, std::ios_base::fmtflags notation)
{
    std::ostringstream stream;
    stream.imbue(std::locale::classic());
    stream.setf(notation, std::ios_base::floatfield);
    stream << std::setprecision(precision) << value;
    return QString::fromStdString(stream.str());
}

} // namespace

QString ldtqs(const long double& value, const int& precision, const bool& scientific)
{
    return formatted(value, precision, scientific ? std::ios_base::scientific : std::ios_base::fmtflags());
}

QString ldtqsFixed(const long double& value, const int& decimals)
{
    return formatted(value, decimals, std::ios_base::fixed);
}

namespace {

/// Two significant digits and a bare exponent: 6.9e-4, 1e-12.
QString compact(const long double& value)
{
    QString text = formatted(value, 1, std::ios_base::scientific);
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    if (e < 0)
        return text; // infinities and not-a-number values
    QString mantissa = text.left(e);
    if (mantissa.endsWith(QLatin1String(".0")))
        mantissa.chop(2);
    const int exponent = text.mid(e + 1).toInt();
    return mantissa + QLatin1Char('e') + QString::number(exponent);
}

QString plain(const long double& value, const int& decimals)
{
    // Fewer than two digits would show: 0.0007 says little, 0.0000 says something false.
    if (value != 0 && std::isfinite(value) && std::fabs(value) < std::pow(10.0L, 1 - decimals))
        return compact(value);
    return ldtqsFixed(value, decimals);
}

} // namespace

QString styledNumber(const long double& value, const int& precision, const NumberKind& kind, const NumberStyle& style)
{
    if (style == NumberStyle::Scientific)
        return ldtqs(value, precision, kind != NumberKind::Size);
    if (kind == NumberKind::Cents)
        return plain(value, std::max(precision - 2, 0));
    if (style == NumberStyle::Fractions && kind == NumberKind::Size) {
        NearestRatio fraction;
        if (exactFraction(value, fraction))
            return QStringLiteral("%1/%2").arg(fraction.numerator).arg(fraction.denominator);
    }
    return plain(value, precision);
}

bool isFractionText(const QString& text)
{
    return fractionPattern().match(text.trimmed()).hasMatch();
}

long double parseFraction(const QString& text)
{
    const QString trimmed = text.trimmed();
    const QRegularExpressionMatch match = fractionPattern().match(trimmed);
    if (!match.hasMatch())
        throw std::invalid_argument("Invalid fraction format");

    const QString wholeText = match.captured(1);
    const long double whole = readPart(wholeText);

    if (match.hasCaptured(2) && match.hasCaptured(3)) {
        const long double numerator = readPart(match.captured(2));
        const long double denominator = readPart(match.captured(3));
        if (denominator == 0)
            throw std::runtime_error("Denominator cannot be zero");
        if (wholeText.startsWith(QLatin1Char('-')))
            return -(std::abs(whole) + numerator / denominator);
        return whole + numerator / denominator;
    }
    if (match.hasCaptured(4)) {
        const long double denominator = readPart(match.captured(4));
        if (denominator == 0)
            throw std::runtime_error("Denominator cannot be zero");
        return whole / denominator;
    }
    return whole;
}

bool readLongDouble(const QString& text, long double& value, bool wholeText)
{
    const QByteArray bytes = text.toUtf8();
    const char* begin = bytes.constData();
    char* end = nullptr;
    errno = 0;
    const long double parsed = strtold_l(begin, &end, classicLocale());
    if (end == begin)
        return false;
    if (errno == ERANGE && (std::isinf(parsed) || parsed == 0))
        return false;
    if (wholeText) {
        while (*end == ' ' || *end == '\t' || *end == '\n' || *end == '\r')
            ++end;
        if (*end != '\0')
            return false;
    }
    value = parsed;
    return true;
}
