// The number style of the cell texts, kept apart from the model's cache code.
#include "scalespacemodel.h"

void ScaleSpaceModel::setNumberStyle(const NumberStyle& style)
{
    if (style == numberStyle)
        return;
    beginResetModel();
    numberStyle = style;
    updateDisplayCaches();
    endResetModel();
}

NumberStyle ScaleSpaceModel::getNumberStyle() const
{
    return numberStyle;
}
