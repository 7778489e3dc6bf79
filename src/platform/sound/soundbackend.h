// Platform layer: what the sound player asks of its back end, the media library, which
// lives in a module of its own (libnorva_sound.so beside the executable). The module is
// loaded at the first sound, so a run that plays none never loads the media library and
// the sound server's client beneath it.
#pragma once

#include <QUrl>

namespace norva {

class TSoundBackEnd {
public:
    virtual ~TSoundBackEnd() = default;
    // Starts the file (a playing sound is replaced): a WAV file as a sound effect (low
    // latency), any other through the media player.
    virtual void Play(const QUrl& file, bool wav) = 0;
    virtual bool Playing() const = 0;
};

// The module's one entry point: a new back end, owned by the caller.
using TSoundBackEndFactory = TSoundBackEnd* (*)();
inline constexpr char kSoundModuleFile[] = "libnorva_sound.so";
inline constexpr char kSoundFactorySymbol[] = "NorvaCreateSoundBackEnd";

}  // namespace norva
