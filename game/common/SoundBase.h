// SoundBase: the game's sound player. Its fields are the clips (or sets of clips) named by their
// use, set with the scene; any code plays them through the one instance.
// Not here: music (MusicBase) and the sound switch of the settings (the player store sets the
// volume of this object's audio source).
// Depends on: the engine (AudioSource, random source, real-time clock).
#pragma once

#include <string>
#include <vector>

#include "engine/engine/Engine.h"

namespace fizz {

class SoundBase : public fern::Cloneable<SoundBase> {
public:
    /// The sound player last created; null when there is none.
    static thread_local SoundBase* Instance;

    SoundBase() = default;
    SoundBase(const SoundBase&) = default;
    ~SoundBase() override;

    // ---- clips, set with the scene ----
    std::vector<fern::ClipRef> selecting;  ///< one per chain length, rising
    std::vector<fern::ClipRef> pops;
    std::vector<fern::ClipRef> drop;
    fern::ClipRef strippedExplosion = nullptr;
    fern::ClipRef destroyPackage = nullptr;
    fern::ClipRef explosion = nullptr;
    fern::ClipRef colorBombExpl = nullptr;
    fern::ClipRef block_destroy = nullptr;
    fern::ClipRef iceCrack = nullptr;
    fern::ClipRef noMatch = nullptr;
    fern::ClipRef appearStipedColorBomb = nullptr;
    std::vector<fern::ClipRef> gameOver;  ///< 0 the continue offer, 1 the final game over
    std::vector<fern::ClipRef> complete;
    std::vector<fern::ClipRef> star;  ///< one per win star
    fern::ClipRef getStarIngr = nullptr;
    fern::ClipRef click = nullptr;
    std::vector<fern::ClipRef> swish;  ///< 0 a popup opens, 1 it closes
    fern::ClipRef cash = nullptr;
    fern::ClipRef alert = nullptr;
    fern::ClipRef timeOut = nullptr;
    fern::ClipRef boostBomb = nullptr;
    fern::ClipRef boostColorReplace = nullptr;
    fern::ClipRef shovel = nullptr;

    /// The source the clips play through (this object's AudioSource, added when missing).
    fern::Ref<fern::AudioSource> audioSource;

    /// Plays a clip once at full volume (scaled by the source's volume: the sound switch).
    void PlaySound(fern::ClipRef clip);
    /// Plays one clip of the set, picked with the engine's random source. An empty set plays nothing.
    void PlaySoundsRandom(const std::vector<fern::ClipRef>& clips);
    /// Plays a clip unless the same clip was started by this call within the last 0.2 seconds of
    /// real time (a burst of identical events makes one sound).
    void PlayLimitSound(fern::ClipRef clip);
    /// PlaySound for a clip named by its resource path ("sounds/click"); for scene bindings.
    void PlaySoundNamed(const std::string& path);
    /// How long PlayLimitSound remembers a clip, in real seconds.
    static constexpr double kLimitSeconds = 0.2;

    static void Register(fern::TypeRegistry& types);

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    struct Recent {
        fern::ClipRef clip;
        double startedAt;  // realtimeSinceStartup
    };
    std::vector<Recent> recent_;
};

}  // namespace fizz
