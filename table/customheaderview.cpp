#include "customheaderview.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

#include <algorithm>

namespace {

QAction* addEntry(QMenu* menu, const QString& text, const QString& objectName)
{
    QAction* action = menu->addAction(text);
    action->setObjectName(objectName);
    return action;
}

} // namespace

CustomHeaderView::CustomHeaderView(Qt::Orientation orientation, QWidget* parent)
    : QHeaderView(orientation, parent),
      contextMenu(new QMenu(this)),
      addAfterAction(addEntry(contextMenu, tr("Insert After"), QStringLiteral("addAfter"))),
      addBeforeAction(addEntry(contextMenu, tr("Insert Before"), QStringLiteral("addBefore"))),
      delNoteAction(addEntry(contextMenu, tr("Delete"), QStringLiteral("delNote"))),
      fillAction(addEntry(contextMenu, tr("Fill Selection"), QStringLiteral("fill"))),
      clearAction(addEntry(contextMenu, tr("Clear Selection"), QStringLiteral("clear")))
{
}

void CustomHeaderView::enableAction(const QString& actionName, const bool& shouldBeEnabled)
{
    const auto actions = contextMenu->actions();
    for (QAction* action : actions) {
        if (action->objectName() == actionName) {
            action->setEnabled(shouldBeEnabled);
            return;
        }
    }
}

void CustomHeaderView::setMarkedSections(const std::vector<int>& sections)
{
    std::vector<int> sorted = sections;
    std::sort(sorted.begin(), sorted.end());
    if (sorted == marked)
        return;
    marked = std::move(sorted);
    viewport()->update();
}

const std::vector<int>& CustomHeaderView::markedSections() const
{
    return marked;
}

bool CustomHeaderView::isMarked(int section) const
{
    return std::binary_search(marked.begin(), marked.end(), section);
}

void CustomHeaderView::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    if (!isMarked(logicalIndex)) {
        QHeaderView::paintSection(painter, rect, logicalIndex);
        return;
    }
    painter->save();
    QFont bold = painter->font();
    bold.setBold(true);
    painter->setFont(bold);
    QHeaderView::paintSection(painter, rect, logicalIndex);
    painter->restore();
}

void CustomHeaderView::initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const
{
    QHeaderView::initStyleOptionForIndex(option, logicalIndex);
    if (!isMarked(logicalIndex))
        return;
    // A light tint, so the number stays as readable as on the other sections.
    const QColor base = option->palette.color(QPalette::Button);
    const QColor highlight = option->palette.color(QPalette::Highlight);
    constexpr qreal share = 0.35;
    const QColor tint = QColor::fromRgbF(base.redF() + (highlight.redF() - base.redF()) * share,
                                         base.greenF() + (highlight.greenF() - base.greenF()) * share,
                                         base.blueF() + (highlight.blueF() - base.blueF()) * share);
    option->palette.setColor(QPalette::Button, tint);
    option->palette.setColor(QPalette::Window, tint);
}

int CustomHeaderView::sectionAt(const QPoint& position) const
{
    return logicalIndexAt(orientation() == Qt::Horizontal ? position.x() : position.y());
}

void CustomHeaderView::mousePressEvent(QMouseEvent* event)
{
    const int section = sectionAt(event->position().toPoint());
    if (event->button() == Qt::LeftButton && section >= 0)
        emit leftClicked(section);
    QHeaderView::mousePressEvent(event);
}

void CustomHeaderView::contextMenuEvent(QContextMenuEvent* event)
{
    const int section = sectionAt(event->pos());
    if (section < 0) {
        event->ignore(); // no note under the pointer: no menu
        return;
    }

    const QAction* chosen = contextMenu->exec(event->globalPos());
    if (chosen == addAfterAction)
        emit addNote(section + 1, false);
    else if (chosen == addBeforeAction)
        emit addNote(section, true);
    else if (chosen == delNoteAction)
        emit deleteNote(section);
    else if (chosen == fillAction)
        emit fillSelection();
    else if (chosen == clearAction)
        emit clearSelection();
    event->accept();
}
