// Handlers whose behaviour is not written yet. None of them is connected to a
// widget or signal; each is replaced by its real implementation in a file of
// its own concern.
#include "mainwindow.h"

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::handleAddNote(int /*noteToAdd*/, bool /*cameFromAddBefore*/) {}
void MainWindow::handleDeleteNote(int /*noteToDelete*/) {}
void MainWindow::handleScaleSpaceActivated(QString /*itemName*/) {}
void MainWindow::handleSaveSubScaleSpace() {}
void MainWindow::handleSaveSubScaleSpaceAs() {}
void MainWindow::handleMakeClicked() {}
void MainWindow::handleCancelClicked() {}
void MainWindow::handleClearClicked() {}
void MainWindow::handlePrecisionChanged(const int& /*range*/) {}
void MainWindow::handleRangeChanged(const int& /*range*/) {}
void MainWindow::handleAttenuationChanged(int /*attenuation*/) {}
void MainWindow::handleCutoffChanged() {}
void MainWindow::handleWeightFuncChanged(const int& /*index*/) {}
void MainWindow::handleChangeDisplay(const ScaleSpaceModel::DisplayMode& /*mode*/) {}
void MainWindow::handleChangeSizeWeight(const ScaleSpaceModel::IntervalMode& /*mode*/) {}
void MainWindow::handleCurrentUrlChanged(QUrl /*newUrl*/) {}
void MainWindow::startMaking() {}
void MainWindow::cancelMaking() {}
void MainWindow::makingTuningFinished() {}
void MainWindow::clearTemperamentBox() {}
