#include "searchprogress.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::chrono::milliseconds estimateInterval(100);
constexpr unsigned askedBetweenClockReads = 64;

} // namespace

SearchProgress::SearchProgress(std::function<void(int)> report, const int& n,
                               const std::atomic_bool& cancelationRequest)
    : report(std::move(report)), n(n), cancelationRequest(cancelationRequest), lastTime(std::chrono::steady_clock::now())
{
}

void SearchProgress::noteDone(const int& note)
{
    // A single note would divide 0 by 0: it is the whole of the work.
    const int percent = n == 0 ? 100 : static_cast<int>(static_cast<float>(note) * 100.0f / static_cast<float>(n));
    // An estimate may have run ahead of the notes finished in order.
    if (percent >= last)
        send(percent);
}

bool SearchProgress::due()
{
    if (++asked % askedBetweenClockReads != 0)
        return false;
    return std::chrono::steady_clock::now() - lastTime >= estimateInterval;
}

void SearchProgress::estimate(const double& fraction)
{
    if (!(fraction >= 0))
        return;
    const int percent = std::min(99, static_cast<int>(std::floor((start + (1 - start) * fraction) * 100)));
    if (percent > last)
        send(percent);
}

void SearchProgress::send(const int& percent)
{
    if (cancelationRequest)
        return;
    last = percent;
    lastTime = std::chrono::steady_clock::now();
    report(percent);
}
