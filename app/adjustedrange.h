#ifndef ADJUSTEDRANGE_H
#define ADJUSTEDRANGE_H

/// The range to show after the note count of the scale space changed: whole
/// repetitions plus the closing note stay so; any other range is scaled by the
/// ratio of the counts, rounded towards the old number of repetitions.
int makeAdjustedRange(const int& range, const int& oldNoteCount, const int& newNoteCount);

#endif // ADJUSTEDRANGE_H
