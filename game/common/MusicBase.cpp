/*
 * Keeps one music player per thread and plays its tunes as loops. Awake settles through the shared
 * Instance pointer which player stays, then finds it an audio source and a parent; PlayMusic and
 * StopMusic act on that source.
 */
#include "game/common/MusicBase.h"

namespace fizz {

thread_local MusicBase* MusicBase::Instance = nullptr;

MusicBase::~MusicBase() {
    // A rejected second player is destroyed too, so only the registered one may clear the pointer.
    if (Instance == this) Instance = nullptr;
}

void MusicBase::Awake() {
    if (Instance && Instance != this) {
        // The first player keeps the music going; a scene that brings its own must not start a
        // second tune in the frame before the copy is removed.
        gameObject()->SetActive(false);
        engine().Destroy(gameObject());
        return;
    }
    Instance = this;
    if (!audioSource) {
        fern::AudioSource* source = GetComponent<fern::AudioSource>();
        audioSource = source ? source : gameObject()->AddComponent<fern::AudioSource>();
    }
    fern::Transform* t = transform();
    if (!t->parent())
        if (fern::Camera* cam = fern::Camera::main(engine())) t->SetParent(cam->transform(), false);
    // The parent is tested again because the camera step may just have set one.
    if (!t->parent()) engine().DontDestroyOnLoad(gameObject());
}

void MusicBase::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void MusicBase::PlayMusic(int index) {
    if (!audioSource) return;
    // Stopping comes before the index check, so PlayMusic(-1) or an empty slot leaves silence, not
    // the old tune.
    audioSource->Stop();
    if (index < 0 || index >= static_cast<int>(music.size()) || !music[static_cast<std::size_t>(index)])
        return;
    audioSource->loop = true;
    audioSource->clip = music[static_cast<std::size_t>(index)];
    audioSource->Play();
}

void MusicBase::StopMusic() {
    if (audioSource) audioSource->Stop();
}

void MusicBase::Register(fern::TypeRegistry& types) {
    types.Register<MusicBase>("MusicBase")
        .Field("music", &MusicBase::music)
        .Field("audioSource", &MusicBase::audioSource)
        .Method("PlayMusic", &MusicBase::PlayMusic)
        .Method("StopMusic", &MusicBase::StopMusic);
}

}  // namespace fizz
