/*
 * These tests check the level map: which levels are open, which sprite each marker shows, where
 * the play-next mark and the character stand, how stars are stored and cleared, and what a tap
 * does. Stars are usually stored before MakeMap, so that the map reads them as it is built, while
 * later changes go through the static functions of LevelsMap. Results are then compared in three
 * places: the markers, the preference store and the log. Tap tests call RecordEvents before the
 * tap, so that the selected and reached lists hold the level numbers the map raised.
 */
#include <gmock/gmock.h>

#include "MapFixture.h"

namespace fizz::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Keeps the order of GetMapLevels, so an ElementsAre check on the result proves both which levels
// are open and that they come in ascending order, gaps included.
std::vector<int> OpenLevels() {
    std::vector<int> open;
    for (MapLevel* level : LevelsMap::GetMapLevels())
        if (!level->IsLocked) open.push_back(level->Number);
    return open;
}

TEST_F(MapTest, WithNoStarsOnlyLevelOneIsOpenAndCarriesTheMarkAndTheCharacter) {
    ASSERT_NE(MakeMap(), nullptr);
    const std::vector<MapLevel*> levels = LevelsMap::GetMapLevels();
    // The loop below would pass on an empty list, so the size is checked first.
    ASSERT_GE(levels.size(), 8u);
    for (MapLevel* level : levels) {
        SCOPED_TRACE(level->Number);
        EXPECT_EQ(level->IsLocked, level->Number != 1);
        EXPECT_EQ(level->StarsCount, 0);
        // The sprite list is indexed by star count, 0 to 3, with index 4 for a locked level. With
        // no stars stored, level 1 takes sprite 0 and the others take sprite 4.
        EXPECT_EQ(level->spriteRenderer->sprite, map->solidStarsSprites[level->IsLocked ? 4 : 0]);
    }
    // The mark is moved by making it a child of the marker, so its parent tells which level it
    // points at.
    EXPECT_EQ(map->lastUnlockedLevelMark->transform()->parent(), Level(1)->transform());
    EXPECT_TRUE(map->lastUnlockedLevelMark->activeInHierarchy());
    EXPECT_EQ(map->CharacterLevel.get(), Level(1));
    EXPECT_EQ(Character()->transform()->position(), Level(1)->PathPivotPosition());
    EXPECT_EQ(LevelsMap::GetLastestReachedLevel(), 1);
}

TEST_F(MapTest, MarkersAreOrderedByNumberOneForEachLevelFileAndAFileMoreAddsOne) {
    ASSERT_NE(MakeMap(), nullptr);
    const std::size_t shipped = LevelsMap::GetMapLevels().size();
    int files = 0;
    // Level files are counted from 1 up to the first missing number, so a file behind a gap in the
    // numbering would not be counted.
    while (!engine.resources.Locate("Levels/" + std::to_string(files + 1), {".txt"}).empty())
        ++files;
    ASSERT_EQ(shipped, static_cast<std::size_t>(files));
    EXPECT_EQ(map->Count, files);
    int expected = 1;
    for (MapLevel* level : LevelsMap::GetMapLevels())
        EXPECT_EQ(level->Number, expected++);

    // The map made again with one more level file.
    engine.Destroy(map->gameObject());
    runner.Frames(1);
    // The new file takes the next free number, which keeps the numbering without a gap.
    AddLevelFile(files + 1);
    ASSERT_NE(MakeMap(), nullptr);
    EXPECT_EQ(LevelsMap::GetMapLevels().size(), shipped + 1);
    EXPECT_EQ(LevelsMap::GetMapLevels().back()->Number, files + 1);
}

