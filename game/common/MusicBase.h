// MusicBase: the music player, one for the whole run. It holds the tunes and the audio source
// the play states stop, loop, switch and start; the settings' music switch sets its volume.
// On creation it joins the main camera when it has no parent, survives scene changes when it is
// a root, and a second player created later removes itself.
// Not here: which tune plays when (the play states), sound effects (SoundBase).
// Depends on: the engine (AudioSource, Camera, scenes).
#pragma once

#include <vector>

#include "engine/engine/Engine.h"

namespace fizz {

class MusicBase : public fern::Cloneable<MusicBase> {
public:
    /// The music player of the run; null before the first one wakes.
    static thread_local MusicBase* Instance;

    MusicBase() = default;
    MusicBase(const MusicBase&) = default;
    ~MusicBase() override;

    /// The tunes, set with the scene: 0 the map tune, 1 the level tune.
    std::vector<fern::ClipRef> music;
    /// The source the tunes play through (this object's AudioSource, added when missing).
    fern::Ref<fern::AudioSource> audioSource;

    /// Stops what plays and starts tune `index` as a loop; an index without a tune only stops.
    void PlayMusic(int index);
    /// Stops the music.
    void StopMusic();

    static void Register(fern::TypeRegistry& types);

protected:
    void Awake() override;
    void OnDestroy() override;
};

}  // namespace fizz
