#ifndef PHRASESTREAM_H
#define PHRASESTREAM_H

#include "synth.h"

#include <QIODevice>

#include <vector>

/// A read-only device that renders a phrase as it is read: each read renders only
/// the frames it returns, so a player pulling from it never waits for the whole
/// phrase. The bytes are interleaved stereo 16-bit samples in the machine's order.
/// The phrase may be followed by silence, and cut short with a fade, so that a
/// player can stop its output without cutting off sound it still holds.
class PhraseStream : public QIODevice
{
    Q_OBJECT

public:
    explicit PhraseStream(const std::vector<SoundNote>& notes, QObject* parent = nullptr);

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override;
    bool atEnd() const override;

    /// Frames of sound: the phrase, or up to the end of the fade once fadeOut was called.
    qint64 frameCount() const { return soundEnd; }
    /// Frames the stream gives in all: the sound and the silence after it.
    qint64 totalFrameCount() const { return soundEnd + silence; }
    /// The next frame a read returns.
    qint64 framePosition() const { return position; }

    /// Adds frames of silence after the sound, so an output that holds that much
    /// ahead of what is heard has played all of the sound when the stream runs out.
    void setTrailingSilence(const qint64& frames);
    /// Ends the sound early: from the next frame read it falls to 0 along a raised
    /// cosine over frames frames (at least 1), then comes the trailing silence. Does
    /// nothing once the sound is read out or already fading.
    void fadeOut(const qint64& frames);
    bool isFading() const { return fadeLength > 0; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    Synth synth;
    qint64 position = 0; // the next frame to give
    qint64 soundEnd = 0; // frames of sound: the phrase's, or the end of the fade
    qint64 silence = 0;
    qint64 fadeStart = 0;
    qint64 fadeLength = 0; // 0 while not fading
    std::vector<qint16> buffer;
};

#endif // PHRASESTREAM_H
