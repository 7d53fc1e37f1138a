#include "customheaderview.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>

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
