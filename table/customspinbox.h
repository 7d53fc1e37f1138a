#ifndef CUSTOMSPINBOX_H
#define CUSTOMSPINBOX_H

#include <QSpinBox>

/// A spin box whose number can be neither clicked, selected nor typed: it
/// changes only through its arrows, the wheel, step keys and setValue.
class CustomSpinBox : public QSpinBox
{
    Q_OBJECT

public:
    explicit CustomSpinBox(QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void stepBy(int steps) override;

private:
    /// The line edit selects its text after a step or on focus; undo that once it has done so.
    void deselectLater();
};

#endif // CUSTOMSPINBOX_H
