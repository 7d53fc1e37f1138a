#include "tunereport.h"

#include "numberformat.h"
#include "tuningtext.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

/// Right-aligned columns, two spaces apart, the header first.
QString alignedTable(const QStringList& header, const QList<QStringList>& rows)
{
    QList<int> widths;
    for (const QString& title : header)
        widths << static_cast<int>(title.size());
    for (const QStringList& row : rows) {
        for (int column = 0; column < row.size() && column < widths.size(); ++column)
            widths[column] = std::max(widths[column], static_cast<int>(row.at(column).size()));
    }
    const auto line = [&widths](const QStringList& cells) {
        QStringList padded;
        for (int column = 0; column < cells.size() && column < widths.size(); ++column)
            padded << cells.at(column).rightJustified(widths[column]);
        return padded.join(QStringLiteral("  ")) + QLatin1Char('\n');
    };
    QString text = line(header);
    for (const QStringList& row : rows)
        text += line(row);
    return text;
}

QString ratioText(const NearestRatio& ratio)
{
    if (std::isnan(ratio.offsetCents))
        return QStringLiteral("-");
    return QStringLiteral("%1/%2").arg(ratio.numerator).arg(ratio.denominator);
}

QString offsetText(const NearestRatio& ratio)
{
    return std::isnan(ratio.offsetCents) ? QStringLiteral("-") : roundedCents(ratio.offsetCents);
}

/// A size as the fraction it is, or as a decimal when it is none.
QString sizeText(const long double& size)
{
    NearestRatio fraction;
    return exactFraction(size, fraction) ? ratioText(fraction) : ldtqs(size, 10, false);
}

/// The pairs from the largest error down. Errors are compared as shown, rounded, so
/// that errors that differ only by rounding noise keep the order of their notes.
std::vector<std::size_t> byShownError(const TuningAnalysis& analysis)
{
    std::vector<long double> shown;
    shown.reserve(analysis.pairs.size());
    for (const PairError& pair : analysis.pairs) {
        const long double size = std::round(std::fabs(pair.errorCents) * 1000);
        shown.push_back(std::isnan(size) ? -1 : size);
    }
    std::vector<std::size_t> order(analysis.pairs.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(), [&shown](std::size_t a, std::size_t b) { return shown[a] > shown[b]; });
    return order;
}

} // namespace

QString tuningReportText(const MadeTuning& made, const TuningAnalysis& analysis)
{
    QStringList notes;
    for (const int note : made.notes)
        notes << QString::number(note);
    QString text = QStringLiteral("Tuning report: %1\n").arg(made.spaceName);
    text += QStringLiteral("Notes:   %1\n").arg(notes.join(QStringLiteral(", ")));
    text += QStringLiteral("Weights: %1\n").arg(made.unweighted     ? QStringLiteral("uniform (ignored by the search)")
                                                 : made.typedWeights ? QStringLiteral("typed (kept in the file)")
                                                                     : QStringLiteral("benedetti"));
    text += QStringLiteral("Cutoff:  %1\n").arg(ldtqs(made.cutoff, 6, false));
    text += QStringLiteral("All figures in cents; an error is the tuned size minus the scale space's.\n");

    text += QStringLiteral("\nNotes, against the scale space, the simplest ratio within %1 cents and the nearest "
                           "ratio with terms up to %2\n")
                .arg(ldtqs(analysis.ratioToleranceCents, 6, false))
                .arg(analysis.ratioLimit);
    QList<QStringList> noteRows;
    for (const NoteDeviation& note : analysis.notes)
        noteRows << QStringList{QString::number(note.note),    roundedCents(note.tunedCents),
                                roundedCents(note.spaceCents), roundedCents(note.differenceCents),
                                ratioText(note.simplest),      offsetText(note.simplest),
                                ratioText(note.nearest),       offsetText(note.nearest)};
    text += alignedTable({QStringLiteral("Note"), QStringLiteral("Tuned"), QStringLiteral("Space"),
                          QStringLiteral("Difference"), QStringLiteral("Simplest ratio"), QStringLiteral("Offset"),
                          QStringLiteral("Nearest ratio"), QStringLiteral("Offset")},
                         noteRows);

    text += QStringLiteral("\nIntervals, largest error first\n");
    QList<QStringList> pairRows;
    for (const std::size_t index : byShownError(analysis)) {
        const PairError& pair = analysis.pairs[index];
        pairRows << QStringList{QString::number(made.notes[static_cast<std::size_t>(pair.low)]),
                                QString::number(made.notes[static_cast<std::size_t>(pair.high)]),
                                sizeText(pair.target),
                                roundedCents(ratioToCents(pair.target)),
                                roundedCents(ratioToCents(pair.tuned)),
                                roundedCents(pair.errorCents),
                                ldtqs(pair.weight, 6, false)};
    }
    text += alignedTable({QStringLiteral("From"), QStringLiteral("To"), QStringLiteral("Target ratio"),
                          QStringLiteral("Target"), QStringLiteral("Tuned"), QStringLiteral("Error"),
                          QStringLiteral("Weight")},
                         pairRows);

    text += QStringLiteral("\nTotals\n");
    text += QStringLiteral("Weighted RMS error:   %1\n").arg(roundedCents(analysis.weightedRmsCents));
    QString worst = roundedCents(analysis.maxAbsErrorCents);
    if (analysis.maxErrorPair >= 0) {
        const PairError& pair = analysis.pairs[static_cast<std::size_t>(analysis.maxErrorPair)];
        worst += QStringLiteral(" (%1 to %2)")
                     .arg(made.notes[static_cast<std::size_t>(pair.low)])
                     .arg(made.notes[static_cast<std::size_t>(pair.high)]);
    }
    text += QStringLiteral("Largest error:        %1\n").arg(worst);
    text += QStringLiteral("Mean absolute error:  %1\n").arg(roundedCents(analysis.meanAbsErrorCents));
    return text;
}
