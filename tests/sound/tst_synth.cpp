#include "phrase.h"
#include "phrasestream.h"
#include "pitchmeter.h"
#include "synth.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr long double middleC = 261.6255653005986L;

std::vector<long double> onMiddleC(const std::vector<long double>& ratios)
{
    std::vector<long double> frequencies;
    for (const long double ratio : ratios)
        frequencies.push_back(middleC * ratio);
    return frequencies;
}

// Just intonation on middle C: the chromatic scale of 5-limit ratios, 13 notes with the octave.
std::vector<long double> justScale()
{
    return onMiddleC({1.0L, 16.0L / 15, 9.0L / 8, 6.0L / 5, 5.0L / 4, 4.0L / 3, 45.0L / 32, 3.0L / 2, 8.0L / 5,
                      5.0L / 3, 9.0L / 5, 15.0L / 8, 2.0L});
}

qint64 frameOf(double seconds)
{
    return std::llround(seconds * pcm::sampleRate);
}

int peak(const std::vector<qint16>& samples)
{
    int most = 0;
    for (const qint16 sample : samples)
        most = std::max(most, std::abs(int(sample)));
    return most;
}

} // namespace

Q_DECLARE_METATYPE(std::vector<long double>)

class TestSynth final : public QObject
{
    Q_OBJECT

private slots:
    void phraseNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("phrase");
        QTest::newRow("scale") << "scale" << true << int(Phrase::Scale);
        QTest::newRow("chord") << "chord" << true << int(Phrase::Chord);
        QTest::newRow("capital") << "Scale" << false << -1;
        QTest::newRow("plural") << "chords" << false << -1;
        QTest::newRow("empty") << "" << false << -1;
    }

    void phraseNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, ok);
        QFETCH(int, phrase);
        Phrase read = Phrase::Chord;
        QCOMPARE(readPhrase(name, read), ok);
        if (ok)
            QCOMPARE(int(read), phrase);
    }

    void phrasesLayOutTheNotes_data()
    {
        QTest::addColumn<std::vector<long double>>("frequencies");
        QTest::newRow("one note") << std::vector<long double>{440};
        QTest::newRow("triad") << std::vector<long double>{261, 329, 392};
        QTest::newRow("a stray note above the last") << std::vector<long double>{200, 450, 300};
        QTest::newRow("13 notes") << justScale();
    }

    /// Scale: every tuned note alone and in order, then the lowest and highest
    /// together once the last has ended. Chord: all of them at once.
    void phrasesLayOutTheNotes()
    {
        QFETCH(std::vector<long double>, frequencies);
        const std::size_t n = frequencies.size();
        const long double lowest = *std::min_element(frequencies.begin(), frequencies.end());
        const long double highest = *std::max_element(frequencies.begin(), frequencies.end());

        const std::vector<SoundNote> scale = makePhrase(Phrase::Scale, frequencies);
        QCOMPARE(scale.size(), n + (n > 1 ? 2 : 1));
        for (std::size_t i = 0; i < n; ++i) {
            QCOMPARE(scale[i].frequency, frequencies[i]);
            QVERIFY(scale[i].length > 0.2);
            // The next one is the next scale note or the closing pair.
            QVERIFY2(scale[i].onset + scale[i].length <= scale[i + 1].onset, "notes overlap");
        }
        const SoundNote& closing = scale[n];
        QCOMPARE(closing.frequency, lowest);
        QVERIFY(closing.length >= 1);
        if (n > 1) {
            QCOMPARE(scale[n + 1].frequency, highest);
            QCOMPARE(scale[n + 1].onset, closing.onset);
            QCOMPARE(scale[n + 1].length, closing.length);
        }

        const std::vector<SoundNote> chord = makePhrase(Phrase::Chord, frequencies);
        QCOMPARE(chord.size(), n);
        for (std::size_t i = 0; i < n; ++i) {
            QCOMPARE(chord[i].frequency, frequencies[i]);
            QCOMPARE(chord[i].onset, chord[0].onset);
            QCOMPARE(chord[i].length, chord[0].length);
        }
        QVERIFY(chord[0].length >= 1);
    }

    void noFrequenciesGiveSilence()
    {
        QVERIFY(makePhrase(Phrase::Scale, {}).empty());
        QVERIFY(makePhrase(Phrase::Chord, {}).empty());
        const Synth synth({});
        QCOMPARE(synth.frameCount(), 0);
        QVERIFY(synth.renderAll().empty());
    }

    void scaleNotesSoundAtTheirFrequencies_data()
    {
        QTest::addColumn<std::vector<long double>>("frequencies");
        QTest::newRow("just scale on middle C") << justScale();
        QTest::newRow("quarter tones on low A") << std::vector<long double>{55.0L, 55.0L * std::exp2(1.0L / 24),
                                                                            55.0L * std::exp2(2.0L / 24), 110.0L};
        QTest::newRow("high register") << std::vector<long double>{1760.0L, 2217.461L, 3520.0L, 5274.041L};
    }

    /// Each note's fundamental, measured over the steady part of its segment, lies
    /// within 0.1 cent of the frequency asked for and is the note's strongest partial.
    void scaleNotesSoundAtTheirFrequencies()
    {
        QFETCH(std::vector<long double>, frequencies);
        const std::vector<SoundNote> notes = makePhrase(Phrase::Scale, frequencies);
        const std::vector<qint16> samples = Synth(notes).renderAll();
        for (std::size_t i = 0; i < frequencies.size(); ++i) {
            const SoundNote& note = notes[i];
            // Past the attack and before the release.
            const std::vector<double> steady = pitchmeter::leftChannel(
                samples, frameOf(note.onset + 0.03), frameOf(note.onset + note.length - 0.08));
            QVERIFY(steady.size() > 10000);
            const double expected = double(frequencies[i]);
            const double measured = pitchmeter::strongestFrequency(steady, expected);
            const double error = pitchmeter::cents(expected, measured);
            QVERIFY2(std::abs(error) < 0.1, qPrintable(QStringLiteral("note %1: %2 Hz measured, %3 Hz expected (%4 cents)")
                                                           .arg(i).arg(measured, 0, 'f', 6).arg(expected, 0, 'f', 6)
                                                           .arg(error)));
            const double fundamental = pitchmeter::magnitude(steady, measured);
            QVERIFY(fundamental > 1000);
            QVERIFY(fundamental > 2 * pitchmeter::magnitude(steady, 2 * measured));
        }
    }

    /// No click where a note starts or ends: silence before, silence after, and only
    /// small steps between adjacent samples during the first and last millisecond.
    void notesStartAndEndWithoutClicks()
    {
        const std::vector<SoundNote> notes = makePhrase(Phrase::Scale, justScale());
        const std::vector<qint16> samples = Synth(notes).renderAll();
        const int bound = 32767 / 200; // 0.5 % of full scale
        const qint64 ms = frameOf(0.001);
        const auto loudest = [&](qint64 from, qint64 to) {
            double most = 0;
            for (const double value : pitchmeter::leftChannel(samples, from, to))
                most = std::max(most, std::abs(value));
            return most;
        };
        const auto largestStep = [&](qint64 from, qint64 to) {
            const std::vector<double> part = pitchmeter::leftChannel(samples, from, to);
            double most = 0;
            for (std::size_t i = 1; i < part.size(); ++i)
                most = std::max(most, std::abs(part[i] - part[i - 1]));
            return most;
        };
        // The closing notes start together; the others sound alone.
        for (std::size_t i = 0; i < notes.size(); ++i) {
            const qint64 start = frameOf(notes[i].onset);
            const qint64 end = frameOf(notes[i].onset + notes[i].length);
            if (start > 0)
                QCOMPARE(samples[std::size_t(2 * (start - 1))], qint16(0));
            QVERIFY2(largestStep(start - 1, start + ms) <= bound, qPrintable(QString("start of note %1").arg(i)));
            QVERIFY2(largestStep(end - ms, end + 1) <= bound, qPrintable(QString("end of note %1").arg(i)));
            // The note does sound in between: a check that would pass on silence proves nothing.
            QVERIFY(loudest(start + 20 * ms, start + 30 * ms) > 10 * bound);
        }
        QCOMPARE(samples.back(), qint16(0));
    }

    void loudMixesStayBelowFullScale_data()
    {
        QTest::addColumn<std::vector<long double>>("frequencies");
        QTest::newRow("13-note chord") << justScale();
        // In unison every note starts in phase: the partials add up fully.
        QTest::newRow("40 notes in unison") << std::vector<long double>(40, 110.0L);
        std::vector<long double> cluster;
        for (int i = 0; i < 100; ++i)
            cluster.push_back(100.0L * std::exp2(i / 24.0L));
        QTest::newRow("100-note cluster") << cluster;
    }

    void loudMixesStayBelowFullScale()
    {
        QFETCH(std::vector<long double>, frequencies);
        const std::vector<qint16> samples = Synth(makePhrase(Phrase::Chord, frequencies)).renderAll();
        const int loudest = peak(samples);
        QVERIFY2(loudest <= int(pcm::peakLevel * 32767) + 1, qPrintable(QString::number(loudest)));
        QVERIFY2(loudest < 32767, "clipped");
        QVERIFY2(loudest > 32767 / 20, qPrintable(QString("too quiet: %1").arg(loudest)));
    }

    /// Reading the stream in pieces of any size gives the whole rendering.
    void streamGivesTheWholeRendering()
    {
        const std::vector<SoundNote> notes = makePhrase(Phrase::Scale, onMiddleC({1.0L, 1.5L, 2.0L}));
        const std::vector<qint16> whole = Synth(notes).renderAll();
        PhraseStream stream(notes);
        QVERIFY(stream.open(QIODevice::ReadOnly));
        QCOMPARE(stream.frameCount() * 2, qint64(whole.size()));
        QCOMPARE(stream.bytesAvailable(), qint64(whole.size()) * 2);
        QByteArray read;
        const qint64 sizes[] = {4001, 7, 65536, 3, 10000};
        for (int i = 0; !stream.atEnd() && i < 100000; ++i) {
            read += stream.read(sizes[i % 5]);
        }
        QVERIFY(stream.atEnd());
        QCOMPARE(stream.read(4096).size(), 0);
        QCOMPARE(read.size(), qsizetype(whole.size() * 2));
        const auto* streamed = reinterpret_cast<const qint16*>(read.constData());
        int mostApart = 0;
        for (std::size_t i = 0; i < whole.size(); ++i)
            mostApart = std::max(mostApart, std::abs(int(streamed[i]) - int(whole[i])));
        // Starting a piece recomputes the phase exactly rather than carrying it on: at most a rounding apart.
        QVERIFY2(mostApart <= 1, qPrintable(QString::number(mostApart)));
    }

    /// Silence after the phrase: the sound as before, then exactly that many zero frames.
    void streamEndsWithTheSilenceAsked()
    {
        const std::vector<SoundNote> notes = makePhrase(Phrase::Scale, onMiddleC({1.0L, 1.5L}));
        const std::vector<qint16> whole = Synth(notes).renderAll();
        PhraseStream stream(notes);
        QVERIFY(stream.open(QIODevice::ReadOnly));
        stream.setTrailingSilence(frameOf(0.2));
        QCOMPARE(stream.totalFrameCount(), stream.frameCount() + frameOf(0.2));
        QByteArray read;
        while (!stream.atEnd())
            read += stream.read(3001 * pcm::bytesPerFrame);
        QCOMPARE(read.size(), qsizetype(whole.size() * 2 + frameOf(0.2) * pcm::bytesPerFrame));
        const auto* streamed = reinterpret_cast<const qint16*>(read.constData());
        for (std::size_t i = 0; i < whole.size(); ++i)
            QVERIFY(std::abs(int(streamed[i]) - int(whole[i])) <= 1);
        QVERIFY(std::all_of(streamed + whole.size(), streamed + read.size() / 2, [](qint16 s) { return s == 0; }));
    }

    void fadeOutRampsToSilence_data()
    {
        QTest::addColumn<double>("stopAt");    // seconds into the phrase
        QTest::addColumn<int>("fadeFrames");
        QTest::newRow("mid-note, 8 ms") << 0.2 << int(frameOf(0.008));
        QTest::newRow("chord, 5 ms") << 1.0 << int(frameOf(0.005));
        QTest::newRow("one frame") << 0.3 << 1;
    }

    /// A stop mid-wave: from the frame it is asked at, the sound falls smoothly to 0
    /// within the fade, and nothing but silence follows.
    void fadeOutRampsToSilence()
    {
        QFETCH(double, stopAt);
        QFETCH(int, fadeFrames);
        const std::vector<SoundNote> notes = makePhrase(Phrase::Scale, onMiddleC({1.0L, 1.25L, 1.5L}));
        const std::vector<qint16> whole = Synth(notes).renderAll();
        PhraseStream stream(notes);
        QVERIFY(stream.open(QIODevice::ReadOnly));
        stream.setTrailingSilence(frameOf(0.1));
        const qint64 stop = frameOf(stopAt);
        QByteArray read = stream.read(stop * pcm::bytesPerFrame);
        int loud = 0; // loud where it is stopped, so the fade has something to do
        for (qint64 i = stop; i < stop + frameOf(0.01); ++i)
            loud = std::max(loud, std::abs(int(whole[std::size_t(2 * i)])));
        QVERIFY(loud > 1000);
        stream.fadeOut(fadeFrames);
        QVERIFY(stream.isFading());
        QCOMPARE(stream.frameCount(), stop + fadeFrames);
        while (!stream.atEnd())
            read += stream.read(777 * pcm::bytesPerFrame);
        QCOMPARE(read.size() / pcm::bytesPerFrame, qsizetype(stop + fadeFrames + frameOf(0.1)));
        const auto* streamed = reinterpret_cast<const qint16*>(read.constData());
        const auto frames = read.size() / pcm::bytesPerFrame;
        int largestStep = 0;
        for (qsizetype i = 1; i < frames; ++i)
            largestStep = std::max(largestStep, std::abs(int(streamed[2 * i]) - int(streamed[2 * (i - 1)])));
        int wholeStep = 0;
        for (std::size_t i = 2; i < whole.size(); i += 2)
            wholeStep = std::max(wholeStep, std::abs(int(whole[i]) - int(whole[i - 2])));
        for (qsizetype i = stop; i < frames; ++i) {
            const int sample = streamed[2 * i];
            if (i >= stop + fadeFrames)
                QCOMPARE(sample, 0);
            else
                QVERIFY(std::abs(sample) <= std::abs(int(whole[std::size_t(2 * i)])) + 1);
        }
        // No jump larger than the wave itself makes, when the fade has room.
        if (fadeFrames >= frameOf(0.005))
            QVERIFY2(largestStep <= wholeStep + 1, qPrintable(QString("%1 > %2").arg(largestStep).arg(wholeStep)));
        // A second stop changes nothing.
        stream.fadeOut(1);
        QCOMPARE(stream.frameCount(), stop + fadeFrames);
    }

    /// Notes nobody can hear are left out; they neither make noise nor quieten the others.
    void unplayableNotesAreLeftOut()
    {
        const SoundNote good{440, 0.1, 0.5};
        const std::vector<qint16> alone = Synth({good}).renderAll();
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const std::vector<SoundNote> junk = {{0, 0, 1},
                                             {-440, 0, 1},
                                             {std::numeric_limits<long double>::quiet_NaN(), 0, 1},
                                             {std::numeric_limits<long double>::infinity(), 0, 1},
                                             {30000, 0, 1},
                                             {440, nan, 1},
                                             {440, 0, 0},
                                             {440, 0, -1}};
        std::vector<SoundNote> mixed = junk;
        mixed.push_back(good);
        QCOMPARE(Synth(mixed).renderAll(), alone);
        QCOMPARE(Synth(junk).frameCount(), 0);
    }

    /// Partials that would fold back below half the sample rate are not rendered.
    void highNotesDoNotAlias()
    {
        const std::vector<qint16> samples = Synth({{8000, 0, 0.5}}).renderAll();
        const std::vector<double> steady = pitchmeter::leftChannel(samples, frameOf(0.05), frameOf(0.4));
        const double fundamental = pitchmeter::magnitude(steady, 8000);
        QVERIFY(fundamental > 1000);
        QVERIFY(pitchmeter::magnitude(steady, 16000) > fundamental / 10); // the second partial sounds
        // The third partial, 24 kHz, would fold back to 20.1 kHz.
        QVERIFY(pitchmeter::magnitude(steady, 44100 - 24000) < fundamental / 1000);
    }
};

QTEST_APPLESS_MAIN(TestSynth)
#include "tst_synth.moc"
