#ifndef SCALESPACEDELEGATE_H
#define SCALESPACEDELEGATE_H

#include <QColor>
#include <QModelIndex>
#include <QStyledItemDelegate>

#include <optional>

class ScaleSpace;

/// Paints the interval table: blocks of N x N cells alternate their background
/// for every pair of repetitions (N notes per repetition), the hovered cell flips
/// colour, and the selected, focused cell gets a frame in the highlight colour.
/// The last framed cell is remembered so the main window can restore it after a
/// model reset; it keeps its frame until another cell is framed or it is cleared.
class ScaleSpaceDelegate : public QStyledItemDelegate
{
public:
    ScaleSpaceDelegate(ScaleSpace* scaleSpace, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    /// True when the row's and the column's repetitions differ in parity.
    bool itemShouldBeAltColour(const int& row, const int& column) const;

    std::optional<QModelIndex> getLastSelectedIndex() const;
    void setLastSelectedIndex(std::optional<QModelIndex> index) const;
    void setLastSelectedIndex(QModelIndex index) const;

private:
    /// Queues a repaint of a cell of the owning view for the next pass of the event loop.
    void repaintLater(const QModelIndex& index) const;

    ScaleSpace* scaleSpace;
    mutable std::optional<QModelIndex> lastSelectedIndex;
    QColor midlightColour;
    QColor midColour;
    QColor highlightColour;
};

#endif // SCALESPACEDELEGATE_H
