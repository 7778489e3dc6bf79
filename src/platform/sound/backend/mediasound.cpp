// Platform layer: the sound back end on the media library (built as the module
// libnorva_sound.so, loaded by the sound player at its first sound).
#include <QAudioOutput>
#include <QMediaPlayer>
#include <QSoundEffect>

#include <memory>

#include "platform/sound/soundbackend.h"

namespace norva {
namespace {

class TMediaSound : public TSoundBackEnd {
public:
    void Play(const QUrl& file, bool wav) override {
        if (wav) {
            if (player_) player_->stop();
            // A new effect per file: QSoundEffect loads its source once.
            effect_ = std::make_unique<QSoundEffect>();
            effect_->setSource(file);
            effect_->play();
            return;
        }
        if (effect_) effect_->stop();
        if (!player_) {
            player_ = std::make_unique<QMediaPlayer>();
            output_ = std::make_unique<QAudioOutput>();
            player_->setAudioOutput(output_.get());
        }
        player_->setSource(file);
        player_->play();
    }

    bool Playing() const override {
        if (effect_ && (effect_->isPlaying() || effect_->status() == QSoundEffect::Loading)) return true;
        return player_ && player_->playbackState() == QMediaPlayer::PlayingState;
    }

private:
    // In this order, so the player lets go of its output before the output goes.
    std::unique_ptr<QSoundEffect> effect_;
    std::unique_ptr<QAudioOutput> output_;
    std::unique_ptr<QMediaPlayer> player_;
};

}  // namespace
}  // namespace norva

extern "C" __attribute__((visibility("default"))) norva::TSoundBackEnd* NorvaCreateSoundBackEnd() {
    return new norva::TMediaSound;
}
