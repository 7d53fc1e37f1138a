#ifndef CUSTOMSPINBOX_H
#define CUSTOMSPINBOX_H

#include <QSpinBox>

#include <optional>

/// A spin box that changes through its arrows, the wheel, step keys, setValue and
/// typed numbers. A typed number takes effect on Enter or when the box loses the
/// focus, not at every digit, and one outside the bounds is set to the nearest bound.
/// Taking the focus selects the number, so typing replaces it; clicks on the number
/// do nothing else, and a step leaves it unselected.
class CustomSpinBox : public QSpinBox
{
    Q_OBJECT

public:
    explicit CustomSpinBox(QWidget* parent = nullptr);

signals:
    /// A typed number lay outside the bounds; the box now shows the nearest bound.
    void typedValueClamped(const QString& typed, int shown);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void stepBy(int steps) override;
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;

private:
    /// The line edit selects its text after a step; undo that once it has done so.
    void deselectLater();
    /// The typed whole number, without prefix and suffix; nullopt when the text is none.
    std::optional<qlonglong> typedNumber(const QString& input) const;
};

#endif // CUSTOMSPINBOX_H
