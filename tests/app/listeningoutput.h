#ifndef LISTENINGOUTPUT_H
#define LISTENINGOUTPUT_H

#include "audiooutput.h"
#include "synth.h"

#include <QIODevice>
#include <QTimer>

#include <memory>
#include <vector>

/// What a ListeningOutput heard, kept beyond the output's life.
struct Listening
{
    /// Frames that left the output's buffer, interleaved stereo, in order.
    std::vector<qint16> heard;
    /// Frames read from the source so far.
    qint64 read = 0;
    bool started = false;
    bool stopped = false;
    /// Frames heard when the output was stopped.
    qint64 heardAtStop = -1;
    qint64 heardFrames() const { return static_cast<qint64>(heard.size()) / pcm::channels; }
};

/// An audio output that plays in simulated time, faster than real time: like a
/// sound server it reads up to `held` frames ahead of what is heard, reports running
/// dry as soon as a read brings nothing (while it still holds sound), and drops what
/// it holds when stopped.
class ListeningOutput : public AudioOutput
{
    Q_OBJECT

public:
    ListeningOutput(std::shared_ptr<Listening> record, const qint64& held, QObject* parent)
        : AudioOutput(parent), record(std::move(record)), capacity(held)
    {
        connect(&clock, &QTimer::timeout, this, &ListeningOutput::tick);
    }

    bool start(QIODevice* source_, QString&) override
    {
        source = source_;
        record->started = true;
        refill();
        clock.start(2); // 2 ms of real time plays 10 ms of sound
        return true;
    }

    void stop() override
    {
        clock.stop();
        source = nullptr;
        holding.clear();
        if (!record->stopped) {
            record->stopped = true;
            record->heardAtStop = record->heardFrames();
        }
    }

    qint64 bufferedUSecs() const override { return capacity * 1000000 / pcm::sampleRate; }

private:
    void tick()
    {
        const qint64 frames = std::min<qint64>(pcm::sampleRate / 100, static_cast<qint64>(holding.size()) / pcm::channels);
        const auto end = holding.begin() + frames * pcm::channels;
        record->heard.insert(record->heard.end(), holding.begin(), end);
        holding.erase(holding.begin(), end);
        refill();
    }

    void refill()
    {
        if (!source)
            return;
        const qint64 room = capacity - static_cast<qint64>(holding.size()) / pcm::channels;
        if (room <= 0)
            return;
        const QByteArray bytes = source->read(room * pcm::bytesPerFrame);
        const auto* samples = reinterpret_cast<const qint16*>(bytes.constData());
        holding.insert(holding.end(), samples, samples + bytes.size() / pcm::bytesPerSample);
        record->read += bytes.size() / pcm::bytesPerFrame;
        if (bytes.isEmpty())
            emit starved();
    }

    std::shared_ptr<Listening> record;
    qint64 capacity;
    QIODevice* source = nullptr;
    std::vector<qint16> holding;
    QTimer clock;
};

#endif // LISTENINGOUTPUT_H
