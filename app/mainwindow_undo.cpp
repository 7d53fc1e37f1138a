// Undo and redo of the changes to the scale space, and the guard that keeps unsaved
// changes from being lost when the window closes.
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "globals.h"
#include "patterndelta.h"
#include "scalespacedelegate.h"

#include <QAction>
#include <QCloseEvent>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>

namespace {

/// A note inserted or deleted from the table headers. The change is made by the window
/// before the command is pushed; undo and redo put back the whole state before or after.
/// Of the sizes it keeps only what the note changed (the state it starts from is always
/// the one the other direction ends in), so a step of a large space stays small.
class NoteChangeCommand : public QUndoCommand
{
public:
    NoteChangeCommand(MainWindow* window, MainWindow::SpaceSnapshot before, MainWindow::SpaceSnapshot after,
                      const QString& text)
        : window(window), before(std::move(before)), after(std::move(after))
    {
        toBefore = PatternDelta::between(this->after.pattern, this->before.pattern);
        toAfter = PatternDelta::between(this->before.pattern, this->after.pattern);
        this->before.pattern = {};
        this->after.pattern = {};
        setText(text);
    }

    void redo() override
    {
        // The first redo is the push: the change is already there.
        if (done)
            restore(after, toAfter);
        done = true;
    }

    void undo() override { restore(before, toBefore); }

private:
    void restore(MainWindow::SpaceSnapshot& snapshot, const PatternDelta& delta)
    {
        snapshot.pattern = delta.apply(window->currentSizePattern());
        window->restoreSnapshot(snapshot);
        snapshot.pattern = {};
    }

    MainWindow* window;
    MainWindow::SpaceSnapshot before;
    MainWindow::SpaceSnapshot after;
    PatternDelta toBefore;
    PatternDelta toAfter;
    bool done = false;
};

/// A change of the weight function or of the attenuation. It is an undo step of its own
/// so that every edit is undone under the weighting it was made with: undo never puts
/// back weights that a later change of the weighting has replaced. Steps of the
/// attenuation one after another (a slider drag) make one step.
class WeightingCommand : public QUndoCommand
{
public:
    WeightingCommand(MainWindow* window, const bool& attenuation, const int& value,
                     const MainWindow::WeightingControls& before, ScaleSpaceModel::WeightingRecord record,
                     const bool& typedWeights)
        : window(window), attenuation(attenuation), values{value}, before(before), record(std::move(record)),
          typedWeights(typedWeights)
    {
        setText(attenuation ? QStringLiteral("Attenuation") : QStringLiteral("Weight function"));
    }

    int id() const override { return attenuation ? 1 : -1; }

    bool mergeWith(const QUndoCommand* other) override
    {
        const auto* next = static_cast<const WeightingCommand*>(other);
        values.insert(values.end(), next->values.begin(), next->values.end());
        typedWeights = typedWeights || next->typedWeights;
        return true;
    }

    /// Whether typed weights were there before or after: a file keeps those, so the
    /// step changes what Save writes.
    bool changesTypedWeights() const { return typedWeights; }

    void redo() override
    {
        // The first redo is the push: the change is already there.
        if (done)
            record = window->applyWeighting(attenuation, values);
        done = true;
    }

    void undo() override { window->restoreWeighting(before, record); }

private:
    MainWindow* window;
    bool attenuation;
    std::vector<int> values;
    MainWindow::WeightingControls before;
    ScaleSpaceModel::WeightingRecord record;
    bool typedWeights = false;
    bool done = false;
};

} // namespace

void MainWindow::updateModifiedMarker()
{
    // A file holds typed weights but no weight function or attenuation: steps that change
    // only those leave nothing unsaved.
    bool modified = !undoStack->isClean();
    const int clean = undoStack->cleanIndex();
    if (modified && clean >= 0) {
        modified = false;
        const int index = undoStack->index();
        for (int k = std::min(clean, index); k < std::max(clean, index) && !modified; ++k) {
            const auto* weighting = dynamic_cast<const WeightingCommand*>(undoStack->command(k));
            modified = !weighting || weighting->changesTypedWeights();
        }
    }
    setWindowModified(modified);
}

void MainWindow::changeWeighting(const bool& attenuation, const int& value)
{
    WeightingControls before;
    before.lastFunctionIndex = functionIndexBeforeArbitrary;
    const ScaleSpaceModel::WeightingRecord record = applyWeighting(attenuation, {value});
    const bool typedWeights =
        record.mode == ScaleSpaceModel::Arbitrary || model->getWeightMode() == ScaleSpaceModel::Arbitrary;
    before.attenuation = record.attenuation;
    before.functionIndex = record.mode == ScaleSpaceModel::Arbitrary
                               ? ui->weightFuncCombo->findText(settings::customWeightFuncName)
                               : before.lastFunctionIndex;
    undoStack->push(new WeightingCommand(this, attenuation, value, before, record, typedWeights));
}

