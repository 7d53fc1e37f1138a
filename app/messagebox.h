#ifndef MESSAGEBOX_H
#define MESSAGEBOX_H

#include <QMap>
#include <QMessageBox>
#include <QString>

#include <functional>

class QWidget;

/// The window's questions and warnings, behind one replaceable answerer so that tests
/// can answer them without a modal box ever blocking.
namespace messageBox {

/// What the window shows: a question offers buttons, a warning only Ok.
struct Request
{
    enum class Kind { Question, Warning };
    Kind kind;
    QString title;
    QString text;
    QMessageBox::StandardButtons buttons;
    /// Labels in place of the buttons' own, where the action is clearer named.
    QMap<QMessageBox::StandardButton, QString> buttonTexts;
};

using Answerer = std::function<QMessageBox::StandardButton(const Request& request)>;

/// Replaces the boxes with answerer; an empty function brings the real boxes back.
void setAnswerer(Answerer answerer);

/// Asks a question; the answer is one of buttons (the escape button when the box is closed).
QMessageBox::StandardButton ask(QWidget* parent, const QString& title, const QString& text,
                                QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
                                const QMap<QMessageBox::StandardButton, QString>& buttonTexts = {});

/// Shows a warning with an Ok button.
void warn(QWidget* parent, const QString& title, const QString& text);

} // namespace messageBox

#endif // MESSAGEBOX_H
