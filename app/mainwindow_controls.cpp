// The display and weighting controls around the interval table.
#include "mainwindow.h"

void MainWindow::initialiseDisplaySettings() {}
void MainWindow::initialiseSizeWeightRatioGroup() {}
void MainWindow::initialisePrecisionSpinBox() {}
void MainWindow::initialiseRangeSpinBox() {}
void MainWindow::initialiseWeightFunctionsCombo() {}
void MainWindow::initialiseCutoffDial() {}
void MainWindow::initialiseAttenuationSlider() {}
void MainWindow::handlePrecisionChanged(const int& /*range*/) {}
void MainWindow::handleRangeChanged(const int& /*range*/) {}
void MainWindow::handleAttenuationChanged(int /*attenuation*/) {}
void MainWindow::handleCutoffChanged() {}
void MainWindow::handleWeightFuncChanged(const int& /*index*/) {}
void MainWindow::handleChangeDisplay(const ScaleSpaceModel::DisplayMode& /*mode*/) {}
void MainWindow::handleChangeSizeWeight(const ScaleSpaceModel::IntervalMode& /*mode*/) {}
