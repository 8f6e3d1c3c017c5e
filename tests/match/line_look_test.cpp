// The chain line of the game scene reads on every cell a chain can cross: its core or its border
// stands out from each colour of those cells by luminance alone, so it reads in greyscale too.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "engine/testing/Runner.h"
#include "game/GameTypes.h"
#include "game/board/LevelManager.h"

namespace {

// Relative luminance and contrast ratio as the web's accessibility guidelines define them.
double Luminance(fern::Color c) {
    auto linear = [](float v) { return v <= 0.03928f ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}
double Contrast(fern::Color a, fern::Color b) {
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Every solid colour an SVG paints with (fills and gradient stops).
std::set<std::string> ColoursOf(const std::string& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string svg = text.str();
    std::set<std::string> out;
    const std::regex paint(R"re((?:fill|stop-color)="(#[0-9A-Fa-f]{6})")re");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), paint); it != std::sregex_iterator(); ++it)
        out.insert((*it)[1]);
    return out;
}

fern::Color FromHex(const std::string& hex) {
    auto part = [&](int i) { return static_cast<float>(std::stoi(hex.substr(1 + 2 * i, 2), nullptr, 16)) / 255.0f; };
    return {part(0), part(1), part(2), 1};
}

}  // namespace

TEST(ChainLineLook, TheLineReadsOnEveryCellAChainCrosses) {
    fern::Runner run;
    fizz::RegisterGameTypes(run.engine.types);
    ASSERT_TRUE(run.engine.resources.LoadScene("game").ok());
    const fern::GameObject* segment = run.Find("Line/Segment");
    ASSERT_NE(segment, nullptr);
    const auto* line = segment->GetComponent<fern::LineRenderer>();
    ASSERT_NE(line, nullptr);
    EXPECT_GT(line->outlineWidth, 0);
    EXPECT_GE(line->startColor.a, 0.95f) << "an opaque core: a see-through one takes the cell's colour";
    EXPECT_GE(line->outlineColor.a, 0.95f);
    EXPECT_GE(Contrast(line->startColor, line->outlineColor), 3.0) << "the border frames the core";

    // The cells a chain runs over: both checker images and the block layers pieces sit on.
    const fizz::LevelManager* lm = fizz::LevelManager::THIS;
    ASSERT_NE(lm, nullptr);
    std::set<std::string> files{lm->squareSprite1->file, lm->doubleBlock->file};
    for (const fern::Template* t : {&lm->squareTemplate, &lm->blockTemplate}) {
        fern::GameObject* built = run.engine.resources.Instantiate(*t);
        ASSERT_NE(built, nullptr);
        files.insert(built->GetComponentInChildren<fern::SpriteRenderer>()->sprite->file);
    }
    int colours = 0;
    for (const std::string& file : files)
        for (const std::string& hex : ColoursOf(file)) {
            ++colours;
            const fern::Color cell = FromHex(hex);
            const double border = line->outlineWidth > 0 ? Contrast(line->outlineColor, cell) : 0;
            EXPECT_GE(std::max(Contrast(line->startColor, cell), border), 3.0) << "on " << hex << " of " << file;
        }
    EXPECT_GE(colours, 4) << "the cell images were read";
}
