#ifndef TUNINGANALYSIS_H
#define TUNINGANALYSIS_H

#include "madetuning.h"

#include <vector>

/// A fraction p/q with its distance from the value it stands for.
struct NearestRatio
{
    long long numerator = 1;
    long long denominator = 1;
    /// cents(value) - cents(p/q): negative when the value lies below the fraction.
    long double offsetCents = 0;
};

/// How far one tuned interval lies from the size its scale space asked for.
struct PairError
{
    /// Positions in the tuned notes (0 is the lowest tuned note), low < high.
    int low = 0;
    int high = 0;
    /// The scale space's size of the interval and the tuned one, as ratios.
    long double target = 1;
    long double tuned = 1;
    /// cents(tuned) - cents(target).
    long double errorCents = 0;
    /// The weight the search gave this interval: the table's weights divided by the
    /// largest, or 1 for every interval when the search ignored the weights.
    long double weight = 1;
};

/// One tuned note against its scale space.
struct NoteDeviation
{
    /// The note's number in the scale space.
    int note = 0;
    /// Its tuned cents and the scale space's cents, both above the lowest tuned note.
    long double tunedCents = 0;
    long double spaceCents = 0;
    /// tunedCents - spaceCents.
    long double differenceCents = 0;
    /// The fraction with the smallest terms within the analysis's ratio tolerance of
    /// the tuned ratio, terms up to the ratio limit; a NaN offset when there is none.
    NearestRatio simplest;
    /// The fraction nearest to the tuned ratio with terms up to the ratio limit.
    NearestRatio nearest;
};

/// What a finished tuning gave up against the intervals it was made from.
struct TuningAnalysis
{
    /// The largest numerator and denominator of the nearest ratios.
    int ratioLimit = 0;
    /// How far, in cents, a simplest ratio may lie from the tuned one.
    long double ratioToleranceCents = 0;
    std::vector<NoteDeviation> notes;
    /// Every pair of tuned notes, ordered by low then high.
    std::vector<PairError> pairs;
    /// sqrt(sum w e^2 / sum w) over all pairs; 0 without pairs.
    long double weightedRmsCents = 0;
    /// The largest |error| and the index into pairs it belongs to (-1 without pairs;
    /// the first such pair on a tie).
    long double maxAbsErrorCents = 0;
    int maxErrorPair = -1;
    long double meanAbsErrorCents = 0;
};

constexpr int defaultRatioLimit = 128;
/// Ten cents: a tempered fifth or third still names its just ratio, yet two simple
/// ratios a comma apart (81/80, 21.5 cents) are told apart.
constexpr long double defaultRatioToleranceCents = 10;
/// The widest tolerance a user may ask for: beyond a quarter tone the simplest ratio
/// names another interval.
constexpr long double maxRatioToleranceCents = 50;

/// The fraction p/q with 1 <= p, q <= limit that lies nearest to value in cents, found
/// by descending the Stern-Brocot tree: the best such fraction is one of the two
/// neighbours that bracket value when no fraction within the limit lies between them.
/// A value that is not positive and finite gives 1/1 with a NaN offset; a limit below 1 counts as 1.
NearestRatio nearestRatio(const long double& value, const int& limit = defaultRatioLimit);

/// The fraction p/q with the least Tenney height (p times q) whose size lies within
/// toleranceCents of value, with its offset as nearestRatio gives it. The simplest
/// fraction of an interval, the first the Stern-Brocot descent meets inside it, has
/// both the smallest numerator and the smallest denominator there, so it is also the
/// one of least height. None (a NaN offset) for a value that is not positive and
/// finite, a tolerance that is negative or not a number, or when no fraction with
/// terms up to maxTerm lies that near.
NearestRatio simplestRatio(const long double& value, const long double& toleranceCents,
                           const long long& maxTerm = 1000000);

/// The fraction value stands for when it is one: terms up to maxTerm within a few
/// units in the last place (a size typed as 16/15 or read back from a file). False
/// for sizes such as 2^(1/12).
bool exactFraction(const long double& value, NearestRatio& fraction, const long long& maxTerm = 100000);

/// The errors of a finished tuning against the intervals it was made from. A made
/// tuning whose ratios do not match its intervals gives an empty analysis.
TuningAnalysis analyseTuning(const MadeTuning& made, const int& ratioLimit = defaultRatioLimit,
                             const long double& ratioToleranceCents = defaultRatioToleranceCents);

#endif // TUNINGANALYSIS_H
