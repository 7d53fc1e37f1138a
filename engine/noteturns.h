#ifndef NOTETURNS_H
#define NOTETURNS_H

#include "searchprogress.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

/// The notes 1 .. count - 1 of a scale shared out between two searches, one
/// on the calling thread (0) and one on a helper thread (1), as turns taken
/// in order. The calling thread tells progress of each note once it and all
/// before it are done, and estimates in between from the notes done and the
/// share of its current note each search last told.
class NoteTurns
{
public:
    NoteTurns(const int& count, SearchProgress& progress);

    /// The next turn, 0 .. count - 2 while notes are left, for either thread.
    int nextTurn() { return turns++; }

    /// The share done of the note a search is on (note 0: none). Both may be
    /// on one note, searching it from its two ends: their shares then add up.
    void setPartial(const int& self, const int& note, const double& fraction);

    /// The search self has finished note.
    void finish(const int& self, const int& note);

    /// Now and then while a search runs: its note and share (see setPartial).
    /// On the calling thread (self 0) it also tells progress what has
    /// finished, and an estimate when one is due.
    void tick(const int& self, const int& note, const double& fraction);

    /// Runs helperWork on a new thread, if one can be had, and ownWork on
    /// this one, then waits until every note is told. A failure on the helper
    /// (allocation) is thrown here, after helperFailed has run on the helper:
    /// it must end whatever ownWork waits for from the helper.
    void run(const std::function<void()>& helperWork, const std::function<void()>& helperFailed,
             const std::function<void()>& ownWork);

private:
    void reportDone();
    void estimate();

    const int count;
    SearchProgress& progress;
    std::atomic_int turns{0};
    std::vector<std::atomic_bool> done;
    std::atomic_int doneCount{0};
    // A note and a share of it in one word, so that the two are read together.
    std::atomic<std::uint64_t> partial[2] = {{0}, {0}};
    int reported = 0;
};

#endif // NOTETURNS_H
