#include "searchwarning.h"

#include "scale.h"
#include "searchestimate.h"
#include "tuningrules.h"

#include <cmath>

namespace searchWarning {
namespace {

// What the question offers instead: a search that ends in about this many seconds.
constexpr double tenSeconds = 10;

} // namespace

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

QString question(const IntervalsPattern& pattern, const int& dial, const int& dialMaximum, const bool& unweighted,
                 const int& threads, const long double& tolerance)
{
    if (unweighted)
        return {};
    const int count = static_cast<int>(pattern.size()) + 1;
    const long double cutoff = cutoffFromDial(dial, dialMaximum, count);
    Scale scale(pattern);
    scale.setWeightCutoff(cutoff);
    scale.setSearchThreads(threads);
    scale.setTolerance(tolerance);
    const double seconds = searchEstimate::searchSeconds(scale);
    if (!(seconds > askAbove))
        return {};
    if (cutoff == 0)
        return QStringLiteral("This search may take %1. At the dial's top every path is followed; a lower dial, "
                              "or at most %2 notes, finishes in about ten seconds.")
            .arg(roughDuration(seconds))
            .arg(searchEstimate::mostNotesWithin(tenSeconds, scale.searchThreads()));
    const int threadCount = scale.searchThreads();
    const int deepest =
        searchEstimate::deepestDialWithin(pattern, dial, dialMaximum, tenSeconds, threadCount, tolerance);
    // Every path followed is done by the pass over all sets, which for a few notes is quick.
    const double topSeconds = searchEstimate::dialSeconds(pattern, dialMaximum, dialMaximum, threadCount, tolerance);
    const QString top = topSeconds >= 0 && topSeconds <= tenSeconds
                            ? QStringLiteral(" So does the dial's top, where every path is followed.")
                            : QString();
    if (deepest < 0)
        return QStringLiteral("This search may take %1. Even the lowest dial takes longer than about ten "
                              "seconds; fewer notes finish sooner.%2")
            .arg(roughDuration(seconds), top);
    return QStringLiteral("This search may take %1. The dial at %2 or lower finishes in about ten seconds.%3")
        .arg(roughDuration(seconds))
        .arg(deepest)
        .arg(top);
}

} // namespace searchWarning
