/*
 * Checks the conversion between long double and text in both directions: formatting by precision
 * and style, reading numbers back, and parsing fractions. A test with a _data slot runs once per
 * row of that table and fetches its columns by name and type, so both must match between the two
 * slots. The expected values need a long double with a wider range and more digits than double.
 * Text in the stored form must read back to the same value, whatever the global locale does to
 * ordinary streams.
 */
#include "numberformat.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <locale>
#include <sstream>
#include <stdexcept>

// Test columns are stored as QVariant, which needs the type registered before addColumn and QFETCH
// can use it.
Q_DECLARE_METATYPE(long double)

class TestNumberFormat final : public QObject
{
    Q_OBJECT

private slots:
    // Precision counts the digits after the point in scientific form but the significant digits in
    // general form, where trailing zeros are dropped: 1.5 at 4 gives "1.5", not "1.500".
    void ldtqs_data()
    {
        QTest::addColumn<long double>("value");
        QTest::addColumn<int>("precision");
        QTest::addColumn<bool>("scientific");
        QTest::addColumn<QString>("expected");
        QTest::newRow("700 scientific") << 700.0L << 4 << true << "7.0000e+02";
        QTest::newRow("1/6 scientific") << 1.0L / 6 << 4 << true << "1.6667e-01";
        QTest::newRow("0 scientific") << 0.0L << 4 << true << "0.0000e+00";
        QTest::newRow("1 scientific") << 1.0L << 4 << true << "1.0000e+00";
        QTest::newRow("1 general") << 1.0L << 4 << false << "1";
        QTest::newRow("1.5 general") << 1.5L << 4 << false << "1.5";
        QTest::newRow("fifth of 12-tet") << std::pow(2.0L, 7.0L / 12) << 4 << false << "1.498";
        QTest::newRow("fifth of 12-tet, 15 digits") << std::pow(2.0L, 7.0L / 12) << 15 << false << "1.49830707687668";
        // Four significant digits of 701.955 are 702.0, and the trailing zero goes with its point.
        QTest::newRow("rounds to integer") << 701.955L << 4 << false << "702";
        // General form turns to an exponent once the decimal exponent reaches the precision, here
        // 6 against 4. The next row has exponent -4, the smallest that still prints plainly.
        QTest::newRow("large") << 1234567.0L << 4 << false << "1.235e+06";
        QTest::newRow("small") << 0.0001234L << 4 << false << "0.0001234";
        // General form treats precision 0 as one significant digit, so 1.5 rounds to 2.
        QTest::newRow("precision 0") << 1.5L << 0 << false << "2";
        QTest::newRow("precision 0 scientific") << 1.5L << 0 << true << "2e+00";
        QTest::newRow("file form") << 1.5L << 21 << true << "1.500000000000000000000e+00";
        QTest::newRow("infinity") << std::numeric_limits<long double>::infinity() << 4 << false << "inf";
        QTest::newRow("minus infinity") << -std::numeric_limits<long double>::infinity() << 4 << true << "-inf";
        QTest::newRow("not a number") << std::numeric_limits<long double>::quiet_NaN() << 4 << true << "nan";
    }

    void ldtqs()
    {
        QFETCH(long double, value);
        QFETCH(int, precision);
        QFETCH(bool, scientific);
        QFETCH(QString, expected);
        QCOMPARE(::ldtqs(value, precision, scientific), expected);
    }

    // Both forms are formatted while the foreign punctuation is in force, and the probe stream
    // shows that it really was.
    void ldtqsIgnoresLocale()
    {
        // A global C++ locale with a decimal comma and digit grouping, available on every system.
        struct GermanPunctuation : std::numpunct<char>
        {
            char do_decimal_point() const override { return ','; }
            char do_thousands_sep() const override { return '.'; }
            // The character's numeric value is the group size, so this means groups of three
            // digits.
            std::string do_grouping() const override { return "\3"; }
        };
        // The locale takes ownership of the facet and deletes it with its last reference, so there
        // is no delete here.
        const std::locale saved = std::locale::global(std::locale(std::locale::classic(), new GermanPunctuation));
        std::ostringstream probe;
        probe << 1234.5;
        const QString general = ::ldtqs(1234.5L, 15, false);
        const QString scientific = ::ldtqs(1234.5L, 21, true);
        // Restored before the comparisons: a failing QCOMPARE returns at once and would leave the
        // changed locale to the tests that follow.
        std::locale::global(saved);

        QCOMPARE(probe.str(), std::string("1.234,5"));
        QCOMPARE(general, QString("1234.5"));
        QCOMPARE(scientific, QString("1.234500000000000000000e+03"));
    }

