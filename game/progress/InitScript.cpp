/*
 * Keeps the player's lives, gems, boosts and settings in step between memory, the preference store
 * and the audio sources. Awake loads the static copies and fills them on a first run; later
 * changes to lives and gems go to the static first, then to the preferences, then to Save, while
 * boost counts have no copy in memory. Saves pass through SaveStore, which a live SaveBatch holds
 * back. Map clicks arrive through a signal connected from OnEnable to OnDisable, and a finished
 * rewarded video leads to CheckRewardedAds, which pays by currentReward.
 */
#include "game/progress/InitScript.h"

#include <algorithm>

#include "engine/ui/UI.h"
#include "game/board/LevelManager.h"
#include "game/common/MusicBase.h"
#include "game/common/SoundBase.h"
#include "game/progress/PrefKeys.h"
#include "game/progress/map/LevelsMap.h"
#include "game/services/Advertising.h"
#include "game/services/device/DeviceSettings.h"

namespace fizz {

thread_local InitScript* InitScript::Instance = nullptr;
// The statics from here on outlive a single store object. Awake overwrites them from the
// preferences, except openLevel, which changes only when a level is clicked.
thread_local int InitScript::openLevel = 0;
thread_local float InitScript::RestLifeTimer = 0;
thread_local std::string InitScript::DateOfExit;
thread_local int InitScript::Lifes = 0;
thread_local int InitScript::Gems = 0;
thread_local bool InitScript::sound = false;
thread_local bool InitScript::music = false;

// Another store's Awake may have taken Instance since, so it is cleared only when it still points
// at this object.
InitScript::~InitScript() {
    // The engine may tear objects down without OnDestroy; never leave the handle dangling.
    if (Instance == this) Instance = nullptr;
    // The connected handler captured this, so a connection still open must end with the object. A
    // token of 0 means there is none, as after OnDisable.
    if (levelClicked_ != 0) LevelsMap::LevelSelected.Disconnect(levelClicked_);
}

fern::PlayerPrefs& InitScript::prefs() const {
    return engine().prefs;
}

// Number of SaveBatch objects alive on this thread; a count rather than a flag, so that batches
// can nest.
thread_local int InitScript::heldSaves_ = 0;

void InitScript::Save() const {
    SaveStore(engine());
}

void InitScript::SaveStore(fern::Engine& engine) {
    // Only the write to storage waits here. The values are already set in the preferences, so
    // reads during a batch see them.
    if (heldSaves_ > 0) return;
    if (auto r = engine.prefs.Save(); !r.ok()) engine.log.Error("player store not saved: " + r.error().message);
}

InitScript::SaveBatch::SaveBatch(fern::Engine& engine) : engine_(engine) {
    ++heldSaves_;
}

// The count must drop before the save, or SaveStore would still refuse. With two nested batches
// the inner end takes it from 2 to 1 and saves nothing; the outer end takes it to 0 and saves.
InitScript::SaveBatch::~SaveBatch() {
    --heldSaves_;
    SaveStore(engine_);
}

// CheckPassedTime of LIFESAddCounter parses this text back with ParseLocalText, so the two formats
// must stay matched.
std::string InitScript::NowText() const {
    return engine().clock.Now().ToLocalText();
}

// Sets values only; the caller has to save. It does not touch the static copies either, which is
// why Awake assigns Lifes and Gems itself.
void InitScript::WriteFirstRun(fern::PlayerPrefs& prefs, int capOfLife, int firstGems) {
    prefs.SetInt(PrefKeys::kLifes, capOfLife);
    prefs.SetInt(PrefKeys::kGems, firstGems);
    prefs.SetInt(PrefKeys::kMusic, 1);
    prefs.SetInt(PrefKeys::kSound, 1);
    prefs.SetInt(PrefKeys::kLauched, 1);
}

void InitScript::Awake() {
    ScreenSettings::SetFrameRateAndSleep(engine());
    Instance = this;
    auto& p = prefs();
    RestLifeTimer = p.GetFloat(PrefKeys::kRestLifeTimer);
    DateOfExit = p.GetString(PrefKeys::kDateOfExit);
    Gems = p.GetInt(PrefKeys::kGems);
    Lifes = p.GetInt(PrefKeys::kLifes);
    // The kLauched mark is 0 until the first run has been written. Lifes and Gems were read above,
    // before the defaults existed, so they are set again here.
    if (p.GetInt(PrefKeys::kLauched) == 0) {
        WriteFirstRun(p, CapOfLife, FirstGems);
        Lifes = CapOfLife;
        Gems = FirstGems;
        Save();
    }
    // Read after the first-run block, so that a new player gets the switches just written as 1
    // instead of the missing values.
    music = p.GetInt(PrefKeys::kMusic) != 0;
    sound = p.GetInt(PrefKeys::kSound) != 0;
    if (fern::GameObject* canvas = engine().Find("CanvasGlobal"))
        if (fern::Transform* r = canvas->transform()->Find("Rate")) {
            rate = r->gameObject();
            rate->SetActive(false);
        }
    // The music and sound players may not have woken yet; the two source lookups then fall back to
    // finding the scene objects by name.
    ApplyVolumes();
    enableVideoAds = true;
    engine().services.videoAds->Initialize(adsGameId);
}

namespace {

// The music player's source, or that of the scene object "Music" before the player wakes.
fern::AudioSource* MusicSource(fern::Engine& engine) {
    if (MusicBase* m = MusicBase::Instance; m && m->audioSource) return m->audioSource.get();
    fern::GameObject* o = engine.Find("Music");
    return o ? o->GetComponent<fern::AudioSource>() : nullptr;
}

fern::AudioSource* SoundSource(fern::Engine& engine) {
    if (SoundBase* s = SoundBase::Instance; s && s->audioSource) return s->audioSource.get();
    fern::GameObject* o = engine.Find("SoundBase");
    return o ? o->GetComponent<fern::AudioSource>() : nullptr;
}

}  // namespace

void InitScript::ApplyVolumes() const {
    if (fern::AudioSource* source = MusicSource(engine())) {
        // The switch doubles as the volume: 0 is silent, 1 is full. It is read from the
        // preferences, not from the static music flag.
        source->volume = static_cast<float>(prefs().GetInt(PrefKeys::kMusic));
        source->ApplyVolume();
    }
    if (fern::AudioSource* source = SoundSource(engine())) {
        source->volume = static_cast<float>(prefs().GetInt(PrefKeys::kSound));
        source->ApplyVolume();
    }
}

// ---- lives ----

int InitScript::GetLife() {
    // Lives can exceed the cap through the lifes setter or an older stored value: 7 with a cap of
    // 5 becomes 5 here and in the store.
    if (Lifes > CapOfLife) {
        Lifes = CapOfLife;
        prefs().SetInt(PrefKeys::kLifes, Lifes);
        Save();
    }
    return Lifes;
}

void InitScript::AddLife(int count) {
    // The sum is capped, not refused: 4 lives plus 3 with a cap of 5 gives 5, and the surplus is
    // lost.
    Lifes = std::min(Lifes + count, CapOfLife);
    prefs().SetInt(PrefKeys::kLifes, Lifes);
    Save();
}

void InitScript::SpendLife(int count) {
    if (Lifes < 1) return;
    Lifes -= count;
    prefs().SetInt(PrefKeys::kLifes, Lifes);
    Save();
}

void InitScript::RestoreLifes() {
    Lifes = CapOfLife;
    prefs().SetInt(PrefKeys::kLifes, Lifes);
    Save();
}

// With the default settings of 0 hours, 15 minutes and 60 seconds this gives 0 + 900 + 60 = 960
// seconds.
float InitScript::RefillPeriod() const {
    return TotalTimeForRestLifeHours * 60 * 60 + TotalTimeForRestLifeMin * 60 + TotalTimeForRestLifeSec;
}

// ---- gems ----

void InitScript::AddGems(int count) {
    SetGems(Gems + count);
}

void InitScript::SpendGems(int count) {
    // The local sound pointer hides the static sound switch inside this if. Without a SoundBase
    // the gems are still taken, just silently.
    if (SoundBase* sound = SoundBase::Instance) sound->PlaySound(sound->cash);
    SetGems(Gems - count);
}

void InitScript::SetGems(int count) {
    Gems = count;
    prefs().SetInt(PrefKeys::kGems, Gems);
    Save();
}

// ---- boosts ----

int InitScript::GetBoost(BoostType type) const {
    // Read from the preferences at each call, so there is no second copy to keep in step.
    return prefs().GetInt(PrefKeys::BoostKey(type));
}

void InitScript::AddBoost(BoostType type, int count) {
    AddDailyRewardBoost(type, count);
}

void InitScript::AddDailyRewardBoost(BoostType type, int count) {
    SetBoost(type, GetBoost(type) + count);
}

void InitScript::SetBoost(BoostType type, int count) {
    prefs().SetInt(PrefKeys::BoostKey(type), count);
    Save();
}

// The price plays no part here. A stock of 2 and a pack of 5 leave 5, not 7; use AddBoost to add
// to the stock.
void InitScript::BuyBoost(BoostType type, int /*price*/, int count) {
    SetBoost(type, count);
}

void InitScript::SpendBoost(BoostType type) {
    SetBoost(type, GetBoost(type) - 1);
}

// ---- levels ----

std::string InitScript::GetLevelKey(int number) {
    return PrefKeys::LevelStarsKey(number);
}

void InitScript::SaveLevelStarsCount(int level, int starsCount) {
    engine().log.Info("Stars count " + std::to_string(starsCount) + " of level " + std::to_string(level) +
                      " saved.");
    // The value reaches storage with the next save made for another reason, such as SaveExitState.
    prefs().SetInt(GetLevelKey(level), starsCount);
}

// ---- the map ----

void InitScript::OnLevelClicked(fern::Object* /*sender*/, const LevelReachedEventArgs& args) {
    if (engine().Module<fern::UiSystem>().IsPointerOverGameObject()) return;
    fern::GameObject* canvas = engine().Find("CanvasGlobal");
    auto popup = [canvas](const char* name) -> fern::GameObject* {
        fern::Transform* t = canvas ? canvas->transform()->Find(name) : nullptr;
        return t ? t->gameObject() : nullptr;
    };
    for (const char* name : {"MenuPlay", "GemsShop", "LiveShop"})
        if (fern::GameObject* p = popup(name); p && p->activeInHierarchy()) return;
    // Stored before LoadLevel, which is given no number in the call.
    prefs().SetInt(PrefKeys::kOpenLevel, args.Number);
    Save();
    if (LevelManager* lm = LevelManager::THIS) {
        lm->MenuPlayEvent();
        if (auto r = lm->LoadLevel(); !r.ok()) engine().log.Error(r.error().message);
    }
    openLevel = args.Number;
    if (fern::GameObject* menu = popup("MenuPlay")) menu->SetActive(true);
}

// ---- popups and services ----

void InitScript::ShowRate() {
    // The reference stays empty when Awake found no "CanvasGlobal" or no "Rate" under it; the call
    // then does nothing.
    if (rate) rate->SetActive(true);
}

bool InitScript::GetRewardedVideoReady() {
    fern::IVideoAds& ads = *engine().services.videoAds;
    // Assigned before each query because ShowRewardedAds passes this same field to Show, so it
    // must name the placement that answered ready.
    rewardedVideoZone = "rewardedVideo";
    if (ads.IsReady(rewardedVideoZone)) return true;
    rewardedVideoZone = "rewardedVideoZone";
    return ads.IsReady(rewardedVideoZone);
}

void InitScript::ShowRewardedAds() {
    if (!GetRewardedVideoReady()) return;
    // The result may come later, so the callback holds a Ref and checks it instead of using a bare
    // this. A result other than Finished pays nothing.
    fern::Ref<InitScript> self(this);
    engine().services.videoAds->Show(rewardedVideoZone, [self](fern::AdResult result) {
        if (result == fern::AdResult::Finished)
            if (InitScript* store = self.get()) store->CheckRewardedAds();
    });
}

namespace {

// Calls a popup operation by name; the popups are scene objects the store does not own.
void CallOn(fern::GameObject* popup, std::string_view method, const fern::MethodArg& arg = {}) {
    // A missing popup is accepted, so callers can pass a lookup result directly. The method name
    // is offered to each component that has class info, which spares this code the popup's type.
    if (!popup) return;
    for (const auto& c : popup->components())
        if (const fern::ClassInfo* info = c->classInfo()) info->Invoke(*c, method, arg);
}

}  // namespace

void InitScript::CheckRewardedAds() {
    fern::GameObject* canvas = engine().Find("CanvasGlobal");
    auto popup = [canvas](const char* name) -> fern::GameObject* {
        fern::Transform* t = canvas ? canvas->transform()->Find(name) : nullptr;
        return t ? t->gameObject() : nullptr;
    };
    // The icon is set before the popup is activated, so it is in place when the popup appears.
    auto reward = [&](int icon) {
        if (fern::GameObject* p = popup("Reward")) {
            CallOn(p, "SetIconSprite", icon);
            p->SetActive(true);
        }
    };
    // Lives and gems are granted even when their popups are missing from the scene. GetGoOn shows
    // no "Reward" popup and leaves the work to "MenuFailed".
    switch (currentReward) {
        case RewardedAdsType::GetLifes:
            reward(1);
            RestoreLifes();
            CallOn(popup("LiveShop"), "CloseMenu");
            break;
        case RewardedAdsType::GetGems:
            reward(0);
            AddGems(rewardedGems);
            CallOn(popup("GemsShop"), "CloseMenu");
            break;
        case RewardedAdsType::GetGoOn:
            CallOn(popup("MenuFailed"), "GoOnFailed");
            break;
    }
}

void InitScript::CheckAdsEvents(GameState state) {
    if (state == GameState::Win || state == GameState::GameOver) Advertising::ShowInterstitial();
}

void InitScript::ShowVideo() {
    fern::IVideoAds& ads = *engine().services.videoAds;
    // Order sets the preference, and the return keeps a second video from being started. With
    // neither placement ready nothing happens.
    for (const char* placement : {"video", "defaultZone"})
        if (ads.IsReady(placement)) {
            ads.Show(placement, {});
            return;
        }
}

// ---- background, quit, disable ----

void InitScript::SaveExitState(bool timerAlways) {
    auto& p = prefs();
    // Without timerAlways a timer at 0 leaves the stored one alone: 300 in the store stays 300 on
    // a pause, while OnDisable overwrites it with 0.
    if (timerAlways || RestLifeTimer > 0) p.SetFloat(PrefKeys::kRestLifeTimer, RestLifeTimer);
    p.SetInt(PrefKeys::kLifes, Lifes);
    // LIFESAddCounter measures the time away from this moment, so the static and the stored text
    // change together.
    DateOfExit = NowText();
    p.SetString(PrefKeys::kDateOfExit, DateOfExit);
    Save();
}

void InitScript::OnEnable() {
    levelClicked_ = LevelsMap::LevelSelected.Connect(
        [this](fern::Object* sender, const LevelReachedEventArgs& args) { OnLevelClicked(sender, args); });
}

void InitScript::OnDisable() {
    LevelsMap::LevelSelected.Disconnect(levelClicked_);
    // Zeroed so that the destructor does not disconnect the same token again.
    levelClicked_ = 0;
    SaveExitState(true);
}

void InitScript::OnApplicationPause(bool paused) {
    if (paused) SaveExitState(false);
}

void InitScript::OnApplicationFocus(bool focused) {
    // On a desktop a lost focus or a minimised window is the same as going to the background.
    if (!focused) SaveExitState(false);
    RestartMusic();
}

void InitScript::OnApplicationQuit() {
    SaveExitState(false);
}

void InitScript::RestartMusic() const {
    // Started again only when it stopped: a focus change must not jump the tune back to its start.
    fern::AudioSource* source = MusicSource(engine());
    if (source && source->clip && !source->isPlaying()) {
        // The volume is set again from the switch, so music that is turned off restarts at volume
        // 0.
        source->volume = static_cast<float>(prefs().GetInt(PrefKeys::kMusic));
        source->Play();
    }
}

// ---- developer keys ----

void InitScript::Update() {
    const fern::Input& in = engine().input;
    leftControl = in.GetKey(fern::KeyCode::LeftControl);
    // Releasing U overwrites the stars of the map's levels with 1, numbering them from the child
    // count of "Levels". Nothing is saved here.
    if (in.GetKeyUp(fern::KeyCode::U)) {
        fern::GameObject* levels = engine().Find("Levels");
        if (!levels) levels = engine().Find("LevelsMap/Levels");
        if (!levels) return;
        const int count = levels->transform()->childCount();
        for (int level = 1; level < count; ++level)
            SaveLevelStarsCount(level, 1);
    }
}

void InitScript::Register(fern::TypeRegistry& types) {
    // These strings are what lookups by name match, so renaming a member in C++ must not change
    // them.
    types.Register<InitScript>("InitScript")
        .Field("collectedIngredients", &InitScript::collectedIngredients)
        .Field("CapOfLife", &InitScript::CapOfLife)
        .Field("TotalTimeForRestLifeHours", &InitScript::TotalTimeForRestLifeHours)
        .Field("TotalTimeForRestLifeMin", &InitScript::TotalTimeForRestLifeMin)
        .Field("TotalTimeForRestLifeSec", &InitScript::TotalTimeForRestLifeSec)
        .Field("FirstGems", &InitScript::FirstGems)
        .Field("rewardedGems", &InitScript::rewardedGems)
        .Field("currentReward", &InitScript::currentReward)
        .Field("losingLifeEveryGame", &InitScript::losingLifeEveryGame)
        .Field("rewardedVideoZone", &InitScript::rewardedVideoZone)
        .Field("RateURL", &InitScript::RateURL)
        .Field("adsGameId", &InitScript::adsGameId)
        .Method("ShowRate", &InitScript::ShowRate)
        .Method("ShowVideo", &InitScript::ShowVideo)
        .Method("ShowRewardedAds", &InitScript::ShowRewardedAds)
        .Method("RestoreLifes", &InitScript::RestoreLifes)
        .Method("AddGems", &InitScript::AddGems)
        .Method("AddLife", &InitScript::AddLife);
}

}  // namespace fizz