TEST_F(MapTest, StarsOnLevelsOneToFourOpenLevelFiveButNotSix) {
    // The formula gives levels 1 to 4 the counts 2, 3, 1 and 2, so the sprites for one, two and
    // three stars are each checked below.
    for (int level = 1; level <= 4; ++level)
        StoreStars(level, 1 + level % 3);
    // A level opens when the one before it has stars. Level 6 has none, so level 7 is locked in
    // spite of its own two stars, and those stars still open level 8.
    StoreStars(7, 2);
    ASSERT_NE(MakeMap(), nullptr);
    // Level 6 stays shut although level 7 has stars; level 8 opens on level 7's.
    EXPECT_THAT(OpenLevels(), ElementsAre(1, 2, 3, 4, 5, 8));
    EXPECT_TRUE(LevelsMap::IsLevelLocked(6));
    EXPECT_TRUE(LevelsMap::IsLevelLocked(7));
    // Numbers below 1 have no marker and are reported as not locked.
    EXPECT_FALSE(LevelsMap::IsLevelLocked(0));
    EXPECT_FALSE(LevelsMap::IsLevelLocked(-3));
    for (int level = 1; level <= 4; ++level)
        EXPECT_EQ(Level(level)->spriteRenderer->sprite,
                  map->solidStarsSprites[static_cast<std::size_t>(1 + level % 3)]);
    // Level 5 is open but unplayed, which is sprite 0 and not the locked sprite.
    EXPECT_EQ(Level(5)->spriteRenderer->sprite, map->solidStarsSprites[0]);
    EXPECT_EQ(Level(6)->spriteRenderer->sprite, map->solidStarsSprites[4]);
    // The lock wins over the stars: level 7 has two stored but shows sprite 4, not sprite 2.
    EXPECT_EQ(Level(7)->spriteRenderer->sprite, map->solidStarsSprites[4]);
}

TEST_F(MapTest, WithEveryOpenLevelPlayedThePlayNextMarkIsHidden) {
    ASSERT_NE(MakeMap(), nullptr);
    const int last = static_cast<int>(LevelsMap::GetMapLevels().size());
    // The order must be ascending. CompleteLevel refuses a locked level, and each completion opens
    // the next one. After the last level there is nothing left to open, so no open level without
    // stars remains for the mark.
    for (int level = 1; level <= last; ++level)
        LevelsMap::CompleteLevel(level, 3);
    EXPECT_FALSE(map->lastUnlockedLevelMark->activeSelf());
    // No UpdateMapLevels call follows, so ClearAllProgress has to refresh the mark by itself.
    LevelsMap::ClearAllProgress();
    EXPECT_TRUE(map->lastUnlockedLevelMark->activeSelf());
    EXPECT_EQ(map->lastUnlockedLevelMark->transform()->parent(), Level(1)->transform());
}

// One case for completing level 3. The name becomes part of the test's name, so it may hold only
// letters, digits and underscores, and it must differ from the other rows.
struct Completion {
    const char* name;
    int stored;  // stars already stored on level 3 (levels 1 and 2 are played)
    // A negative value stands for calling CompleteLevel without a count, which then gives one
    // star.
    int given;
    // The stars level 3 must have afterwards, both in the store and on its marker.
    int expected;
    const char* log;  // expected log line, or null
};

class CompleteLevelTest : public MapTest, public ::testing::WithParamInterface<Completion> {};

// The higher count wins, so 3 stored and 2 given stays 3, while 1 stored and 3 given becomes 3. A
// count outside 1 to 3 is refused and leaves the stored value as it was: 2 stored and 4 given
// stays 2.
TEST_P(CompleteLevelTest, KeepsTheBetterOfStoredAndGivenStarsAndRefusesBadCounts) {
    const Completion& c = GetParam();
    // Levels 1 and 2 need stars for level 3 to be open. Otherwise the call would be refused
    // because of the lock and the star count would not matter.
    StoreStars(1, 3);
    StoreStars(2, 1);
    // A zero is not written, so that the HasKey check below can tell an untouched store from a
    // stored 0.
    if (c.stored > 0) StoreStars(3, c.stored);
    ASSERT_NE(MakeMap(), nullptr);
    // Drops the lines logged while the map was made, so a match below can come only from
    // CompleteLevel.
    engine.log.Clear();
    if (c.given < 0)
        LevelsMap::CompleteLevel(3);
    else
        LevelsMap::CompleteLevel(3, c.given);
    EXPECT_EQ(engine.prefs.GetInt(PrefKeys::LevelStarsKey(3)), c.expected);
    // A refused count must not leave a key behind: with nothing stored and 0 or 4 given, the key
    // is still missing.
    EXPECT_EQ(engine.prefs.HasKey(PrefKeys::LevelStarsKey(3)), c.stored > 0 || c.expected > 0);
    EXPECT_EQ(Level(3)->StarsCount, c.expected);
    EXPECT_EQ(Level(4)->IsLocked, c.expected == 0);
    if (c.log) {
        EXPECT_TRUE(runner.LogContains(c.log)) << c.log;
    }
}

