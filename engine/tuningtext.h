#ifndef TUNINGTEXT_H
#define TUNINGTEXT_H

#include <QStringList>

#include <vector>

/// The text of a finished tuning as the output box shows it, one paragraph per entry:
/// "Decimal tuning", the ratios, "\nCents tuning" (an empty line before the heading),
/// the cents. Numbers have 15 significant digits and always a decimal point.
/// Empty for an empty tuning.
QStringList tuningParagraphs(const std::vector<long double>& tuning);

/// 1200 log2(ratio).
long double ratioToCents(const long double& ratio);

#endif // TUNINGTEXT_H