ScaleSpaceModel::WeightingRecord MainWindow::applyWeighting(const bool& attenuation, const std::vector<int>& values)
{
    ScaleSpaceModel::WeightingRecord record;
    keepTableCell([&] {
        record = model->changeWeighting([&] {
            for (const int value : values) {
                if (attenuation) {
                    const QSignalBlocker blocker(ui->attenuationSlider);
                    ui->attenuationSlider->setValue(value);
                    updateAttenuationLabel();
                    model->setAttenuation(value);
                } else {
                    const QSignalBlocker blocker(ui->weightFuncCombo);
                    ui->weightFuncCombo->setCurrentIndex(value);
                    applyWeightFunction(value);
                }
            }
        });
    });
    return record;
}

void MainWindow::restoreWeighting(const WeightingControls& controls, const ScaleSpaceModel::WeightingRecord& record)
{
    {
        const QSignalBlocker sliderBlocker(ui->attenuationSlider);
        const QSignalBlocker comboBlocker(ui->weightFuncCombo);
        ui->attenuationSlider->setValue(controls.attenuation);
        ui->weightFuncCombo->setCurrentIndex(controls.functionIndex);
    }
    updateAttenuationLabel();
    functionIndexBeforeArbitrary = controls.lastFunctionIndex;
    keepTableCell([&] { model->restoreWeighting(record); });
}

void MainWindow::initialiseEditMenu()
{
    QAction* undo = undoStack->createUndoAction(this, QStringLiteral("&Undo"));
    undo->setObjectName(QStringLiteral("undoAction"));
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QAction* redo = undoStack->createRedoAction(this, QStringLiteral("&Redo"));
    redo->setObjectName(QStringLiteral("redoAction"));
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    ui->menuEdit->addAction(undo);
    ui->menuEdit->addAction(redo);

    // Undoing the first typed weight gives the weights back to the function shown before.
    connect(model, &ScaleSpaceModel::weightModeArbitrary, this, [this] {
        const int index = ui->weightFuncCombo->findText(settings::customWeightFuncName);
        if (ui->weightFuncCombo->currentIndex() != index)
            functionIndexBeforeArbitrary = ui->weightFuncCombo->currentIndex();
    });
    connect(model, &ScaleSpaceModel::weightModeFunction, this, [this] {
        const QSignalBlocker blocker(ui->weightFuncCombo);
        ui->weightFuncCombo->setCurrentIndex(functionIndexBeforeArbitrary);
    });
    connect(model, &ScaleSpaceModel::editRefused, this, [this](const QString& text, const QString& reason) {
        statusBar()->showMessage(QStringLiteral("Refused '%1': %2").arg(text, reason));
    });
}

std::vector<std::vector<long double>> MainWindow::currentSizePattern() const
{
    return scaleSpace.getSizePattern();
}

MainWindow::SpaceSnapshot MainWindow::takeSnapshot() const
{
    SpaceSnapshot snapshot;
    snapshot.pattern = scaleSpace.getSizePattern();
    snapshot.range = model->getRange();
    snapshot.selectedNotes = selectedNotes;
    const QModelIndex cell = ui->scaleSpaceTable->currentIndex();
    if (cell.isValid()) {
        snapshot.cellRow = cell.row();
        snapshot.cellColumn = cell.column();
    }
    snapshot.weightMode = model->getWeightMode();
    snapshot.weights = model->typedWeights();
    return snapshot;
}

void MainWindow::restoreSnapshot(const SpaceSnapshot& snapshot)
{
    resetSelection();
    scaleSpace.setScaleSpace(scaleSpace.getName(), snapshot.pattern);
    updateDeleteActions();
    {
        // The range follows the notes here; its slot would reset the model on the old space.
        const QSignalBlocker blocker(ui->rangeSpinBox);
        ui->rangeSpinBox->setValue(snapshot.range);
    }
    model->setRange(ui->rangeSpinBox->value());
    model->reset();
    model->restoreTypedWeights(snapshot.weightMode, snapshot.weights);
    selectedNotes = snapshot.selectedNotes;
    updateSelectionBox();
    if (snapshot.cellRow >= 0)
        postModelResetSelect(model->index(snapshot.cellRow, snapshot.cellColumn), std::nullopt);
}

void MainWindow::pushSnapshotChange(const SpaceSnapshot& before, const QString& text)
{
    undoStack->push(new NoteChangeCommand(this, before, takeSnapshot(), text));
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (maybeKeepChanges())
        event->accept();
    else
        event->ignore();
}
