#include "customspinbox.h"

#include <QEvent>
#include <QLineEdit>
#include <QTimer>

CustomSpinBox::CustomSpinBox(QWidget* parent)
    : QSpinBox(parent)
{
    lineEdit()->setFocusPolicy(Qt::NoFocus);
    lineEdit()->installEventFilter(this);
    // Every value change resets the table and trims the note selection: typing 1024
    // must not pass through 1, 10 and 102 on its way.
    setKeyboardTracking(false);
}

bool CustomSpinBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineEdit()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::FocusIn:
            return true;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void CustomSpinBox::focusInEvent(QFocusEvent* event)
{
    QAbstractSpinBox::focusInEvent(event);
    // Whatever is typed next replaces the number instead of joining it.
    QTimer::singleShot(0, this, [this] { lineEdit()->selectAll(); });
}

void CustomSpinBox::stepBy(int steps)
{
    QAbstractSpinBox::stepBy(steps);
    deselectLater();
}

std::optional<qlonglong> CustomSpinBox::typedNumber(const QString& input) const
{
    QString text = input;
    if (!prefix().isEmpty() && text.startsWith(prefix()))
        text.remove(0, prefix().size());
    if (!suffix().isEmpty() && text.endsWith(suffix()))
        text.chop(suffix().size());
    bool ok = false;
    const qlonglong number = text.trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

QValidator::State CustomSpinBox::validate(QString& input, int& pos) const
{
    const QValidator::State state = QSpinBox::validate(input, pos);
    // A number past the maximum may be typed; Enter then sets the maximum and says so.
    if (state == QValidator::Invalid) {
        if (const auto number = typedNumber(input); number && *number > maximum())
            return QValidator::Intermediate;
    }
    return state;
}

void CustomSpinBox::fixup(QString& input) const
{
    QSpinBox::fixup(input);
    const auto number = typedNumber(input);
    if (!number || (*number >= minimum() && *number <= maximum()))
        return;
    const int nearest = *number < minimum() ? minimum() : maximum();
    const QString typed = input;
    input = textFromValue(nearest);
    // fixup is const, the signal is not; the box itself does not change here.
    emit const_cast<CustomSpinBox*>(this)->typedValueClamped(typed.trimmed(), nearest);
}

void CustomSpinBox::deselectLater()
{
    QTimer::singleShot(0, this, [this] { lineEdit()->deselect(); });
}
