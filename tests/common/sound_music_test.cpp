/*
 * Drives the sound-effect player and the music player in an engine whose audio recorder keeps a
 * list of plays, and judges them by the clip names, volumes and loop flags found there. The
 * fixtures build a game object, attach the component under test and call it; the tests then read
 * the recorder, the static Instance or the object's parent. Time is moved on by running frames, so
 * calls with no frame between them fall at the same moment. Destroyed objects are looked at only
 * after a further frame. The prefab tests load the game's own prefabs instead and compare the
 * clips set in them.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/testing/Runner.h"
#include "game/GameTypes.h"
#include "game/common/MusicBase.h"
#include "game/common/SoundBase.h"

using namespace fern;
using fizz::MusicBase;
using fizz::SoundBase;

namespace {

// Clips need no file: the headless backend records their names and lengths.
struct Clips {
    AudioClip pop{"sounds/pop", "/dev/null", 0.3f};
    AudioClip bang{"sounds/bang", "/dev/null", 0.5f};
    AudioClip chime{"sounds/chime", "/dev/null", 0.4f};
    AudioClip tuneMap{"sounds/tune_map", "/dev/null", 8.0f};
    AudioClip tuneLevel{"sounds/tune_level", "/dev/null", 8.0f};
};

struct SoundBaseTest : ::testing::Test {
    Runner run;
    // Bound to the runner above, so it must stay declared after it: members are initialised in
    // declaration order.
    Engine& engine = run.engine;
    Clips clips;
    SoundBase* sound = nullptr;
    void SetUp() override {
        // Twenty frames make a second, and the waits in these tests are whole multiples of this
        // step.
        run.frameTime = 0.05;
        GameObject* go = engine.CreateObject("SoundBase");
        go->AddComponent<AudioSource>();
        sound = go->AddComponent<SoundBase>();
    }
    int Played(const AudioClip& c) const { return engine.audio.recorder().Count(c.name); }
    // The added half rounds to the nearest frame. 0.15 / 0.05 comes out just under 3 in floating
    // point, and the cast alone would cut it to 2 frames.
    void Wait(double seconds) { run.Frames(static_cast<int>(seconds / run.frameTime + 0.5)); }
};

TEST_F(SoundBaseTest, TheNewestPlayerIsTheInstanceAndUsesItsObjectsSource) {
    EXPECT_EQ(SoundBase::Instance, sound);
    EXPECT_EQ(sound->audioSource.get(), sound->gameObject()->GetComponent<AudioSource>());
    GameObject* other = engine.CreateObject("Other");
    // No AudioSource is attached here, unlike in SetUp, so the player has to provide its own.
    auto* second = other->AddComponent<SoundBase>();
    EXPECT_EQ(SoundBase::Instance, second);
    EXPECT_NE(second->audioSource.get(), nullptr) << "a source is added when the object has none";
    engine.Destroy(other);
    run.Frames(1);
    // The first player still exists at this point, yet Instance does not fall back to it.
    EXPECT_EQ(SoundBase::Instance, nullptr) << "a destroyed player is not left behind as the instance";
}

TEST_F(SoundBaseTest, PlaySoundPlaysOnceAtTheSourceVolume) {
    sound->PlaySound(&clips.pop);
    // A null clip is accepted and leaves no entry, which is why the list below holds one play and
    // not two.
    sound->PlaySound(nullptr);
    const auto& played = engine.audio.recorder().played;
    ASSERT_EQ(played.size(), 1u);
    EXPECT_EQ(played[0].clip, "sounds/pop");
    EXPECT_FLOAT_EQ(played[0].volume, 1.0f);
    EXPECT_FALSE(played[0].loop);
    // At volume 0 the call still records a play, so the check is on the entry's volume and not on
    // the number of entries.
    sound->audioSource->volume = 0;  // the sound switch is off
    sound->PlaySound(&clips.pop);
    EXPECT_FLOAT_EQ(engine.audio.recorder().played.back().volume, 0.0f);
}

struct LimitCase {
    double gap;    // seconds between the two calls
    int expected;  // plays of the clip in total
};

TEST_F(SoundBaseTest, PlayLimitSoundSkipsTheSameClipStartedWithinTwoTenthsOfASecond) {
    // Only the first element needs its type spelled out; the list's element type is deduced from
    // it. The limit itself counts as elapsed: after 0.15 s (3 frames) the second call is dropped,
    // after 0.2 s (4 frames) it plays.
    for (const LimitCase& c : {LimitCase{0, 1}, {0.05, 1}, {0.15, 1}, {0.2, 2}, {0.35, 2}}) {
        // Plays are counted by name, so each case gets a name of its own and starts from zero.
        AudioClip clip{"sounds/case_" + std::to_string(c.gap), "/dev/null", 0.1f};
        sound->PlayLimitSound(&clip);
        Wait(c.gap);
        sound->PlayLimitSound(&clip);
        EXPECT_EQ(Played(clip), c.expected) << "second call " << c.gap << " s after the first";
        Wait(1);  // forget everything before the next case
    }
}

TEST_F(SoundBaseTest, ASkippedCallDoesNotExtendTheQuietTime) {
    sound->PlayLimitSound(&clips.pop);
    Wait(0.15);
    sound->PlayLimitSound(&clips.pop);  // skipped
    Wait(0.05);
    sound->PlayLimitSound(&clips.pop);  // 0.2 s after the one that played
    EXPECT_EQ(Played(clips.pop), 2);
}

// The alternating order matters. Remembering only the latest clip would let all four calls
// through, and one time shared by all clips would silence the bang.
TEST_F(SoundBaseTest, DifferentClipsDoNotBlockEachOther) {
    sound->PlayLimitSound(&clips.pop);
    sound->PlayLimitSound(&clips.bang);
    sound->PlayLimitSound(&clips.pop);
    sound->PlayLimitSound(&clips.bang);
    EXPECT_EQ(Played(clips.pop), 1);
    EXPECT_EQ(Played(clips.bang), 1);
}

TEST_F(SoundBaseTest, PlayLimitSoundCountsRealTimeWhileTheGameClockStands) {
    // With the game clock stopped, a limit measured in game time would never run out, and the call
    // 0.25 s after the first would be skipped too.
    engine.time.timeScale = 0;
    sound->PlayLimitSound(&clips.pop);
    Wait(0.1);
    sound->PlayLimitSound(&clips.pop);
    EXPECT_EQ(Played(clips.pop), 1);
    Wait(0.15);
    sound->PlayLimitSound(&clips.pop);
    EXPECT_EQ(Played(clips.pop), 2);
}

TEST_F(SoundBaseTest, PlaySoundsRandomOfAnEmptySetPlaysNothing) {
    sound->PlaySoundsRandom({});
    EXPECT_TRUE(engine.audio.recorder().played.empty());
}

// Plays `n` random picks from three clips with an engine of this seed; returns the names.
std::vector<std::string> RandomPicks(std::uint64_t seed, int n) {
    // Each call gets a fresh engine, so the picks depend on the seed alone and not on draws made
    // by an earlier run.
    Runner run({.seed = seed});
    Clips clips;
    GameObject* go = run.engine.CreateObject("SoundBase");
    auto* sound = go->AddComponent<SoundBase>();
    for (int i = 0; i < n; ++i)
        sound->PlaySoundsRandom({&clips.pop, &clips.bang, &clips.chime});
    // The names are copied out because the runner, and the recorder with it, is gone when the
    // function returns.
    std::vector<std::string> names;
    for (const auto& p : run.engine.audio.recorder().played)
        names.push_back(p.clip);
    return names;
}

TEST(SoundBaseRandom, PlaySoundsRandomPicksFromTheSetTheSameWayForASeed) {
    // Forty picks from three clips make it very unlikely that one never comes up, and with a fixed
    // seed the outcome does not vary between runs.
    const auto first = RandomPicks(7, 40);
    ASSERT_EQ(first.size(), 40u) << "one clip per call";
    EXPECT_EQ(RandomPicks(7, 40), first);
    EXPECT_NE(RandomPicks(8, 40), first) << "another seed, another order";
    const std::set<std::string> used(first.begin(), first.end());
    EXPECT_EQ(used, (std::set<std::string>{"sounds/pop", "sounds/bang", "sounds/chime"}))
        << "every clip of the set comes up, and nothing else";
}

// ---- the prefabs the scenes use ----

struct SoundPrefabs : ::testing::Test {
    Runner run;
    Engine& engine = run.engine;
    // The game's component types are registered before a test loads a prefab that uses them.
    void SetUp() override { fizz::RegisterGameTypes(engine.types); }
    // Loading and instantiating can fail separately. Either failure is reported here with its
    // message and gives nullptr, so callers must stop on null before using the object.
    GameObject* Load(const char* path) {
        auto prefab = engine.resources.LoadPrefab(path);
        EXPECT_TRUE(prefab.ok()) << (prefab.ok() ? "" : prefab.error().message);
        if (!prefab.ok()) return nullptr;
        auto built = engine.resources.Instantiate(**prefab);
        EXPECT_TRUE(built.ok()) << (built.ok() ? "" : built.error().message);
        return built.ok() ? *built : nullptr;
    }
};

// ASSERT leaves only this helper, so after a missing clip the caller goes on and reports the
// others as well.
void ExpectClip(fern::ClipRef clip, const std::string& name) {
    ASSERT_NE(clip, nullptr) << name << " is not set (or its sound file is missing)";
    EXPECT_EQ(clip->name, "sounds/" + name);
}

// Expects numbered names from 0 in order: base "drop" with count 3 means drop_0, drop_1, drop_2.
// The size is asserted first so that the loop cannot index past the end.
void ExpectClips(const std::vector<fern::ClipRef>& clips, const std::string& base, std::size_t count) {
    ASSERT_EQ(clips.size(), count) << base;
    for (std::size_t i = 0; i < count; ++i)
        ExpectClip(clips[i], base + "_" + std::to_string(i));
}

TEST_F(SoundPrefabs, TheSoundPrefabSetsEveryClipFromTheSynthesizedSounds) {
    GameObject* go = Load("Prefabs/Common/SoundBase");
    ASSERT_NE(go, nullptr);
    auto* s = go->GetComponent<SoundBase>();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(SoundBase::Instance, s);
    ExpectClips(s->selecting, "selecting", 10);
    ExpectClips(s->pops, "pops", 4);
    ExpectClips(s->drop, "drop", 3);
    ExpectClips(s->gameOver, "gameOver", 2);
    ExpectClips(s->complete, "complete", 2);
    ExpectClips(s->star, "star", 3);
    ExpectClips(s->swish, "swish", 2);
    // Names are given without the "sounds/" prefix, which ExpectClip adds.
    const std::pair<fern::ClipRef, const char*> single[] = {
        {s->strippedExplosion, "strippedExplosion"},
        {s->destroyPackage, "destroyPackage"},
        {s->explosion, "explosion"},
        {s->colorBombExpl, "colorBombExpl"},
        {s->block_destroy, "block_destroy"},
        {s->iceCrack, "iceCrack"},
        {s->noMatch, "noMatch"},
        {s->appearStipedColorBomb, "appearStipedColorBomb"},
        {s->getStarIngr, "getStarIngr"},
        {s->click, "click"},
        {s->cash, "cash"},
        {s->alert, "alert"},
        {s->timeOut, "timeOut"},
        {s->boostBomb, "boostBomb"},
        {s->boostColorReplace, "boostColorReplace"},
        {s->shovel, "shovel"},
    };
    for (const auto& [clip, name] : single)
        ExpectClip(clip, name);
    for (fern::ClipRef c : s->selecting)
        EXPECT_GT(c->length, 0.0f) << c->file << " holds no sound";
}

TEST_F(SoundPrefabs, TheMusicPrefabHoldsTheMapTuneThenTheLevelTune) {
    GameObject* go = Load("Prefabs/Common/MusicBase");
    ASSERT_NE(go, nullptr);
    auto* m = go->GetComponent<MusicBase>();
    ASSERT_NE(m, nullptr);
    // The order is part of the contract, since PlayMusic chooses a tune by its index in this list.
    ASSERT_EQ(m->music.size(), 2u);
    ExpectClip(m->music[0], "music_map");
    ExpectClip(m->music[1], "music_level");
    EXPECT_EQ(go->name, "Music") << "the settings find the music's source on the object \"Music\"";
}

// ---- MusicBase ----

struct MusicBaseTest : ::testing::Test {
    Runner run;
    Engine& engine = run.engine;
    Clips clips;
    GameObject* Camera() {
        GameObject* cam = engine.CreateObject("Main Camera");
        cam->tag = "MainCamera";
        // The qualification is needed: inside this fixture, plain Camera names the method.
        cam->AddComponent<fern::Camera>();
        return cam;
    }
    MusicBase* Player(const char* name = "Music", Transform* parent = nullptr) {
        // Created deferred so that the clip, playOnAwake and the tune list are in place before
        // Awaken wakes the components. CreateObject would wake them as they are added, with these
        // fields still unset.
        GameObject* go = engine.CreateDeferred(name, parent);
        auto* source = go->AddComponent<AudioSource>();
        source->clip = &clips.tuneMap;
        source->playOnAwake = true;
        auto* m = go->AddComponent<MusicBase>();
        m->music = {&clips.tuneMap, &clips.tuneLevel};
        engine.Awaken(go);
        return m;
    }
};

TEST_F(MusicBaseTest, APlayerWithoutParentJoinsTheMainCamera) {
    // The camera has to exist first, because the player looks for it while waking and no frame
    // runs before the parent is checked.
    GameObject* cam = Camera();
    MusicBase* m = Player();
    EXPECT_EQ(MusicBase::Instance, m);
    EXPECT_EQ(m->transform()->parent(), cam->transform());
    EXPECT_EQ(m->audioSource.get(), m->gameObject()->GetComponent<AudioSource>());
}

TEST_F(MusicBaseTest, APlayerWithAParentStaysWhereItIs) {
    // A camera is present on purpose: it shows that having a parent is what keeps the player from
    // moving.
    Camera();
    GameObject* holder = engine.CreateObject("Holder");
    MusicBase* m = Player("Music", holder->transform());
    EXPECT_EQ(m->transform()->parent(), holder->transform());
    EXPECT_EQ(MusicBase::Instance, m);
}

TEST_F(MusicBaseTest, WithoutACameraTheRootPlayerOutlivesItsScene) {
    const int scene = engine.BeginScene("map");
    MusicBase* m = Player();
    // Refs test false once their object is destroyed, where a raw pointer would dangle. The plain
    // object is the control, created in the same scene and expected to go with it.
    Ref<MusicBase> music = m;
    Ref<GameObject> plain = engine.CreateObject("Plain");
    engine.UnloadScene(scene);
    run.Frames(1);
    EXPECT_FALSE(plain) << "the scene did unload";
    ASSERT_TRUE(music);
    EXPECT_EQ(MusicBase::Instance, music.get());
}

TEST_F(MusicBaseTest, ASecondPlayerRemovesItselfWithoutPlaying) {
    MusicBase* first = Player("Music");
    run.Frames(1);
    // Counted after a frame, so that the first player's own start is already included.
    const int playsBefore = engine.audio.recorder().Count("sounds/tune_map");
    Ref<MusicBase> second = Player("Music (2)");
    run.Frames(1);
    EXPECT_FALSE(second) << "the later player is gone";
    EXPECT_EQ(MusicBase::Instance, first);
    EXPECT_EQ(engine.audio.recorder().Count("sounds/tune_map"), playsBefore) << "its tune never started";
    EXPECT_TRUE(first->audioSource->isPlaying()) << "the first one keeps playing";
}

TEST_F(MusicBaseTest, AfterThePlayerIsDestroyedANewOneTakesOver) {
    MusicBase* first = Player("Music");
    // Without this removal the next player would be the second one and would remove itself.
    engine.Destroy(first->gameObject());
    run.Frames(1);
    EXPECT_EQ(MusicBase::Instance, nullptr);
    MusicBase* next = Player("Music");
    run.Frames(1);
    EXPECT_EQ(MusicBase::Instance, next);
    EXPECT_TRUE(next->gameObject()->activeSelf());
}

TEST_F(MusicBaseTest, PlayMusicLoopsTheChosenTuneAndStopsTheOther) {
    MusicBase* m = Player();
    m->audioSource->playOnAwake = false;
    m->PlayMusic(1);
    // A reference to the live list, so the later checks see the plays added after it was taken.
    const auto& played = engine.audio.recorder().played;
    ASSERT_FALSE(played.empty());
    EXPECT_EQ(played.back().clip, "sounds/tune_level");
    EXPECT_TRUE(played.back().loop);
    m->PlayMusic(0);
    EXPECT_EQ(played.back().clip, "sounds/tune_map");
    EXPECT_TRUE(m->audioSource->isPlaying());
    const std::size_t before = played.size();
    // The list has two tunes, so index 5 is out of range. The current tune is stopped all the
    // same, which leaves silence and no new entry.
    m->PlayMusic(5);
    EXPECT_EQ(played.size(), before) << "no tune at that index";
    EXPECT_FALSE(m->audioSource->isPlaying()) << "but the old one stopped";
}

}  // namespace
