#include "messagebox.h"

#include <QAbstractButton>

namespace messageBox {
namespace {

Answerer& currentAnswerer()
{
    static Answerer answerer;
    return answerer;
}

} // namespace

void setAnswerer(Answerer answerer)
{
    currentAnswerer() = std::move(answerer);
}

QMessageBox::StandardButton ask(QWidget* parent, const QString& title, const QString& text,
                                QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton,
                                const QMap<QMessageBox::StandardButton, QString>& buttonTexts)
{
    if (const Answerer& answerer = currentAnswerer())
        return answerer({Request::Kind::Question, title, text, buttons, buttonTexts});
    QMessageBox box(QMessageBox::Question, title, text, buttons, parent);
    for (auto label = buttonTexts.begin(); label != buttonTexts.end(); ++label) {
        if (QAbstractButton* button = box.button(label.key()))
            button->setText(label.value());
    }
    box.setObjectName(QStringLiteral("questionBox"));
    box.setDefaultButton(defaultButton);
    const int answer = box.exec();
    return box.clickedButton() ? box.standardButton(box.clickedButton())
                               : static_cast<QMessageBox::StandardButton>(answer);
}

void warn(QWidget* parent, const QString& title, const QString& text)
{
    if (const Answerer& answerer = currentAnswerer()) {
        answerer({Request::Kind::Warning, title, text, QMessageBox::Ok, {}});
        return;
    }
    QMessageBox::warning(parent, title, text);
}

} // namespace messageBox
