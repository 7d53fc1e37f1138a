// Keyboard shortcuts, clipboard and tooltips, seen through the application-wide event filter.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "globals.h"
#include "numberformat.h"
#include "scalespacedelegate.h"
#include "tuningtext.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QTableView>
#include <QToolTip>

#include <iomanip>
#include <locale>
#include <sstream>

namespace {

bool isArrow(const int& key)
{
    return key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down;
}

/// A cell value as the clipboard carries it: scientific, 21 digits after the point.
QString clipboardText(const long double& value)
{
    std::ostringstream out;
    out.imbue(std::locale::classic());
    out << std::scientific << std::setprecision(21) << value;
    return QString::fromStdString(out.str());
}

} // namespace

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        // Keys typed into other windows, such as a file dialog or a header menu, are theirs.
        const auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || widget->window() != this)
            break;
        // An open menu bar or popup steers with the arrows, Tab and Space itself.
        if (QApplication::activePopupWidget() || qobject_cast<const QMenuBar*>(widget))
            break;
        const auto& key = static_cast<const QKeyEvent&>(*event);
        // Escape first drops what was typed into a cell, as item views do; its own rule follows.
        if (key.key() == Qt::Key_Escape)
            discardCellEditor(watched);
        if (QWidget* editor = cellEditor(watched)) {
            // Sizes such as "1 3/4" need the space; typed text is never dropped by Tab.
            if (key.key() == Qt::Key_Space)
                break;
            if (key.key() == Qt::Key_Tab || key.key() == Qt::Key_Backtab)
                commitCellEditor(editor);
        }
        // The cell keys need a current cell; the window's keys work without one too.
        if (watched == ui->scaleSpaceTable && ui->scaleSpaceTable->currentIndex().isValid() && handleTableKey(key))
            return true;
        if (handleWindowKey(key))
            return true;
        break;
    }
    case QEvent::ToolTip:
        if (watched == ui->scaleSpaceTable->viewport()) {
            const auto& help = static_cast<const QHelpEvent&>(*event);
            const QModelIndex cell = ui->scaleSpaceTable->indexAt(help.pos());
            if (cell.isValid())
                QToolTip::showText(help.globalPos(), makeTooltipText(cell), ui->scaleSpaceTable, QRect(), -1);
            return true;
        }
        break;
    case QEvent::FocusIn:
        // Going to the output box lets go of the table's frame; the current index stays.
        if (watched == ui->temperamentBox) {
            if (const ScaleSpaceDelegate* delegate = tableDelegate())
                delegate->setLastSelectedIndex(std::nullopt);
            ui->scaleSpaceTable->selectionModel()->clearSelection();
            return true;
        }
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

QWidget* MainWindow::cellEditor(QObject* watched) const
{
    QTableView* table = ui->scaleSpaceTable;
    auto* editor = qobject_cast<QWidget*>(watched);
    while (editor && editor->parentWidget() != table->viewport())
        editor = editor->parentWidget();
    if (!editor || editor != table->indexWidget(table->currentIndex()))
        return nullptr;
    return editor;
}

bool MainWindow::discardCellEditor(QObject* watched)
{
    QWidget* editor = cellEditor(watched);
    if (!editor)
        return false;
    // The view's own slot closes the editor without handing its text to the model.
    QMetaObject::invokeMethod(ui->scaleSpaceTable, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget*, editor),
                              Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::RevertModelCache));
    return true;
}

void MainWindow::commitCellEditor(QWidget* editor)
{
    // As Enter does: the text goes to the model, which says why if it refuses it.
    QTableView* table = ui->scaleSpaceTable;
    QMetaObject::invokeMethod(table, "commitData", Qt::DirectConnection, Q_ARG(QWidget*, editor));
    QMetaObject::invokeMethod(table, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget*, editor),
                              Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
}

