#include "keyboardmapping.h"

#include <QTest>

#include <cmath>

Q_DECLARE_METATYPE(std::vector<long double>)

namespace {

// Just major: 9/8 5/4 4/3 3/2 5/3 15/8 2/1.
ScalaScale justMajor()
{
    return {QStringLiteral("just major"), {9.0L / 8, 5.0L / 4, 4.0L / 3, 3.0L / 2, 5.0L / 3, 15.0L / 8, 2}};
}

} // namespace

class TestKeyboardMapping final : public QObject
{
    Q_OBJECT

private slots:
    // Hand-written mappings, read and played through the just major scale.
    void playsKeys_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<std::vector<long double>>("frequencies"); // NaN: not retuned

        const long double none = NAN;
        // The white keys of a piano, A = 440 Hz; the black keys left out with "x".
        const QString whiteKeys = "! white.kbm\n!\n12\n0\n127\n60\n69\n440.0\n7\n! Mapping.\n0\nx\n1\nx\n2\n3\nx\n4\nx\n5\nx\n6\n";
        QTest::newRow("white keys") << whiteKeys << QList<int>{69, 60, 62, 61, 72, 48, 71, 127}
                                    << std::vector<long double>{440, 264, 297, none, 528, 132, 495, 528 * 16 * 1.5L};
        // A linear mapping puts one degree on each key and repeats at the period.
        QTest::newRow("linear") << "0\n0\n127\n60\n60\n264\n0\n" << QList<int>{60, 61, 66, 67, 59, 53}
                                << std::vector<long double>{264, 297, 495, 528, 247.5L, 132};
        // Only keys 50..70 are retuned, the pattern's trailing keys are left out.
        QTest::newRow("range and short pattern")
            << "!\n3\n50\n70\n60\n60\n100\n7\n0\n2\n" << QList<int>{60, 61, 62, 63, 49, 71, 57}
            << std::vector<long double>{100, 125, none, 200, none, none, 50};
        // A formal octave of degree 4, a fifth: each repeat of the map rises by 3/2.
        QTest::newRow("fifth as formal octave") << "2\n0\n127\n60\n60\n200\n4\n0\n2\n"
                                                << QList<int>{60, 61, 62, 63, 58}
                                                << std::vector<long double>{200, 250, 300, 375, 200 / 1.5L};
        QTest::newRow("reference on an unmapped key") << QString(whiteKeys).replace("\n69\n440.0\n", "\n61\n440.0\n")
                                                      << QList<int>{60, 69} << std::vector<long double>{none, none};
        QTest::newRow("windows line ends and comments after values")
            << "! m\r\n1\r\n0\r\n127\r\n60\r\n69\r\n440 Hz\r\n1\r\n0 first\r\n" << QList<int>{69, 70}
            << std::vector<long double>{440, 495};
    }

    void playsKeys()
    {
        QFETCH(QString, text);
        QFETCH(QList<int>, keys);
        QFETCH(std::vector<long double>, frequencies);
        KeyboardMapping mapping;
        QString error;
        QVERIFY2(parseKeyboardMapping(text, mapping, error), qPrintable(error));
        const std::vector<long double> table = mappedFrequencies(justMajor(), mapping);
        QCOMPARE(table.size(), std::size_t(128));
        for (int i = 0; i < keys.size(); ++i) {
            const long double got = table[keys[i]];
            const long double expected = frequencies[i];
            if (std::isnan(expected))
                QVERIFY2(std::isnan(got), qPrintable(QString("key %1: %2").arg(keys[i]).arg(double(got))));
            else
                QVERIFY2(std::fabs(got / expected - 1) < 1e-15L,
                         qPrintable(QString("key %1: %2, not %3").arg(keys[i]).arg(double(got)).arg(double(expected))));
        }
    }

    void refusesMalformed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("empty") << "" << "line 1: the mapping ends before the formal octave";
        QTest::newRow("no formal octave") << "12\n0\n127\n60\n69\n440\n" << "line 7: the mapping ends before the formal octave";
        QTest::newRow("negative size") << "-1\n0\n127\n60\n69\n440\n0\n" << "line 1: '-1' is not a map size";
        QTest::newRow("note not a number") << "0\n0\nlast\n60\n69\n440\n0\n" << "line 3: 'last' is not a whole number";
        QTest::newRow("zero frequency") << "0\n0\n127\n60\n69\n0\n0\n" << "line 6: '0' is not a frequency from 0.001 to 1000000 Hz";
        QTest::newRow("infinite frequency") << "0\n0\n127\n60\n69\ninf\n0\n" << "line 6: 'inf' is not a frequency from 0.001 to 1000000 Hz";
        QTest::newRow("bad entry") << "2\n0\n127\n60\n69\n440\n0\n0\ny\n" << "line 9: 'y' is not a whole number";
        QTest::newRow("negative degree") << "2\n0\n127\n60\n69\n440\n0\n0\n-2\n" << "line 9: '-2' is not a scale degree or x";
    }

    void refusesMalformed()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        KeyboardMapping mapping;
        mapping.mapSize = 99;
        QString problem;
        QVERIFY(!parseKeyboardMapping(text, mapping, problem));
        QCOMPARE(problem, error);
        QCOMPARE(mapping.mapSize, 99);
    }

    void writtenMappingReadsBack()
    {
        KeyboardMapping mapping;
        mapping.mapSize = 5;
        mapping.firstNote = 10;
        mapping.lastNote = 100;
        mapping.middleNote = 62;
        mapping.referenceNote = 57;
        mapping.referenceFrequency = 432.123456789012345678L;
        mapping.octaveDegree = 4;
        mapping.keys = {0, KeyboardMapping::unmappedKey, 1, 3, 2};
        const QString text = writeKeyboardMapping("m.kbm", mapping);
        QVERIFY(text.startsWith("! m.kbm\n!\n! Size of map:\n5\n"));
        QVERIFY(text.endsWith("! Mapping.\n0\nx\n1\n3\n2\n"));
        KeyboardMapping read;
        QString error;
        QVERIFY2(parseKeyboardMapping(text, read, error), qPrintable(error));
        QCOMPARE(read.mapSize, 5);
        QCOMPARE(read.firstNote, 10);
        QCOMPARE(read.lastNote, 100);
        QCOMPARE(read.middleNote, 62);
        QCOMPARE(read.referenceNote, 57);
        QVERIFY(std::fabs(read.referenceFrequency / mapping.referenceFrequency - 1) < 1e-17L);
        QCOMPARE(read.octaveDegree, 4);
        QCOMPARE(read.keys, mapping.keys);
    }
};

QTEST_APPLESS_MAIN(TestKeyboardMapping)
#include "tst_keyboardmapping.moc"
