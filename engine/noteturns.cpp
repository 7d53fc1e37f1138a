#include "noteturns.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <exception>
#include <system_error>
#include <thread>

NoteTurns::NoteTurns(const int& count, SearchProgress& progress)
    : count(count), progress(progress), done(count)
{
    done[0] = true;
}

void NoteTurns::setPartial(const int& self, const int& note, const double& fraction)
{
    const float share = static_cast<float>(fraction);
    std::uint32_t bits;
    std::memcpy(&bits, &share, sizeof bits);
    partial[self] = (static_cast<std::uint64_t>(note) << 32) | bits;
}

void NoteTurns::finish(const int& self, const int& note)
{
    // Cleared first: an estimate may count a note short, never twice.
    partial[self] = 0;
    done[note] = true;
    ++doneCount;
    if (self == 0)
        reportDone();
}

void NoteTurns::tick(const int& self, const int& note, const double& fraction)
{
    setPartial(self, note, fraction);
    if (self != 0)
        return;
    reportDone();
    if (progress.due())
        estimate();
}

void NoteTurns::reportDone()
{
    for (; reported < count && done[reported]; ++reported)
        progress.noteDone(reported);
}

void NoteTurns::estimate()
{
    // The count first: a note that finishes after it is read is then done
    // below and left out, so no note is counted twice.
    const int finished = doneCount;
    int note[2];
    double share[2];
    for (int self = 0; self < 2; ++self) {
        const std::uint64_t word = partial[self];
        note[self] = static_cast<int>(word >> 32);
        const std::uint32_t bits = static_cast<std::uint32_t>(word);
        float fraction;
        std::memcpy(&fraction, &bits, sizeof fraction);
        share[self] = note[self] != 0 && !done[note[self]] ? fraction : 0;
    }
    // Two searches on one note meet in its middle, but may overlap.
    const double underWay = note[0] == note[1] ? std::min(1.0, share[0] + share[1]) : share[0] + share[1];
    progress.estimate((finished + underWay) / (count - 1));
}

void NoteTurns::run(const std::function<void()>& helperWork, const std::function<void()>& helperFailed,
                    const std::function<void()>& ownWork)
{
    std::exception_ptr helperFailure;
    std::atomic_bool helperStopped(false);
    std::thread helper;
    try {
        helper = std::thread([&] {
            try {
                helperWork();
            } catch (...) {
                helperFailure = std::current_exception();
                helperFailed();
            }
            helperStopped = true;
        });
    } catch (const std::system_error&) {
        // No second thread to be had: this one takes every note.
    }
    struct JoinOnExit
    {
        std::thread& thread;
        ~JoinOnExit()
        {
            if (thread.joinable())
                thread.join();
        }
    } joinOnExit{helper};

    ownWork();
    while (reported < count && !(helperStopped && !done[reported])) {
        reportDone();
        if (reported < count && !helperStopped) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            estimate();
        }
    }
    if (helper.joinable())
        helper.join();
    if (helperFailure)
        std::rethrow_exception(helperFailure);
}
