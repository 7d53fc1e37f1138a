#include "numberformat.h"

#include <QRegularExpression>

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
