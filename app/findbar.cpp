#include "findbar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTextEdit>
#include <QToolButton>

FindBar::FindBar(QTextEdit* view, QWidget* parent)
    : QWidget(parent), view(view), edit(new QLineEdit(this)), status(new QLabel(this))
{
    setObjectName(QStringLiteral("findBar"));
    edit->setObjectName(QStringLiteral("findField"));
    edit->setPlaceholderText(QStringLiteral("Find in the guide"));
    edit->setClearButtonEnabled(true);
    edit->installEventFilter(this);
    status->setObjectName(QStringLiteral("findStatus"));

    auto* previous = new QToolButton(this);
    previous->setText(QStringLiteral("Previous"));
    previous->setToolTip(QStringLiteral("Find the place before (Shift+Return)"));
    auto* next = new QToolButton(this);
    next->setText(QStringLiteral("Next"));
    next->setToolTip(QStringLiteral("Find the next place (Return)"));
    auto* close = new QToolButton(this);
    close->setText(QStringLiteral("Close"));
    close->setToolTip(QStringLiteral("Hide the find bar (Escape)"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 2, 4, 2);
    layout->addWidget(new QLabel(QStringLiteral("Find:"), this));
    layout->addWidget(edit, 1);
    layout->addWidget(previous);
    layout->addWidget(next);
    layout->addWidget(status);
    layout->addWidget(close);

    connect(edit, &QLineEdit::textEdited, this, [this] { find(false, true); });
    connect(next, &QToolButton::clicked, this, &FindBar::findNext);
    connect(previous, &QToolButton::clicked, this, &FindBar::findPrevious);
    connect(close, &QToolButton::clicked, this, [this] {
        hide();
        this->view->setFocus();
    });
}

void FindBar::start()
{
    show();
    edit->setFocus(Qt::ShortcutFocusReason);
    edit->selectAll();
}

void FindBar::findNext()
{
    find(false, false);
}

void FindBar::findPrevious()
{
    find(true, false);
}

bool FindBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edit && event->type() == QEvent::KeyPress) {
        const auto& key = static_cast<const QKeyEvent&>(*event);
        if (key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter) {
            find(key.modifiers() & Qt::ShiftModifier, false);
            return true;
        }
        if (key.key() == Qt::Key_Escape) {
            hide();
            view->setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FindBar::find(bool backward, bool fromMatchStart)
{
    const QString text = edit->text();
    status->clear();
    if (text.isEmpty())
        return;
    const QTextDocument::FindFlags flags = backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    QTextCursor cursor = view->textCursor();
    // While typing, the match grows where it stands instead of jumping on.
    if (fromMatchStart && cursor.hasSelection())
        cursor.setPosition(cursor.selectionStart());
    QTextCursor found = view->document()->find(text, cursor, flags);
    if (found.isNull()) {
        cursor.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
        found = view->document()->find(text, cursor, flags);
    }
    if (found.isNull()) {
        status->setText(QStringLiteral("Not found"));
        return;
    }
    view->setTextCursor(found);
    view->ensureCursorVisible();
}