    void readLongDouble_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wholeText");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<long double>("expected");
        QTest::newRow("stored form") << "1.500000000000000000000e+00" << true << true << 1.5L;
        // Far above the largest double, about 1.8e308, so reading by way of double would fail
        // here.
        QTest::newRow("beyond double") << "1e4000" << true << true << 1e4000L;
        QTest::newRow("leading space") << "  2.25" << true << true << 2.25L;
        QTest::newRow("trailing text refused") << "2.25abc" << true << false << 0.0L;
        QTest::newRow("trailing text ignored") << "2.25abc" << false << true << 2.25L;
        QTest::newRow("comma is no separator") << "1,5" << true << false << 0.0L;
        QTest::newRow("empty") << "" << true << false << 0.0L;
        QTest::newRow("letters") << "abc" << false << false << 0.0L;
        QTest::newRow("overflow") << "1e5000" << true << false << 0.0L;
        // A nonzero number too small to represent is refused, while a written zero, in the next
        // row, is accepted.
        QTest::newRow("underflow to zero") << "1e-5000" << true << false << 0.0L;
        QTest::newRow("zero") << "0" << true << true << 0.0L;
        QTest::newRow("infinity") << "-inf" << true << true << -std::numeric_limits<long double>::infinity();
    }

    void readLongDouble()
    {
        QFETCH(QString, text);
        QFETCH(bool, wholeText);
        QFETCH(bool, accepted);
        QFETCH(long double, expected);
        // No row expects -7, so finding it afterwards proves that refused text leaves the caller's
        // value untouched.
        long double value = -7;
        QCOMPARE(::readLongDouble(text, value, wholeText), accepted);
        QCOMPARE(value, accepted ? expected : -7.0L);
    }

    void readLongDoubleIsExact()
    {
        // 22 significant digits identify every long double: the stored text reads back bit for bit.
        for (const long double value : {std::pow(2.0L, 1.0L / 15), 16.0L / 15, 45.0L / 32, std::pow(2.0L, 21.0L / 22)}) {
            long double back = 0;
            // Precision 21 in scientific form gives one digit before the point and 21 after it,
            // which makes the 22.
            QVERIFY(::readLongDouble(::ldtqs(value, 21, true), back));
            QCOMPARE(back, value);
        }
    }

    void parseFraction_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<long double>("expected");
        QTest::newRow("integer") << "3" << 3.0L;
        QTest::newRow("negative integer") << "-5" << -5.0L;
        QTest::newRow("fraction") << "-3/2" << -1.5L;
        QTest::newRow("mixed") << "1 1/2" << 1.5L;
        // The sign covers the whole mixed number, -(1 + 1/2), and not just the integer part, which
        // would give -0.5.
        QTest::newRow("negative mixed") << "-1 1/2" << -1.5L;
        // An integer zero has no sign, so the minus must be taken from the text.
        QTest::newRow("negative zero mixed") << "-0 1/2" << -0.5L;
        QTest::newRow("spaces around") << "  3/2  " << 1.5L;
        // The text still counts as a fraction although its number does not fit, and the value
        // comes out as 0.
        QTest::newRow("too large for 32 bits") << "99999999999" << 0.0L;
        QTest::newRow("fraction in long double") << "1/3" << 1.0L / 3;
    }

    void parseFraction()
    {
        QFETCH(QString, text);
        QFETCH(long double, expected);
        QCOMPARE(::parseFraction(text), expected);
        QVERIFY(isFractionText(text));
    }

    void parseFractionFailures_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("zero denominator") << "7/0" << "Denominator cannot be zero";
        QTest::newRow("mixed zero denominator") << "2 1/0" << "Denominator cannot be zero";
        QTest::newRow("decimal") << "1.5" << "Invalid fraction format";
        // Spaces around the whole text are accepted, but not around the slash.
        QTest::newRow("spaced slash") << "3 / 2" << "Invalid fraction format";
        QTest::newRow("empty") << "" << "Invalid fraction format";
        QTest::newRow("words") << "three" << "Invalid fraction format";
    }

    // The exception's type and its message are tied together: invalid_argument for a bad format,
    // runtime_error for a zero denominator. Neither type derives from the other, so the order of
    // the handlers does not matter.
    void parseFractionFailures()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        try {
            ::parseFraction(text);
            // Reached only when parseFraction returned normally.
            QFAIL("no exception");
        } catch (const std::invalid_argument& error) {
            QCOMPARE(QString(error.what()), message);
            QCOMPARE(message, QString("Invalid fraction format"));
        } catch (const std::runtime_error& error) {
            QCOMPARE(QString(error.what()), message);
            QCOMPARE(message, QString("Denominator cannot be zero"));
        }
    }

    // Each row gives one value in all three styles. The kind travels as an int and is cast back in
    // the test.
    void styledNumber_data()
    {
        QTest::addColumn<long double>("value");
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("precision");
        QTest::addColumn<QString>("scientific");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("fractions");
        const int size = int(NumberKind::Size);
        const int cents = int(NumberKind::Cents);
        const int weight = int(NumberKind::Weight);
        const long double semitone = std::pow(2.0L, 1.0L / 12);
        QTest::newRow("1") << 1.0L << size << 4 << "1" << "1.0000" << "1/1";
        // 16/15 is 1.06666..., so four significant digits give 1.067 and four decimals give
        // 1.0667.
        QTest::newRow("16/15") << 16.0L / 15 << size << 4 << "1.067" << "1.0667" << "16/15";
        QTest::newRow("5/4") << 5.0L / 4 << size << 4 << "1.25" << "1.2500" << "5/4";
        QTest::newRow("3/2 at precision 2") << 3.0L / 2 << size << 2 << "1.5" << "1.50" << "3/2";
        QTest::newRow("1/2") << 0.5L << size << 4 << "0.5" << "0.5000" << "1/2";
        // With no simple ratio to show, the fraction style gives the same text as the plain one.
        QTest::newRow("2^(1/12)") << semitone << size << 4 << "1.059" << "1.0595" << "1.0595";
        // Fifteen significant digits round to 1.05946309435930 and lose the final zero, while
        // fifteen decimals keep the last 5.
        QTest::newRow("2^(1/12) at 15") << semitone << size << 15 << "1.0594630943593"
                                        << "1.059463094359295" << "1.059463094359295";
        // Four decimals would show 0.0000, so even the plain style keeps the exponent.
        QTest::newRow("1e-12") << 1e-12L << size << 4 << "1e-12" << "1e-12" << "1e-12";
        QTest::newRow("3.7e5") << 3.7e5L << size << 4 << "3.7e+05" << "370000.0000" << "370000.0000";
        // Plain cents have two decimals at precision 4, while the scientific form still has four.
        QTest::newRow("cents of 16/15") << 1200 * std::log2(16.0L / 15) << cents << 4 << "1.1173e+02" << "111.73"
                                        << "111.73";
        QTest::newRow("cents 0") << 0.0L << cents << 4 << "0.0000e+00" << "0.00" << "0.00";
        QTest::newRow("cents below unison") << -1200 * std::log2(16.0L / 15) << cents << 4 << "-1.1173e+02"
                                            << "-111.73" << "-111.73";
        // Four decimals would leave a single significant digit, 0.0007, so the plain style gives
        // two digits and an exponent. At precision 8, in the last row, there is room for decimals
        // again.
        QTest::newRow("weight 6.94e-4") << 6.94e-4L << weight << 4 << "6.9400e-04" << "6.9e-4" << "6.9e-4";
        QTest::newRow("weight 1/6") << 1.0L / 6 << weight << 4 << "1.6667e-01" << "0.1667" << "0.1667";
        QTest::newRow("weight 1") << 1.0L << weight << 4 << "1.0000e+00" << "1.0000" << "1.0000";
        QTest::newRow("weight 0.005 keeps decimals") << 0.005L << weight << 4 << "5.0000e-03" << "0.0050"
                                                     << "0.0050";
        QTest::newRow("weight 6.94e-4 at 8") << 6.94e-4L << weight << 8 << "6.94000000e-04" << "0.00069400"
                                             << "0.00069400";
    }

    void styledNumber()
    {
        QFETCH(long double, value);
        QFETCH(int, kind);
        QFETCH(int, precision);
        QFETCH(QString, scientific);
        QFETCH(QString, plain);
        QFETCH(QString, fractions);
        const auto numberKind = NumberKind(kind);
        QCOMPARE(::styledNumber(value, precision, numberKind, NumberStyle::Scientific), scientific);
        QCOMPARE(::styledNumber(value, precision, numberKind, NumberStyle::Plain), plain);
        QCOMPARE(::styledNumber(value, precision, numberKind, NumberStyle::Fractions), fractions);
        // Scientific is the formatting the window has always used.
        QCOMPARE(scientific, ::ldtqs(value, precision, numberKind != NumberKind::Size));
    }
};

QTEST_APPLESS_MAIN(TestNumberFormat)
#include "tst_numberformat.moc"