bool MainWindow::handleTableKey(const QKeyEvent& key)
{
    const QModelIndex cur = ui->scaleSpaceTable->currentIndex();
    const bool shift = (key.modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier;

    if (key.matches(QKeySequence::Copy)) {
        QGuiApplication::clipboard()->setText(clipboardText(model->currentValue(cur.row(), cur.column())));
        return true;
    }
    if (key.matches(QKeySequence::Paste)) {
        model->setData(cur, QGuiApplication::clipboard()->text(), Qt::EditRole);
        return true;
    }
    switch (key.key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
        model->setData(cur, model->defaultText(), Qt::EditRole);
        return true;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (!shift)
            return false;
        jumpRepetition(key.key() == Qt::Key_Up ? -1 : key.key() == Qt::Key_Down ? 1 : 0,
                       key.key() == Qt::Key_Left ? -1 : key.key() == Qt::Key_Right ? 1 : 0);
        return true;
    default:
        return false;
    }
}

void MainWindow::jumpRepetition(const int& rowSteps, const int& columnSteps)
{
    const QModelIndex cur = ui->scaleSpaceTable->currentIndex();
    const int n = scaleSpace.noteCount();
    const int row = cur.row() + rowSteps * n;
    const int column = cur.column() + columnSteps * n;
    const int range = model->getRange();
    if (row < 0 || column < 0 || row >= range || column >= range)
        return;
    const ScaleSpaceDelegate* delegate = tableDelegate();
    if (!delegate || !delegate->getLastSelectedIndex())
        return;
    postModelResetSelect(model->index(row, column), cur);
}

bool MainWindow::handleWindowKey(const QKeyEvent& key)
{
    const int k = key.key();
    // The keypad's Enter, "+" and "-" carry the keypad modifier as well.
    const Qt::KeyboardModifiers modifiers = key.modifiers() & ~Qt::KeypadModifier;
    const bool ctrl = modifiers == Qt::ControlModifier;
    const bool shift = modifiers == Qt::ShiftModifier;
    const int n = scaleSpace.noteCount();
    const int range = model->getRange();
    QSpinBox* rangeBox = ui->rangeSpinBox;
    const ScaleSpaceDelegate* delegate = tableDelegate();
    const bool remembered = delegate && delegate->getLastSelectedIndex().has_value();

    // Shift+Tab arrives as Backtab; Tab's rule holds with any modifiers.
    if (k == Qt::Key_Tab || k == Qt::Key_Backtab) {
        swapDisplayMode();
        return true;
    }
    if (k == Qt::Key_Space) {
        swapIntervalMode();
        return true;
    }
    if (key.matches(QKeySequence::Save)) {
        handleSaveSubScaleSpace();
        return true;
    }
    // Ctrl+Shift+S itself: the platform's Save As sequence is empty on some desktops.
    if (key.matches(QKeySequence::SaveAs) || (k == Qt::Key_S && modifiers == (Qt::ControlModifier | Qt::ShiftModifier))) {
        handleSaveSubScaleSpaceAs();
        return true;
    }
    if (ctrl) {
        switch (k) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            ui->makeButton->click();
            return true;
        case Qt::Key_Delete:
            ui->cancelButton->click();
            return true;
        case Qt::Key_Backspace:
            ui->clearButton->click();
            return true;
        case Qt::Key_Up:
            ui->cutoffDial->setValue(ui->cutoffDial->value() + 1);
            return true;
        case Qt::Key_Down:
            ui->cutoffDial->setValue(ui->cutoffDial->value() - 1);
            return true;
        case Qt::Key_Left:
            ui->attenuationSlider->setValue(ui->attenuationSlider->value() - 1);
            return true;
        case Qt::Key_Right:
            ui->attenuationSlider->setValue(ui->attenuationSlider->value() + 1);
            return true;
        case Qt::Key_Plus:
            rangeBox->setValue(rangeBox->value() + 1);
            return true;
        case Qt::Key_Minus:
            rangeBox->setValue(rangeBox->value() - 1);
            return true;
        default:
            break;
        }
    }
    if (k == Qt::Key_Equal) {
        rangeBox->setValue(rangeBox->value() + 1);
        return true;
    }
    if (k == Qt::Key_Plus && shift) {
        if (settings::maxRange - n >= range)
            rangeBox->setValue(rangeBox->value() + n);
        return true;
    }
    if ((k == Qt::Key_Minus && shift) || k == Qt::Key_Underscore) {
        if (range > n + 1)
            rangeBox->setValue(rangeBox->value() - n);
        return true;
    }
    if (k == Qt::Key_Escape && (remembered || ui->scaleSpaceTable->selectionModel()->hasSelection())) {
        resetSelection();
        return true;
    }
    // Arrows move nothing until the table has a cell to come back to.
    return !remembered && isArrow(k);
}

QString MainWindow::makeTooltipText(const QModelIndex& index) const
{
    const Interval interval = model->interval(index.row(), index.column());
    const NumberStyle style = model->getNumberStyle();
    return QStringLiteral("Interval: [%1, %2]").arg(index.row() + 1).arg(index.column() + 1)
           + QStringLiteral("\nSize (d): ") + styledNumber(interval.size, 15, NumberKind::Size, style)
           + QStringLiteral("\nSize (c): ") + styledNumber(ratioToCents(interval.size), 15, NumberKind::Cents, style)
           + QStringLiteral("\nWeight: ") + styledNumber(interval.weight, 15, NumberKind::Weight, style);
}
