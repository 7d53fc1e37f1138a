#ifndef HEADERMENU_H
#define HEADERMENU_H

#include "customheaderview.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>

/// Test helpers that drive a header view as a user would.
namespace headermenu {

/// The centre of a section, in the header's viewport coordinates.
inline QPoint sectionCentre(const QHeaderView* header, int section)
{
    const int along = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
    return header->orientation() == Qt::Horizontal ? QPoint(along, header->height() / 2)
                                                    : QPoint(header->width() / 2, along);
}

/// Right-clicks at a point of the header and chooses the menu entry with that
/// object name; an empty name dismisses the menu. Returns whether a menu was shown.
inline bool choose(QHeaderView* header, const QPoint& position, const QString& entry)
{
    bool shown = false;
    QTimer::singleShot(0, header, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        shown = true;
        if (entry.isEmpty()) {
            menu->close();
            return;
        }
        menu->setActiveAction(menu->findChild<QAction*>(entry));
        QTest::keyClick(menu, Qt::Key_Return);
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, position, header->viewport()->mapToGlobal(position));
    QApplication::sendEvent(header->viewport(), &event);
    // A menu that did not open during the event must not pop up later either.
    QCoreApplication::processEvents();
    if (QWidget* stray = QApplication::activePopupWidget()) {
        stray->close();
        return true;
    }
    return shown;
}

/// Chooses a menu entry on a section.
inline bool chooseOnSection(QHeaderView* header, int section, const QString& entry)
{
    return choose(header, sectionCentre(header, section), entry);
}

} // namespace headermenu

#endif // HEADERMENU_H
