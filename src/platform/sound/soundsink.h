// Platform layer: the program's one sound player. A WAV file plays through a sound
// effect (low latency), any other file through the media player; Beep is the desktop's bell.
// The media library is loaded at the first sound or Prepare, not at the program's start.
#pragma once

#include <functional>
#include <memory>

#include <QObject>
#include <QString>

namespace norva {

class TSoundSink : public QObject {
    Q_OBJECT
public:
    explicit TSoundSink(QObject* parent = nullptr);
    ~TSoundSink() override;

    // Loads the sound back end now, when a sound may soon follow (a bell), so the sound
    // itself starts at once. True when it is loaded.
    bool Prepare();
    // Starts playing the file (a playing sound is replaced). False when it does not exist
    // or no back end could be loaded (the caller then rings the bell); a file the player
    // cannot play is not reported.
    bool Play(const QString& path);
    void Beep();
    // Whether a sound is still playing; whether it is this file.
    bool Playing() const;
    bool Playing(const QString& path) const;

    // Told of every sound that starts: the file's path, or the empty text for the bell.
    std::function<void(const QString& path)> OnSound;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

}  // namespace norva
