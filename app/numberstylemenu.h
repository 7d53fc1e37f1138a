#ifndef NUMBERSTYLEMENU_H
#define NUMBERSTYLEMENU_H

#include "numberformat.h"

#include <QMenu>

class QActionGroup;

/// View > Number Style: how the table writes its numbers, Scientific, Plain or
/// Fractions, one checked at a time. The choice is remembered between runs.
class NumberStyleMenu : public QMenu
{
    Q_OBJECT

public:
    explicit NumberStyleMenu(QWidget* parent = nullptr);

    /// The checked style: the remembered one at first, Scientific when none is.
    NumberStyle style() const;

signals:
    /// The user checked another style; it is already remembered.
    void styleChosen(NumberStyle style);

private:
    QActionGroup* group;
};

#endif // NUMBERSTYLEMENU_H
