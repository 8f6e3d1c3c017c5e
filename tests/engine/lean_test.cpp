// A lean engine plays the same game and skips only what shows: side by side with a full engine
// on the same seed, particles make the same random draws but keep none, a clip moves and fires
// as in the full engine but leaves sprite colours alone, and nothing is ever drawn.
#include <gtest/gtest.h>

#include "engine/anim/Animation.h"
#include "engine/testing/Runner.h"

using namespace fern;

namespace {

// Counts the events of the clip below.
struct Listener : Cloneable<Listener> {
    int ticks = 0;
    void Tick() { ++ticks; }
};

struct Game {
    Runner run;
    Engine& engine = run.engine;
    AnimationClip clip;
    explicit Game(bool lean) : run(EngineConfig{.seed = 5, .lean = lean}) {
        engine.types.Register<Listener>("Listener").Method("Tick", &Listener::Tick);
        clip.duration = 0.5f;
        clip.SetCurve("", "scale.x", AnimationCurve::Linear(0, 1, 0.5f, 2));
        clip.SetCurve("", "SpriteRenderer.color.a", AnimationCurve::Linear(0, 1, 0.5f, 0));
        clip.AddEvent(0.25f, "Tick");
    }
};

}  // namespace

TEST(LeanEngine, ParticlesMakeTheSameDrawsButKeepNone) {
    Game full(false), lean(true);
    for (Game* g : {&full, &lean}) {
        auto* p = g->engine.CreateObject("Sparks")->AddComponent<ParticleSystem>();
        p->burstCount = 7;
        p->emissionRate = 30;
        g->run.Frames(20);
    }
    EXPECT_GT(full.engine.FindObjectOfType<ParticleSystem>()->particleCount(), 0);
    EXPECT_EQ(lean.engine.FindObjectOfType<ParticleSystem>()->particleCount(), 0);
    EXPECT_EQ(full.engine.random.Range(0, 1 << 30), lean.engine.random.Range(0, 1 << 30))
        << "the random stream goes on alike";
}

TEST(LeanEngine, AClipMovesAndFiresAsInTheFullEngineButLeavesColoursAlone) {
    Game full(false), lean(true);
    for (Game* g : {&full, &lean}) {
        GameObject* go = g->engine.CreateObject("Piece");
        go->AddComponent<SpriteRenderer>()->color.a = 0.7f;
        go->AddComponent<Listener>();
        auto* player = go->AddComponent<Animation>();
        player->AddClip(g->clip, "grow");
        player->Play("grow");
        g->run.SetDrawing(true);
        g->run.Frames(40);
    }
    const GameObject* a = full.engine.Find("Piece");
    const GameObject* b = lean.engine.Find("Piece");
    EXPECT_FLOAT_EQ(a->transform()->localScale.x, 2);
    EXPECT_EQ(a->transform()->localScale.x, b->transform()->localScale.x);
    EXPECT_EQ(a->GetComponent<Listener>()->ticks, 1);
    EXPECT_EQ(b->GetComponent<Listener>()->ticks, 1);
    EXPECT_FLOAT_EQ(a->GetComponent<SpriteRenderer>()->color.a, 0);
    EXPECT_FLOAT_EQ(b->GetComponent<SpriteRenderer>()->color.a, 0.7f);
    EXPECT_GT(full.run.renderer.frames, 0);
    EXPECT_EQ(lean.run.renderer.frames, 0) << "a lean engine never draws";
}
