#include "noteshift.h"

int copiesBelow(const int& first, const int& range, const int& noteCount)
{
    if (noteCount <= 0 || first < 0 || first >= range)
        return 0;
    return (range - 1 - first) / noteCount + 1;
}

int postAddNoteShift(int insertedAt, int note, const int& noteCount)
{
    return note + copiesBelow(insertedAt, note + 1, noteCount);
}

int postRemoveNoteShift(int removedAt, int note, const int& noteCount)
{
    return note - copiesBelow(removedAt, note + 1, noteCount);
}
