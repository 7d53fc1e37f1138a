// The undo steps of note insertions and deletions keep only what the note changed.
#include "patterndelta.h"
#include "scalespace.h"
#include "testpatterns.h"

#include <QTest>

#include <cstring>

namespace {

/// Same shape and the same 64-bit significand, exponent and sign in every size.
bool sameBits(const SizePattern& a, const SizePattern& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t row = 0; row < a.size(); ++row) {
        if (a[row].size() != b[row].size())
            return false;
        for (std::size_t column = 0; column < a[row].size(); ++column) {
            if (std::memcmp(&a[row][column], &b[row][column], 10) != 0)
                return false;
        }
    }
    return true;
}

/// Distinct sizes everywhere, so that no row can stand in for another by chance.
SizePattern irregularPattern(const int& notes)
{
    SizePattern pattern(static_cast<std::size_t>(notes));
    for (int i = 0; i < notes; ++i)
        for (int j = 0; j < notes - i; ++j)
            pattern[static_cast<std::size_t>(i)].push_back(1 + (i * 7919 + j * 104729 % 9973) / 1e5L + j);
    return pattern;
}

} // namespace

class TestPatternDelta final : public QObject
{
    Q_OBJECT

private slots:
    // The changes the window's Insert and Delete make, at both ends and inside.
    void insertAndDelete_data()
    {
        QTest::addColumn<int>("notes");
        QTest::addColumn<bool>("insert");
        QTest::addColumn<int>("note");
        for (const int notes : {2, 12, 97}) {
            for (const int note : {0, 1, notes / 2, notes - 1, notes}) {
                QTest::addRow("insert at %d of %d", note, notes) << notes << true << note;
                if (note < notes)
                    QTest::addRow("delete %d of %d", note, notes) << notes << false << note;
            }
        }
    }

    void insertAndDelete()
    {
        QFETCH(int, notes);
        QFETCH(bool, insert);
        QFETCH(int, note);
        ScaleSpace space("space", irregularPattern(notes));
        const SizePattern before = space.getSizePattern();
        if (insert)
            space.addNote(note, {});
        else
            space.removeNote(note);
        const SizePattern after = space.getSizePattern();

        const PatternDelta back = PatternDelta::between(after, before);
        const PatternDelta forth = PatternDelta::between(before, after);

        QVERIFY(sameBits(back.apply(after), before));
        QVERIFY(sameBits(forth.apply(before), after));
        // At most one new row and one size per row, besides the bookkeeping of each row.
        const std::size_t rows = std::max(before.size(), after.size());
        const std::size_t bound = 256 + rows * 80 + (rows + 1) * sizeof(long double);
        QVERIFY2(back.bytes() <= bound && forth.bytes() <= bound,
                 qPrintable(QStringLiteral("%1 and %2 bytes").arg(back.bytes()).arg(forth.bytes())));
    }

    // Patterns that differ in anything else still come out exactly, rows kept whole.
    void unrelatedPatterns()
    {
        const SizePattern a = irregularPattern(9);
        const SizePattern b = equalDivisionPattern(5);
        QVERIFY(sameBits(PatternDelta::between(a, b).apply(a), b));
        QVERIFY(sameBits(PatternDelta::between(b, a).apply(b), a));
        SizePattern changed = a;
        changed[3][2] *= 2;
        QVERIFY(sameBits(PatternDelta::between(a, changed).apply(a), changed));
        QVERIFY(sameBits(PatternDelta::between(a, SizePattern{}).apply(a), SizePattern{}));
    }

    // A step of a 1024-note space: what a full copy would keep against what the delta keeps.
    void largeSpaceStepIsSmall()
    {
        ScaleSpace space("space", equalDivisionPattern(1024));
        const SizePattern before = space.getSizePattern();
        space.addNote(500, {});
        const SizePattern after = space.getSizePattern();
        std::size_t copy = 0;
        for (const auto& row : before)
            copy += row.size() * sizeof(long double);
        const std::size_t kept = PatternDelta::between(after, before).bytes() + PatternDelta::between(before, after).bytes();
        QVERIFY2(kept * 50 < copy, qPrintable(QStringLiteral("%1 of %2 bytes").arg(kept).arg(copy)));
    }
};

QTEST_APPLESS_MAIN(TestPatternDelta)
#include "tst_patterndelta.moc"
