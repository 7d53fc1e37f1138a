#ifndef SEARCHPROGRESS_H
#define SEARCHPROGRESS_H

#include <atomic>
#include <chrono>
#include <functional>

/// The percentages a weighted search reports, on the searching thread. After
/// note i it reports i * 100 / n (in single precision, truncated); while a
/// note takes long, it also reports the estimated share of the whole search
/// done, at most every tenth of a second and only when it has risen. Reports
/// never fall, and 100 is left to the end of the search: once the search is
/// cancelled, the notes it skips report nothing.
class SearchProgress
{
public:
    /// n: the highest note number; report receives the percentages.
    SearchProgress(std::function<void(int)> report, const int& n, const std::atomic_bool& cancelationRequest);

    /// Note i is done (notes finish in order).
    void noteDone(const int& note);

    /// Whether an estimate is worth making now: cheap enough to ask often.
    bool due();

    /// An estimate of the share of the whole search done, 0 .. 1.
    void estimate(const double& fraction);

    /// The share of the whole search a first pass took: later estimates
    /// (of the rest, 0 .. 1) are told as lying beyond it.
    void setStart(const double& share) { start = share; }

    /// Also tells the share done unrounded (0 .. 1, below 1 until the search's
    /// caller ends it), from the same estimates, at most every tenth of a
    /// second and only when it has risen.
    void setFineReport(std::function<void(double)> function) { fine = std::move(function); }

    /// Runs at every noteDone() and due() so that tests can slow a search down; empty restores full speed.
    static void setPauseForTests(std::function<void()> pause);

private:
    void send(const int& percent);
    void sendFine(double fraction);

    std::function<void(int)> report;
    int n;
    const std::atomic_bool& cancelationRequest;
    int last = -1;
    double start = 0;
    unsigned asked = 0;
    std::chrono::steady_clock::time_point lastTime;
    std::function<void(double)> fine;
    double lastFine = 0;
    std::chrono::steady_clock::time_point lastFineTime;
};

#endif // SEARCHPROGRESS_H
