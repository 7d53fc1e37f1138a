#ifndef MODELFIXTURE_H
#define MODELFIXTURE_H

// Scale spaces and helpers shared by the table model tests.

#include "../engine/testpatterns.h"
#include "scalespacemodel.h"

#include <QSignalSpy>

#include <cmath>

Q_DECLARE_METATYPE(long double)

/// Twelve equal steps of the octave: no stored size is a simple fraction.
inline SizePattern equalTwelvePattern()
{
    std::vector<long double> steps;
    for (int k = 1; k <= 12; ++k)
        steps.push_back(std::pow(2.0L, k / 12.0L));
    return equalPattern(steps);
}

/// The text a cell shows, through the view's road (data() with the display role).
inline QString shown(const ScaleSpaceModel& model, int row, int column)
{
    return model.data(model.index(row, column), Qt::DisplayRole).toString();
}

/// The cells announced by dataChanged, as (top, left, bottom, right) rows of ints.
inline QList<QList<int>> changedRanges(const QSignalSpy& spy)
{
    QList<QList<int>> ranges;
    for (const QList<QVariant>& arguments : spy) {
        const auto topLeft = arguments.at(0).value<QModelIndex>();
        const auto bottomRight = arguments.at(1).value<QModelIndex>();
        ranges.append({topLeft.row(), topLeft.column(), bottomRight.row(), bottomRight.column()});
    }
    return ranges;
}

#endif // MODELFIXTURE_H
