#ifndef NOTESHIFT_H
#define NOTESHIFT_H

/// Where a note of the shown range lies after a note was inserted at position
/// insertedAt of a scale space of noteCount notes: every copy insertedAt + j * noteCount
/// at or below the note pushes it up by one.
int postAddNoteShift(int insertedAt, int note, const int& noteCount);

/// The same after the note at position removedAt was removed: every copy at or below
/// the note pulls it down by one.
int postRemoveNoteShift(int removedAt, int note, const int& noteCount);

/// How many of the values first + j * noteCount (j = 0, 1, ...) lie below range.
int copiesBelow(const int& first, const int& range, const int& noteCount);

#endif // NOTESHIFT_H
