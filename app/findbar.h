#ifndef FINDBAR_H
#define FINDBAR_H

#include <QWidget>

class QLabel;
class QLineEdit;
class QTextEdit;

/// A bar that finds text in a text view as it is typed: Return finds the next
/// place, Shift+Return the one before, both going round the end; Escape hides it.
class FindBar final : public QWidget
{
    Q_OBJECT

public:
    explicit FindBar(QTextEdit* view, QWidget* parent = nullptr);

    /// Shows the bar with its text selected, ready for typing.
    void start();

    QLineEdit* field() const { return edit; }
    /// Says "Not found" when the text is nowhere in the view.
    QLabel* statusLabel() const { return status; }

public slots:
    void findNext();
    void findPrevious();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    /// Looks for the field's text from the view's cursor onward (backward: before it),
    /// going round the end once; from the start of the current match while typing.
    void find(bool backward, bool fromMatchStart);

    QTextEdit* view;
    QLineEdit* edit;
    QLabel* status;
};

#endif // FINDBAR_H
