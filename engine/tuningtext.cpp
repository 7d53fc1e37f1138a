#include "tuningtext.h"

#include "numberformat.h"

#include <cmath>

namespace {

// A whole number still reads as a real value ("1.0", not "1").
QString outputNumber(const long double& value)
{
    QString text = ldtqs(value, 15, false);
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

} // namespace

long double ratioToCents(const long double& ratio)
{
    return 1200 * std::log2(ratio);
}

QStringList tuningParagraphs(const std::vector<long double>& tuning)
{
    QStringList paragraphs;
    if (tuning.empty())
        return paragraphs;
    paragraphs.reserve(2 * static_cast<int>(tuning.size()) + 2);
    paragraphs << QStringLiteral("Decimal tuning");
    for (const long double ratio : tuning)
        paragraphs << outputNumber(ratio);
    paragraphs << QStringLiteral("\nCents tuning");
    for (const long double ratio : tuning)
        paragraphs << outputNumber(ratioToCents(ratio));
    return paragraphs;
}
