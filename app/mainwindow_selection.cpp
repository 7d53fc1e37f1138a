// Note selection: which notes of the shown range a tuning or a save works on.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "customheaderview.h"

#include <QFontMetrics>
#include <QGuiApplication>

#include <algorithm>
#include <numeric>

std::vector<int> MainWindow::notesToSave() const
{
    if (!selectedNotes.empty())
        return selectedNotes;
    std::vector<int> all(static_cast<std::size_t>(std::max(model->getRange(), 0)));
    std::iota(all.begin(), all.end(), 0);
    return all;
}

void MainWindow::handleHeaderLeftClicked(int logicalIndex)
{
    auto position = [this](int note) { return std::find(selectedNotes.begin(), selectedNotes.end(), note); };
    const bool wasSelected = position(logicalIndex) != selectedNotes.end();

    if (QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier)) {
        // Every repetition of the note inside the range goes the same way.
        const int notes = scaleSpace.noteCount();
        const int range = model->getRange();
        for (int note = scaleSpace.getBaseNote(logicalIndex); note < range; note += std::max(notes, 1)) {
            const auto it = position(note);
            if (wasSelected && it != selectedNotes.end())
                selectedNotes.erase(it);
            else if (!wasSelected && it == selectedNotes.end())
                selectedNotes.push_back(note);
        }
    } else if (wasSelected) {
        selectedNotes.erase(position(logicalIndex));
    } else {
        selectedNotes.push_back(logicalIndex);
    }
    std::sort(selectedNotes.begin(), selectedNotes.end());
    updateSelectionBox();
}

void MainWindow::handleFillSelection()
{
    selectedNotes.assign(static_cast<std::size_t>(std::max(model->getRange(), 0)), 0);
    std::iota(selectedNotes.begin(), selectedNotes.end(), 0);
    updateSelectionBox();
}

void MainWindow::clearNoteSelection()
{
    selectedNotes.clear();
    ui->selectionBox->clear();
    updateCutoffToolTip();
    markSelectedNotes();
}

void MainWindow::markSelectedNotes()
{
    for (QHeaderView* header : {ui->scaleSpaceTable->horizontalHeader(), ui->scaleSpaceTable->verticalHeader()}) {
        if (auto* custom = qobject_cast<CustomHeaderView*>(header))
            custom->setMarkedSections(selectedNotes);
    }
}

void MainWindow::updateSelectionBox()
{
    updateCutoffToolTip();
    markSelectedNotes();
    ui->selectionBox->clear();
    if (selectedNotes.empty())
        return;
    QStringList shown;
    shown.reserve(static_cast<qsizetype>(selectedNotes.size()));
    for (const int note : selectedNotes)
        shown << QString::number(note + 1);
    ui->selectionBox->appendPlainText(QStringLiteral("Selection: ") + shown.join(QStringLiteral(", ")));
}

void MainWindow::initialiseSelectionBox()
{
    const int height = QFontMetrics(ui->selectionBox->font()).height() + 2 * ui->selectionBox->contentsMargins().top() + 8;
    ui->selectionBox->setFixedHeight(height);
    ui->selectionBox->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}
