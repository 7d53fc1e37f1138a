// Table cell focus: keeping the user's cell across model resets.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "scalespacedelegate.h"

ScaleSpaceDelegate* MainWindow::tableDelegate() const
{
    return dynamic_cast<ScaleSpaceDelegate*>(ui->scaleSpaceTable->itemDelegate());
}

void MainWindow::resetSelection()
{
    if (const ScaleSpaceDelegate* delegate = tableDelegate())
        delegate->setLastSelectedIndex(std::nullopt);
    ui->scaleSpaceTable->selectionModel()->clearSelection();
    ui->scaleSpaceTable->setCurrentIndex(QModelIndex());
}

void MainWindow::postModelResetSelect(const QModelIndex& index, const std::optional<QModelIndex>& toUpdate)
{
    QTableView* table = ui->scaleSpaceTable;
    const int range = model->getRange();
    if (index.row() < range && index.column() < range) {
        table->setFocus(Qt::OtherFocusReason);
        table->setCurrentIndex(index);
        table->scrollTo(index, QAbstractItemView::EnsureVisible);
        table->selectionModel()->select(index, QItemSelectionModel::Current);
        if (toUpdate)
            table->update(*toUpdate);
    } else {
        table->selectionModel()->select(index, QItemSelectionModel::Deselect);
        if (const ScaleSpaceDelegate* delegate = tableDelegate())
            delegate->setLastSelectedIndex(std::nullopt);
    }
}

void MainWindow::keepTableCell(const std::function<void()>& change)
{
    const QItemSelectionModel* selection = ui->scaleSpaceTable->selectionModel();
    std::optional<QModelIndex> first;
    std::optional<QModelIndex> remembered;
    if (selection->hasSelection()) {
        first = selection->selectedIndexes().first();
        if (const ScaleSpaceDelegate* delegate = tableDelegate())
            remembered = delegate->getLastSelectedIndex();
    }
    change();
    if (first)
        postModelResetSelect(*first, remembered);
}
