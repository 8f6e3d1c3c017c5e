/*
 * Plays one-shot clips through a single audio source that Awake finds or adds. The other play
 * calls end in PlaySound, which ignores a null clip or a missing source. PlayLimitSound first
 * consults recent_, a list of clips with their start times, to drop quick repeats.
 */
#include "game/common/SoundBase.h"

#include <algorithm>

namespace fizz {

thread_local SoundBase* SoundBase::Instance = nullptr;

SoundBase::~SoundBase() {
    // When a newer player has already taken Instance over, the removal of the older one must leave
    // the pointer alone.
    if (Instance == this) Instance = nullptr;
}

void SoundBase::Awake() {
    // The newest one wins: a reloaded scene's player takes over before the old one is removed.
    Instance = this;
    if (!audioSource) {
        fern::AudioSource* source = GetComponent<fern::AudioSource>();
        audioSource = source ? source : gameObject()->AddComponent<fern::AudioSource>();
    }
}

void SoundBase::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void SoundBase::PlaySound(fern::ClipRef clip) {
    if (clip && audioSource) audioSource->PlayOneShot(clip);
}

void SoundBase::PlaySoundsRandom(const std::vector<fern::ClipRef>& clips) {
    // Without clips there is no valid index to pick, so this must come before the random choice.
    if (clips.empty()) return;
    PlaySound(clips[static_cast<std::size_t>(engine().cosmetic.Range(0, static_cast<int>(clips.size())))]);
}

// Expired entries are erased first, so whatever is left in the list blocks its clip. A clip
// started at 10.0 is dropped at 10.1 and plays again at 10.2. A dropped call adds no entry, so a
// steady burst still sounds about every 0.2 seconds.
void SoundBase::PlayLimitSound(fern::ClipRef clip) {
    if (!clip) return;
    const double now = engine().time.realtimeSinceStartup;
    // A hair of slack so a clip repeated exactly kLimitSeconds later (in summed frame times) plays.
    std::erase_if(recent_, [&](const Recent& r) { return now - r.startedAt >= kLimitSeconds - 1e-9; });
    if (std::any_of(recent_.begin(), recent_.end(), [&](const Recent& r) { return r.clip == clip; })) return;
    recent_.push_back({clip, now});
    PlaySound(clip);
}

void SoundBase::PlaySoundNamed(const std::string& path) {
    PlaySound(engine().resources.LoadClip(path));
}

void SoundBase::Register(fern::TypeRegistry& types) {
    // Scene files reach PlaySoundNamed under the name PlaySound, because a binding there gives a
    // path as text and not a clip.
    types.Register<SoundBase>("SoundBase")
        .Field("selecting", &SoundBase::selecting)
        .Field("pops", &SoundBase::pops)
        .Field("drop", &SoundBase::drop)
        .Field("strippedExplosion", &SoundBase::strippedExplosion)
        .Field("destroyPackage", &SoundBase::destroyPackage)
        .Field("explosion", &SoundBase::explosion)
        .Field("colorBombExpl", &SoundBase::colorBombExpl)
        .Field("block_destroy", &SoundBase::block_destroy)
        .Field("iceCrack", &SoundBase::iceCrack)
        .Field("noMatch", &SoundBase::noMatch)
        .Field("appearStipedColorBomb", &SoundBase::appearStipedColorBomb)
        .Field("gameOver", &SoundBase::gameOver)
        .Field("complete", &SoundBase::complete)
        .Field("star", &SoundBase::star)
        .Field("getStarIngr", &SoundBase::getStarIngr)
        .Field("click", &SoundBase::click)
        .Field("swish", &SoundBase::swish)
        .Field("cash", &SoundBase::cash)
        .Field("alert", &SoundBase::alert)
        .Field("timeOut", &SoundBase::timeOut)
        .Field("boostBomb", &SoundBase::boostBomb)
        .Field("boostColorReplace", &SoundBase::boostColorReplace)
        .Field("shovel", &SoundBase::shovel)
        .Field("audioSource", &SoundBase::audioSource)
        .Method("PlaySound", &SoundBase::PlaySoundNamed);
}

}  // namespace fizz
