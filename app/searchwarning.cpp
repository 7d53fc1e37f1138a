#include "searchwarning.h"

#include "searchestimate.h"

#include <cmath>

namespace searchWarning {

QString roughDuration(const double& seconds)
{
    const auto about = [](const double& amount, const char* one, const char* many) {
        const long long whole = std::max(1LL, std::llround(amount));
        return QStringLiteral("about %1 %2").arg(whole).arg(QLatin1String(whole == 1 ? one : many));
    };
    if (!(seconds < 365.0 * 86400))
        return QStringLiteral("more than a year");
    if (seconds < 90)
        return about(seconds, "second", "seconds");
    if (seconds < 90 * 60)
        return about(seconds / 60, "minute", "minutes");
    if (seconds < 36 * 3600)
        return about(seconds / 3600, "hour", "hours");
    return about(seconds / 86400, "day", "days");
}

QString question(const int& count, const long double& cutoff, const bool& unweighted)
{
    if (unweighted || cutoff != 0)
        return {};
    const double seconds = searchEstimate::followAllSeconds(count);
    if (!(seconds > askAbove))
        return {};
    return QStringLiteral("This search may take %1. At the dial's top every path is followed; a lower dial, "
                          "or at most %2 notes, finishes in about ten seconds.")
        .arg(roughDuration(seconds))
        .arg(searchEstimate::mostNotesWithin(10));
}

} // namespace searchWarning
