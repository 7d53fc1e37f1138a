#include "noteturns.h"

#include <chrono>
#include <exception>
#include <system_error>
#include <thread>

NoteTurns::NoteTurns(const int& count, SearchProgress& progress)
    : count(count), progress(progress), done(count)
{
    done[0] = true;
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

void NoteTurns::tick()
{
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
    progress.estimate((doneCount + partial[0] + partial[1]) / (count - 1));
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
