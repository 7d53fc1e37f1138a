#ifndef CUSTOMHEADERVIEW_H
#define CUSTOMHEADERVIEW_H

#include <QHeaderView>

#include <vector>

class QAction;
class QMenu;

/// A header of the interval table: each section is one note of the shown range.
/// A left click reports the note; the context menu inserts, deletes, fills or
/// clears. The view only emits; the main window acts.
class CustomHeaderView : public QHeaderView
{
    Q_OBJECT

public:
    CustomHeaderView(Qt::Orientation orientation, QWidget* parent = nullptr);

    /// Shows these sections, and no others, as the notes of the note selection: in bold
    /// on a tint of the highlight colour.
    void setMarkedSections(const std::vector<int>& sections);
    const std::vector<int>& markedSections() const;

signals:
    void leftClicked(int note);
    void addNote(int noteToAdd, bool cameFromAddBefore = false);
    void deleteNote(int noteToDelete);
    void fillSelection();
    void clearSelection();

public slots:
    /// Enables or disables the menu entry with that object name; an unknown name changes nothing.
    void enableAction(const QString& actionName, const bool& shouldBeEnabled = true);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    void initStyleOptionForIndex(QStyleOptionHeader* option, int logicalIndex) const override;

private:
    int sectionAt(const QPoint& position) const;
    bool isMarked(int section) const;

    /// Sorted ascending.
    std::vector<int> marked;

    QMenu* contextMenu;
    QAction* addAfterAction;
    QAction* addBeforeAction;
    QAction* delNoteAction;
    QAction* fillAction;
    QAction* clearAction;
};

#endif // CUSTOMHEADERVIEW_H
