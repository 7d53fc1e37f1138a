#ifndef JOBPROGRESS_H
#define JOBPROGRESS_H

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <utility>
#include <vector>

class QLabel;
class QProgressBar;

/// What a running tuning job shows of its progress: the bar, in tenths of a
/// percent with its text to one decimal ("37.4 %"), and beside it the time
/// taken and, once the search's own estimate has settled, the time left.
class JobProgress : public QObject
{
    Q_OBJECT

public:
    /// Both widgets stay the caller's; the bar gets the range 0 .. 1000.
    JobProgress(QProgressBar* bar, QLabel* timeLabel, QObject* parent = nullptr);

    /// The bar's steps for one whole percent.
    static constexpr int stepsPerPercent = 10;

    /// "45 s", "2 min 10 s", "3 h 5 min".
    static QString durationText(const qint64& milliseconds);

    /// The time left from reports of (milliseconds since start, share done),
    /// or -1 while they disagree too much to be told.
    static qint64 timeLeft(const std::vector<std::pair<qint64, double>>& reports, const qint64& now);

public slots:
    /// A job has started: bar at 0, clock running.
    void start();
    /// A whole percentage of the search; 0 brings the bar back to 0.
    void setPercent(int percent);
    /// The share done, 0 .. 1; the bar never falls while the job runs.
    void setFraction(double fraction);
    /// The job has ended: the clock stops and the time taken stays.
    void finish();
    /// The job was cancelled or its output cleared: the time goes.
    void stop();

private:
    void showTime();
    void showValue(int value);

    QProgressBar* bar;
    QLabel* timeLabel;
    QElapsedTimer clock;
    QTimer ticker;
    std::vector<std::pair<qint64, double>> reports;
};

#endif // JOBPROGRESS_H
