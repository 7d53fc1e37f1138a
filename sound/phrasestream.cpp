#include "phrasestream.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr double pi = 3.14159265358979323846;

} // namespace

PhraseStream::PhraseStream(const std::vector<SoundNote>& notes, QObject* parent)
    : QIODevice(parent), synth(notes), soundEnd(synth.frameCount())
{
}

qint64 PhraseStream::bytesAvailable() const
{
    return (totalFrameCount() - position) * pcm::bytesPerFrame + QIODevice::bytesAvailable();
}

bool PhraseStream::atEnd() const
{
    return position >= totalFrameCount() && QIODevice::bytesAvailable() == 0;
}

void PhraseStream::setTrailingSilence(const qint64& frames)
{
    silence = std::max<qint64>(frames, 0);
}

void PhraseStream::fadeOut(const qint64& frames)
{
    if (isFading() || position >= soundEnd)
        return;
    fadeStart = position;
    fadeLength = std::max<qint64>(frames, 1);
    soundEnd = std::min(soundEnd, fadeStart + fadeLength);
}

qint64 PhraseStream::readData(char* data, qint64 maxSize)
{
    // Whole frames only, so the channels never swap places.
    const qint64 frames = std::min(maxSize / pcm::bytesPerFrame, totalFrameCount() - position);
    if (frames <= 0)
        return 0;
    buffer.assign(static_cast<std::size_t>(frames * pcm::channels), 0);
    const qint64 sounding = std::clamp<qint64>(soundEnd - position, 0, frames);
    synth.render(position, sounding, buffer.data());
    if (isFading()) {
        for (qint64 i = 0; i < sounding; ++i) {
            const double done = static_cast<double>(position + i - fadeStart) / static_cast<double>(fadeLength);
            const double gain = 0.5 + 0.5 * std::cos(pi * std::clamp(done, 0.0, 1.0));
            for (int channel = 0; channel < pcm::channels; ++channel) {
                qint16& sample = buffer[static_cast<std::size_t>(i * pcm::channels + channel)];
                sample = static_cast<qint16>(std::lround(sample * gain));
            }
        }
    }
    const qint64 bytes = frames * pcm::bytesPerFrame;
    std::memcpy(data, buffer.data(), static_cast<std::size_t>(bytes));
    position += frames;
    return bytes;
}

qint64 PhraseStream::writeData(const char*, qint64)
{
    return -1;
}
