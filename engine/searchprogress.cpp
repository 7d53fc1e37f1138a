#include "searchprogress.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr std::chrono::milliseconds estimateInterval(100);
constexpr unsigned askedBetweenClockReads = 64;
// The fine share stops short of 1: only the search's caller may say it is over.
constexpr double highestFine = 0.999;

std::function<void()>& pauseForTests()
{
    static std::function<void()> pause;
    return pause;
}

} // namespace

SearchProgress::SearchProgress(std::function<void(int)> report, const int& n,
                               const std::atomic_bool& cancelationRequest)
    : report(std::move(report)), n(n), cancelationRequest(cancelationRequest), lastTime(std::chrono::steady_clock::now()),
      lastFineTime(lastTime)
{
}

void SearchProgress::setPauseForTests(std::function<void()> pause)
{
    pauseForTests() = std::move(pause);
}

void SearchProgress::noteDone(const int& note)
{
    if (const auto& pause = pauseForTests())
        pause();
    // A single note would divide 0 by 0: it is the whole of the work.
    const int percent = n == 0 ? 100 : static_cast<int>(static_cast<float>(note) * 100.0f / static_cast<float>(n));
    // An estimate may have run ahead of the notes finished in order.
    if (percent >= last)
        send(percent);
    if (n > 0)
        sendFine(static_cast<double>(note) / n);
}

bool SearchProgress::due()
{
    if (const auto& pause = pauseForTests())
        pause();
    if (++asked % askedBetweenClockReads != 0)
        return false;
    return std::chrono::steady_clock::now() - lastTime >= estimateInterval;
}

void SearchProgress::estimate(const double& fraction)
{
    if (!(fraction >= 0))
        return;
    const double share = start + (1 - start) * fraction;
    const int percent = std::min(99, static_cast<int>(std::floor(share * 100)));
    if (percent > last)
        send(percent);
    sendFine(share);
}

void SearchProgress::send(const int& percent)
{
    if (cancelationRequest)
        return;
    last = percent;
    lastTime = std::chrono::steady_clock::now();
    report(percent);
}

void SearchProgress::sendFine(double fraction)
{
    if (!fine || cancelationRequest)
        return;
    fraction = std::min(fraction, highestFine);
    if (!(fraction > lastFine))
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastFineTime < estimateInterval)
        return;
    lastFine = fraction;
    lastFineTime = now;
    fine(fraction);
}
