#include "keyboardmapping.h"

#include "numberformat.h"
#include "tuningmap.h"

#include <QStringList>

#include <cmath>
#include <limits>
#include <optional>

// The keyboard mapping format, as Scala's documentation of .kbm files gives it: lines
// starting with "!" are comments; then, one per line, the size of the map (0 for a
// linear mapping), the first and last MIDI note to retune, the middle note where the
// first entry of the mapping lies, the reference note, its frequency, the scale degree
// to take as formal octave, and one entry per key of the map: a scale degree, or "x"
// for a key left unmapped (unmapped keys at the end may be left out).

namespace {

// The ratio of degree (any integer) of scale to its 1/1, repeating at the last pitch.
long double scaleRatio(const ScalaScale& scale, const int& degree)
{
    const int count = static_cast<int>(scale.pitches.size());
    const int periods = floorDivide(degree, count);
    const int step = degree - periods * count;
    const long double base = step == 0 ? 1 : scale.pitches[static_cast<std::size_t>(step - 1)];
    return base * std::pow(scale.pitches.back(), static_cast<long double>(periods));
}

// The ratio key plays to the middle note's degree 0; none for an unmapped key.
std::optional<long double> keyRatio(const ScalaScale& scale, const KeyboardMapping& mapping, const int& key)
{
    const int steps = key - mapping.middleNote;
    if (mapping.mapSize == 0)
        return scaleRatio(scale, steps);
    const int repeats = floorDivide(steps, mapping.mapSize);
    const int index = steps - repeats * mapping.mapSize;
    if (index >= static_cast<int>(mapping.keys.size()) || mapping.keys[static_cast<std::size_t>(index)] < 0)
        return std::nullopt;
    const long double octave = mapping.octaveDegree == 0 ? scale.pitches.back() : scaleRatio(scale, mapping.octaveDegree);
    return scaleRatio(scale, mapping.keys[static_cast<std::size_t>(index)])
           * std::pow(octave, static_cast<long double>(repeats));
}

} // namespace

KeyboardMapping keyboardMappingOf(const TuningMap& map)
{
    KeyboardMapping mapping;
    mapping.mapSize = map.getDegreeCount();
    mapping.firstNote = midiNotes::lowest;
    mapping.lastNote = midiNotes::highest;
    mapping.middleNote = map.getPlacement().baseNote;
    mapping.referenceNote = map.getPlacement().referenceNote;
    mapping.referenceFrequency = map.getPlacement().referenceFrequency;
    mapping.octaveDegree = map.getDegreeCount();
    for (int degree = 0; degree < map.getDegreeCount(); ++degree)
        mapping.keys.push_back(degree);
    return mapping;
}

QString writeKeyboardMapping(const QString& fileName, const KeyboardMapping& mapping)
{
    QString text;
    const auto line = [&text](const QString& comment, const QString& value) {
        text += QStringLiteral("! %1\n%2\n").arg(comment, value);
    };
    text += QStringLiteral("! %1\n!\n").arg(fileName);
    line(QStringLiteral("Size of map:"), QString::number(mapping.mapSize));
    line(QStringLiteral("First MIDI note number to retune:"), QString::number(mapping.firstNote));
    line(QStringLiteral("Last MIDI note number to retune:"), QString::number(mapping.lastNote));
    line(QStringLiteral("Middle note where the first entry of the mapping is mapped to:"),
         QString::number(mapping.middleNote));
    line(QStringLiteral("Reference note for which frequency is given:"), QString::number(mapping.referenceNote));
    // Eighteen digits carry the frequency well past a millionth of a cent.
    line(QStringLiteral("Frequency to tune the above note to:"), ldtqs(mapping.referenceFrequency, 18, false));
    line(QStringLiteral("Scale degree to consider as formal octave:"), QString::number(mapping.octaveDegree));
    text += QStringLiteral("! Mapping.\n");
    for (const int degree : mapping.keys)
        text += (degree < 0 ? QStringLiteral("x") : QString::number(degree)) + QLatin1Char('\n');
    return text;
}

bool parseKeyboardMapping(const QString& text, KeyboardMapping& mapping, QString& error)
{
    KeyboardMapping result;
    const QStringList lines = text.split(QLatin1Char('\n'));
    constexpr int headerValues = 7;
    int values = 0;
    int lineNumber = 0;
    for (const QString& rawLine : lines) {
        ++lineNumber;
        const QString line = rawLine.trimmed();
        if (line.startsWith(QLatin1Char('!')) || line.isEmpty())
            continue;
        if (values >= headerValues && static_cast<int>(result.keys.size()) == result.mapSize)
            break;
        const QString word = line.section(QLatin1Char(' '), 0, 0).section(QLatin1Char('\t'), 0, 0);
        const auto problem = [&](const QString& what) {
            error = QStringLiteral("line %1: '%2' is not %3").arg(lineNumber).arg(word, what);
            return false;
        };
        bool ok = false;
        if (values == 5) {
            if (!readLongDouble(word, result.referenceFrequency) || !midiNotes::isFrequency(result.referenceFrequency))
                return problem(QStringLiteral("a frequency from 0.001 to 1000000 Hz"));
        } else if (values >= headerValues && word.compare(QLatin1String("x"), Qt::CaseInsensitive) == 0) {
            result.keys.push_back(KeyboardMapping::unmappedKey);
        } else {
            const int number = word.toInt(&ok);
            if (!ok)
                return problem(QStringLiteral("a whole number"));
            switch (values) {
            case 0:
                if (number < 0)
                    return problem(QStringLiteral("a map size"));
                result.mapSize = number;
                break;
            case 1: result.firstNote = number; break;
            case 2: result.lastNote = number; break;
            case 3: result.middleNote = number; break;
            case 4: result.referenceNote = number; break;
            case 6:
                if (number < 0)
                    return problem(QStringLiteral("a scale degree"));
                result.octaveDegree = number;
                break;
            default:
                if (number < 0)
                    return problem(QStringLiteral("a scale degree or x"));
                result.keys.push_back(number);
            }
        }
        ++values;
    }
    if (values < headerValues) {
        error = QStringLiteral("line %1: the mapping ends before the formal octave").arg(lineNumber);
        return false;
    }
    mapping = result;
    return true;
}

std::vector<long double> mappedFrequencies(const ScalaScale& scale, const KeyboardMapping& mapping)
{
    std::vector<long double> table(midiNotes::count, std::numeric_limits<long double>::quiet_NaN());
    if (scale.pitches.empty())
        return table;
    const std::optional<long double> reference = keyRatio(scale, mapping, mapping.referenceNote);
    if (!reference)
        return table;
    for (int key = std::max(mapping.firstNote, midiNotes::lowest); key <= std::min(mapping.lastNote, midiNotes::highest);
         ++key) {
        if (const std::optional<long double> ratio = keyRatio(scale, mapping, key))
            table[static_cast<std::size_t>(key)] = mapping.referenceFrequency * (*ratio / *reference);
    }
    return table;
}
