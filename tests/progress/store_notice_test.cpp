// The notice band that tells the player about a damaged store or a data folder that cannot be
// written: its text on two lines, kept across scene loads, gone after its seconds.
#include <gtest/gtest.h>

#include "engine/testing/Runner.h"
#include "engine/ui/UI.h"
#include "game/GameTypes.h"
#include "game/progress/StoreNotice.h"

namespace fizz {
namespace {

TEST(StoreNoticeTest, ALongSentenceBreaksAtTheSpaceNearestItsMiddle) {
    EXPECT_EQ(StoreNotice::Wrapped("Short enough."), "Short enough.");
    EXPECT_EQ(StoreNotice::Wrapped("Saved progress was damaged: the last good copy is used."),
              "Saved progress was damaged:\nthe last good copy is used.");
    EXPECT_EQ(StoreNotice::Wrapped("Averyveryverylongwordwithoutanyspaceatallinside"),
              "Averyveryverylongwordwithoutanyspaceatallinside");
}

TEST(StoreNoticeTest, TheBandShowsTheSentenceOverEveryScreenAndHidesItself) {
    fern::Runner run;
    RegisterGameTypes(run.engine.types);
    fern::GameObject* notice = StoreNotice::Show(run.engine, "Progress cannot be saved: the game's data folder cannot be written.");
    ASSERT_NE(notice, nullptr);
    const fern::Text* text = notice->GetComponent<StoreNotice>()->label.get();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text, "Progress cannot be saved: the game's\ndata folder cannot be written.");
    const fern::Ref<fern::GameObject> kept(notice);
    run.engine.resources.texts["scenes/empty"] = R"({"roots": []})";
    ASSERT_TRUE(run.engine.resources.LoadScene("empty").ok());
    run.Seconds(5.5);
    ASSERT_TRUE(kept) << "a scene load keeps it";
    EXPECT_TRUE(kept->activeSelf());
    run.Seconds(1.0);
    EXPECT_FALSE(kept->activeSelf()) << "gone after six seconds";
}

}  // namespace
}  // namespace fizz