// The refused counts 0 and 4 are the values just outside the accepted range of 1 to 3.
INSTANTIATE_TEST_SUITE_P(Map, CompleteLevelTest,
                         ::testing::Values(Completion{"FewerStarsKeepTheHigher", 3, 2, 3, nullptr},
                                           Completion{"MoreStarsReplaceFewer", 1, 3, 3, nullptr},
                                           Completion{"OneStarByDefault", 0, -1, 1, nullptr},
                                           Completion{"ZeroStarsAreRefused", 0, 0, 0,
                                                      "Can't complete level 3. Invalid stars count 0."},
                                           Completion{"FourStarsAreRefused", 0, 4, 0,
                                                      "Can't complete level 3. Invalid stars count 4."},
                                           Completion{"RefusedCountsKeepWhatIsStored", 2, 4, 2,
                                                      "Can't complete level 3. Invalid stars count 4."}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MapTest, ALockedLevelCannotBeCompleted) {
    ASSERT_NE(MakeMap(), nullptr);
    // Two stars is a valid count, so the refusal can come only from the lock: level 4 has no
    // stars, which keeps level 5 shut.
    LevelsMap::CompleteLevel(5, 2);
    EXPECT_TRUE(runner.LogContains("Can't complete locked level 5."));
    EXPECT_FALSE(engine.prefs.HasKey(PrefKeys::LevelStarsKey(5)));
    EXPECT_TRUE(Level(6)->IsLocked);
}

TEST_F(MapTest, ClearAllProgressForgetsEveryLevelAndPutsTheCharacterBackOnLevelOne) {
    for (int level = 1; level <= 3; ++level)
        StoreStars(level, 2);
    ASSERT_NE(MakeMap(), nullptr);
    // With stars on levels 1 to 3 the highest open level is 4, and the character starts there.
    // This makes its return to level 1 visible below.
    EXPECT_EQ(map->CharacterLevel.get(), Level(4));
    LevelsMap::ClearAllProgress();
    // The keys are removed and not set to 0.
    for (int level = 1; level <= 3; ++level)
        EXPECT_FALSE(engine.prefs.HasKey(PrefKeys::LevelStarsKey(level)));
    EXPECT_THAT(OpenLevels(), ElementsAre(1));
    EXPECT_EQ(map->CharacterLevel.get(), Level(1));
}

// Stars kept elsewhere than in the preference store.
class MemoryProgress final : public IMapProgressManager {
public:
    // Asks contains first, because operator[] on a missing level would insert an entry just by
    // reading it.
    int LoadLevelStarsCount(int level) override { return stars.contains(level) ? stars[level] : 0; }
    void SaveLevelStarsCount(int level, int count) override { stars[level] = count; }
    void ClearLevelProgress(int level) override { stars.erase(level); }
    std::map<int, int> stars;
};

TEST_F(MapTest, AnOverriddenProgressManagerIsWhereStarsAreReadAndWritten) {
    ASSERT_NE(MakeMap(), nullptr);
    // The test keeps its own shared pointer, so it can look at the stars after handing the manager
    // to the map.
    auto memory = std::make_shared<MemoryProgress>();
    memory->stars = {{1, 3}, {2, 2}};
    LevelsMap::OverrideMapProgressManager(memory);
    // The markers still hold what was read when the map was made. This reads the stars again
    // through the new manager: stars on 1 and 2 open levels 2 and 3.
    LevelsMap::UpdateMapLevels();
    EXPECT_THAT(OpenLevels(), ElementsAre(1, 2, 3));
    LevelsMap::CompleteLevel(3, 1);
    EXPECT_EQ(memory->stars[3], 1);
    EXPECT_FALSE(engine.prefs.HasKey(PrefKeys::LevelStarsKey(3)));
    // Back to the store: nothing was written there.
    LevelsMap::OverrideMapProgressManager(nullptr);
    // A null manager brings the preference store back. It holds no stars, so only level 1 is open
    // again.
    LevelsMap::UpdateMapLevels();
    EXPECT_THAT(OpenLevels(), ElementsAre(1));
}

// ---- taps ----

TEST_F(MapTest, ATapOnAnOpenLevelRaisesLevelSelectedAndWalksThere) {
    StoreStars(1, 2);
    StoreStars(2, 3);
    ASSERT_NE(MakeMap(), nullptr);
    // Stars on levels 1 and 2 put the character on level 3, so the tap on level 2 makes it walk
    // back.
    ASSERT_EQ(map->CharacterLevel.get(), Level(3));
    RecordEvents();
    runner.Tap(Screen(Level(2)->transform()->position()));
    EXPECT_THAT(selected, ElementsAre(2));
    // The selection is raised with the tap itself, while the arrival comes only after some frames
    // of walking.
    EXPECT_TRUE(map->WaypointsMover->IsMoving());
    EXPECT_TRUE(runner.RunUntil([&] { return !reached.empty(); }, 5));
    EXPECT_THAT(reached, ElementsAre(2));
    EXPECT_EQ(map->CharacterLevel.get(), Level(2));
}

struct LockedTap {
    TranslationType translation;
    const char* log;
};

// Runs the same locked tap for both ways of moving, since each logs its own refusal.
class LockedTapTest : public MapTest, public ::testing::WithParamInterface<LockedTap> {};

TEST_P(LockedTapTest, ATapOnALockedLevelRaisesNothingAndLogsTheRefusedMove) {
    ASSERT_NE(MakeMap(), nullptr);
    map->TranslationType = GetParam().translation;
    RecordEvents();
    const fern::Vector3 before = Character()->transform()->position();
    runner.Tap(Screen(Level(2)->transform()->position()));
    // Gives a walk time to begin, so the unchanged position below proves that none was started.
    runner.Seconds(2);
    EXPECT_THAT(selected, IsEmpty());
    EXPECT_THAT(reached, IsEmpty());
    EXPECT_TRUE(runner.LogContains(GetParam().log));
    EXPECT_EQ(Character()->transform()->position(), before);
    EXPECT_EQ(map->CharacterLevel.get(), Level(1));
}

INSTANTIATE_TEST_SUITE_P(
    Map, LockedTapTest,
    ::testing::Values(LockedTap{TranslationType::Walk, "Can't go to locked level number 2."},
                      LockedTap{TranslationType::Teleportation, "Can't jump to locked level number 2."}));

TEST_F(MapTest, WithConfirmationATapOnlyRaisesTheEvent) {
    StoreStars(1, 1);
    ASSERT_NE(MakeMap(), nullptr);
    // With confirmation on, the map raises the selection but starts no move. The character
    // therefore stays on level 2, where the star on level 1 had put it.
    map->IsConfirmationEnabled = true;
    RecordEvents();
    runner.Tap(Screen(Level(1)->transform()->position()));
    runner.Seconds(2);
    EXPECT_THAT(selected, ElementsAre(1));
    EXPECT_THAT(reached, IsEmpty());
    EXPECT_EQ(map->CharacterLevel.get(), Level(2));
}

TEST_F(MapTest, ATapWithAButtonUnderThePointerDoesNothing) {
    ASSERT_NE(MakeMap(), nullptr);
    RecordEvents();
    const fern::Vector2 at = Screen(Level(1)->transform()->position());
    const float normal = Level(1)->transform()->localScale.x;
    fern::GameObject* hud = engine.CreateObject("MapButtons");
    hud->AddComponent<fern::Canvas>()->referenceResolution = {540, 960};
    fern::GameObject* button = engine.CreateObject("Settings", hud->transform());
    auto* rect = button->AddComponent<fern::RectTransform>();
    // With both anchors in the canvas corner, anchoredPosition is measured from that corner. The
    // pointer position can then be used as it is when the screen has the 540 by 960 reference
    // size.
    rect->anchorMin = rect->anchorMax = {0, 0};
    rect->anchoredPosition = at;
    rect->sizeDelta = {160, 160};
    button->AddComponent<fern::Image>();
    button->AddComponent<fern::Button>();
    runner.PointerMove(at);
    runner.Frames(1);
    // The map's own IsClickEnabled was not touched: the button under the pointer is enough to turn
    // clicks off. The marker must not grow either.
    EXPECT_FALSE(LevelsMap::GetIsClickEnabled());
    EXPECT_EQ(Level(1)->transform()->localScale.x, normal);
    runner.Tap(at);
    runner.Seconds(1);
    EXPECT_THAT(selected, IsEmpty());
    EXPECT_THAT(reached, IsEmpty());
    EXPECT_EQ(Level(1)->transform()->localScale.x, normal);

    // The pointer stays where it is and only the button goes, which proves that the button had
    // held the tap back.
    button->SetActive(false);
    runner.Tap(at);
    EXPECT_THAT(selected, ElementsAre(1));
}

TEST_F(MapTest, AMarkerGrowsUnderThePointerShrinksWhilePressedAndABoldDragSelectsNothing) {
    ASSERT_NE(MakeMap(), nullptr);
    RecordEvents();
    MapLevel* one = Level(1);
    const fern::Vector2 at = Screen(one->transform()->position());
    const float normal = one->transform()->localScale.x;
    runner.PointerMove(at);
    runner.Frames(1);
    EXPECT_FLOAT_EQ(one->transform()->localScale.x, normal * one->OverScale);
    runner.PointerDown(at);
    runner.Frames(1);
    // ClickScale multiplies the normal scale, not the already enlarged one, so the two factors do
    // not add up.
    EXPECT_FLOAT_EQ(one->transform()->localScale.x, normal * one->ClickScale);
    // The finger drags the map; the marker stays under it but the press is no tap any more.
    runner.PointerMove(at + fern::Vector2(0, 80));
    runner.Frames(1);
    // The release comes 80 pixels away from the press, too far for a tap, and the marker returns
    // to its normal scale.
    runner.PointerUp(at + fern::Vector2(0, 80));
    runner.Frames(1);
    EXPECT_THAT(selected, IsEmpty());
    EXPECT_FLOAT_EQ(one->transform()->localScale.x, normal);
    // Moves the pointer off the marker, so that the hovered level is cleared.
    runner.PointerMove({10, 10});
    runner.Frames(1);
    EXPECT_EQ(map->hoveredLevel(), nullptr);
}

TEST_F(MapTest, ClicksAreOffWhenTheMapSaysSo) {
    ASSERT_NE(MakeMap(), nullptr);
    map->IsClickEnabled = false;
    RecordEvents();
    const float normal = Level(1)->transform()->localScale.x;
    runner.Tap(Screen(Level(1)->transform()->position()));
    EXPECT_THAT(selected, IsEmpty());
    // Switching clicks off stops the growth under the pointer as well as the selection.
    EXPECT_EQ(Level(1)->transform()->localScale.x, normal);
}

}  // namespace
}  // namespace fizz::testing
