#ifndef SCALE_H
#define SCALE_H

#include "interval.h"
#include "weights.h"

#include <QObject>

#include <atomic>
#include <functional>
#include <vector>

/// The object a tuning search runs on: the intervals between notes 0 .. n (no
/// repetition: note n is an ordinary note), the weight cutoff and the choice of
/// the unweighted search. Every result is a ratio to note 0.
class Scale : public QObject
{
    Q_OBJECT

public:
    /// The parent is ignored: a scale is never owned by a QObject.
    explicit Scale(QObject* parent = nullptr);
    /// Starts empty when the pattern is not triangular. Taken by value: a large
    /// pattern can be moved in rather than copied.
    explicit Scale(IntervalsPattern intervalsPattern, QObject* parent = nullptr);

    /// The interval from note b up to note a; a and b must lie in 0 .. n.
    Interval getInterval(const int& a, const int& b) const;
    std::vector<std::vector<long double>> getSizes() const;
    std::vector<std::vector<long double>> getWeights() const;
    long double getWeightCutoff() const;
    bool unweighted() const;
    /// The number of rows n; the scale covers notes 0 .. n.
    int rowCount() const;
    /// The relative tolerance of setTolerance, and its largest value.
    long double tolerance() const { return relativeTolerance; }
    static constexpr long double maxTolerance = 0.01L;
    /// Hands over the intervals, leaving the scale empty: once a search is done
    /// its caller can keep them without copying half a million intervals.
    IntervalsPattern takeIntervalsPattern();

    /// Divides every weight by the largest, so the largest becomes exactly 1.
    void normaliseWeights();
    /// The clamped product of w(note, b) over every b in notes; 0 for no notes.
    long double prodWeights(const int& note, const std::vector<int>& notes) const;
    /// The sum over every a in notes of prodWeights(a, notes): the normaliser of the search.
    long double sumProdWeights(const std::vector<int>& notes) const;

    // The search, in the order it calls down.
    std::vector<long double> makeWeightedTuning(std::atomic_bool& cancelationRequest,
                                                std::function<void(int)> progressCallback) const;
    std::vector<long double> makeUnWeightedTuning() const;
    long double tuneNote(const int& note, std::atomic_bool& cancelationRequest) const;
    long double traversePath(const int& position, const std::vector<int>& notes, const long double& pathWeight,
                             const long double& normaliser, std::atomic_bool& cancelationRequest) const;

public slots:
    void expandWeights(const long double& expansionFactor);
    void applyWeightFunction(SizeToWeightFunction function);
    void setIntervalsPattern(const IntervalsPattern& newIntervalsPattern);
    void setWeightCutoff(long double newWeightCutoff);
    void setWeights(const std::vector<std::vector<long double>>& newWeights);
    void setSizes(const std::vector<std::vector<long double>>& newSizes);
    void setUnweighted(bool shouldBeUnweighted = true);
    /// Receives, beside the whole percentages, the share of the search done
    /// unrounded (0 .. 1) now and then on the calling thread, and 1 once it has
    /// ended uncancelled.
    void setFineProgress(std::function<void(double)> report);
    /// The threads a weighted search may use; 0 (the default): one for each
    /// core (QThread::idealThreadCount). The exact tuning is the same whatever
    /// the count; a certified one lies within its bound (see setTolerance).
    void setSearchThreads(const int& threads);
    /// The threads a search will use: the count set, or the cores' count.
    int searchThreads() const;
    /// How far a ratio may lie from the exact search's, relatively, where that
    /// saves time: a note whose value the pass over all sets certifies that
    /// close is taken from it; any other is searched exactly and bounded at
    /// once (IntervalSearch), and whichever ends first gives it, so two runs
    /// may differ within the bound. 0 (the default): exact. Taken between 0 and 0.01.
    void setTolerance(const long double& relative);
    /// Receives, once a weighted search has ended uncancelled, the largest
    /// relative difference any ratio may have from the exact search's: 0 where
    /// every ratio is exact, else at most the tolerance.
    void setBoundReport(std::function<void(long double)> report);
    /// One tuning of notes 0 .. n; empty only when cancelled before it starts.
    /// Progress is reported as whole percentages on the calling thread; rootNote has no effect.
    std::vector<long double> tuneScale(std::atomic_bool& cancelationRequest,
                                       std::function<void(int)> progressCallback,
                                       const int& rootNote = 0) const;

private:
    bool acceptsMatrix(const std::vector<std::vector<long double>>& matrix) const;

    IntervalsPattern intervalsPattern;
    long double weightCutoff = 0;
    bool unweightedFlag = false;
    std::function<void(double)> fineProgress;
    std::function<void(long double)> boundReport;
    int threads = 0;
    long double relativeTolerance = 0;
};

#endif // SCALE_H
