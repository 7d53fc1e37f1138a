#include "scalespacedelegate.h"

#include "scalespace.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QPointer>

ScaleSpaceDelegate::ScaleSpaceDelegate(ScaleSpace* scaleSpace, QObject* parent)
    : QStyledItemDelegate(parent),
      scaleSpace(scaleSpace),
      midlightColour(QGuiApplication::palette().color(QPalette::Midlight)),
      midColour(QGuiApplication::palette().color(QPalette::Mid)),
      highlightColour(QGuiApplication::palette().color(QPalette::Highlight))
{
}

void ScaleSpaceDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.isValid())
        return;

    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);

    const bool alternate = itemShouldBeAltColour(index.row(), index.column());
    const bool hovered = opt.state.testFlag(QStyle::State_MouseOver);
    painter->fillRect(opt.rect, alternate != hovered ? midColour : midlightColour);

    const bool focusedSelection = opt.state.testFlag(QStyle::State_Selected) && opt.state.testFlag(QStyle::State_HasFocus);
    if (focusedSelection || lastSelectedIndex == index) {
        painter->save();
        painter->setPen(QPen(QBrush(highlightColour, Qt::SolidPattern), 2.0, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(QRectF(opt.rect).adjusted(1, 1, -1, -1));
        painter->restore();

        // Repainting the framed cell itself on the next pass would repaint it on
        // every pass for as long as it is visible. Only a change of the framed
        // cell needs a repaint: the cell that carried the frame before.
        if (lastSelectedIndex && *lastSelectedIndex != index)
            repaintLater(*lastSelectedIndex);
        lastSelectedIndex = index;
    }

    opt.backgroundBrush = Qt::NoBrush;
    opt.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver | QStyle::State_HasFocus);
    opt.features &= ~QStyleOptionViewItem::HasDecoration;
    const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
}

bool ScaleSpaceDelegate::itemShouldBeAltColour(const int& row, const int& column) const
{
    const int n = scaleSpace ? scaleSpace->noteCount() : 0;
    if (n <= 0)
        return false; // a space without notes has no repetitions to tell apart
    return (row / n) % 2 != (column / n) % 2;
}

std::optional<QModelIndex> ScaleSpaceDelegate::getLastSelectedIndex() const
{
    return lastSelectedIndex;
}

void ScaleSpaceDelegate::setLastSelectedIndex(std::optional<QModelIndex> index) const
{
    if (lastSelectedIndex == index)
        return;
    // Both the cell that loses the frame and the one that gains it must be redrawn.
    if (lastSelectedIndex)
        repaintLater(*lastSelectedIndex);
    if (index)
        repaintLater(*index);
    lastSelectedIndex = std::move(index);
}

void ScaleSpaceDelegate::setLastSelectedIndex(QModelIndex index) const
{
    setLastSelectedIndex(std::optional<QModelIndex>(index));
}

void ScaleSpaceDelegate::repaintLater(const QModelIndex& index) const
{
    auto* view = qobject_cast<QAbstractItemView*>(parent());
    if (!view || !index.isValid())
        return;
    QPointer<QAbstractItemView> guard(view);
    const int row = index.row();
    const int column = index.column();
    QMetaObject::invokeMethod(
        view->viewport(),
        [guard, row, column] {
            if (!guard || !guard->model())
                return;
            const QModelIndex cell = guard->model()->index(row, column);
            if (cell.isValid())
                guard->viewport()->update(guard->visualRect(cell));
        },
        Qt::QueuedConnection);
}
