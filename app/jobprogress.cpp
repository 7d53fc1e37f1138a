#include "jobprogress.h"

#include <QLabel>
#include <QProgressBar>

#include <algorithm>
#include <cmath>

namespace {

constexpr int steps = 100 * JobProgress::stepsPerPercent;
// The time left is told once the total the reports of the last few seconds
// point to agrees within a quarter, over at least this long.
constexpr qint64 steadyWindow = 3000;
constexpr double steadySpread = 1.25;

} // namespace

JobProgress::JobProgress(QProgressBar* bar, QLabel* timeLabel, QObject* parent)
    : QObject(parent), bar(bar), timeLabel(timeLabel)
{
    bar->setRange(0, steps);
    showValue(bar->value());
    // The text follows every change, also those the window makes directly.
    connect(bar, &QProgressBar::valueChanged, this, &JobProgress::showValue);
    ticker.setInterval(1000);
    connect(&ticker, &QTimer::timeout, this, &JobProgress::showTime);
}

QString JobProgress::durationText(const qint64& milliseconds)
{
    const qint64 seconds = std::max<qint64>(0, (milliseconds + 500) / 1000);
    if (seconds < 60)
        return QStringLiteral("%1 s").arg(seconds);
    if (seconds < 3600)
        return QStringLiteral("%1 min %2 s").arg(seconds / 60).arg(seconds % 60);
    const qint64 minutes = (seconds + 30) / 60;
    return QStringLiteral("%1 h %2 min").arg(minutes / 60).arg(minutes % 60);
}

qint64 JobProgress::timeLeft(const std::vector<std::pair<qint64, double>>& reports, const qint64& now)
{
    if (reports.empty())
        return -1;
    const qint64 latest = reports.back().first;
    double lowest = 0, highest = 0;
    qint64 earliest = latest;
    bool first = true;
    for (auto report = reports.rbegin(); report != reports.rend() && latest - report->first <= steadyWindow;
         ++report) {
        if (!(report->second > 0))
            return -1;
        const double total = report->first / report->second;
        lowest = first ? total : std::min(lowest, total);
        highest = first ? total : std::max(highest, total);
        first = false;
        earliest = report->first;
    }
    // Too short a run of reports says nothing yet of how steady they are.
    if (latest - earliest < steadyWindow / 2 || !(highest <= lowest * steadySpread))
        return -1;
    const double total = latest / reports.back().second;
    return std::max<qint64>(0, static_cast<qint64>(std::llround(total)) - now);
}

void JobProgress::start()
{
    reports.clear();
    clock.start();
    bar->setValue(0);
    ticker.start();
    showTime();
}

void JobProgress::setPercent(int percent)
{
    const int value = std::clamp(percent, 0, 100) * stepsPerPercent;
    if (value == 0 || value > bar->value())
        bar->setValue(value);
}

void JobProgress::setFraction(double fraction)
{
    if (!(fraction >= 0))
        return;
    // A whole bar is left to the end of the search.
    const int value = fraction >= 1 ? steps : std::min(steps - 1, static_cast<int>(std::floor(fraction * steps)));
    if (value > bar->value())
        bar->setValue(value);
    if (clock.isValid() && ticker.isActive() && fraction < 1) {
        reports.emplace_back(clock.elapsed(), fraction);
        showTime();
    }
}

void JobProgress::finish()
{
    ticker.stop();
    showTime();
}

void JobProgress::stop()
{
    ticker.stop();
    clock.invalidate();
    reports.clear();
    timeLabel->clear();
}

void JobProgress::showTime()
{
    if (!clock.isValid())
        return;
    const qint64 now = clock.elapsed();
    QString text = durationText(now);
    if (ticker.isActive()) {
        const qint64 left = timeLeft(reports, now);
        if (left >= 0)
            text += QStringLiteral(" · %1 left").arg(durationText(left));
    }
    timeLabel->setText(text);
}

void JobProgress::showValue(int value)
{
    // One decimal of a percent: the steps are tenths.
    bar->setFormat(QStringLiteral("%1 %").arg(QString::number(value / static_cast<double>(stepsPerPercent), 'f', 1)));
}
