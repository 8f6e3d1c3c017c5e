// Recording: a game written down as it is played, as a scenario of the scripted-session format,
// so that it can be replayed (`fernfizz-sim replay`) or watched (`fernfizz --watch`).
// What it is for: the Recorder watches a running game after every frame and turns what the
// player did into steps — chains, taps on cells, button presses (boosts included), taps on the
// map's markers, the back key — each after a wait of the game time the player took; the
// RecordingFile writes them one per line and flushes after each, so a game that is killed keeps
// every whole step. RecoverRecording reads such a file back up to its last whole step.
// What it does not do: no pointer paths (a drag of the map is not a step), no real time.
// Depends on: app/sim (Session's idea of a settled game), the game (LevelManager, the map,
// buttons), nlohmann-json.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/engine/Engine.h"

namespace fern {
class Button;
}

namespace fizz::sim {

/// How a recorded game started: always as a player starts it ("start": "app").
struct RecordingStart {
    std::uint64_t seed = 1;
    /// The player's wall clock at the start, "YYYY-MM-DD HH:MM:SS" (the "clock" key).
    std::string clock;
    /// Every preference key with its value at the start.
    nlohmann::ordered_json store = nlohmann::ordered_json::object();
};

/// The file of one recording: a header line, one line per step, and the closing line, which is
/// rewritten after every step so the file is whole JSON whenever it is flushed.
class RecordingFile {
public:
    /// Creates (or replaces) `file` and writes the header; an Error says why it cannot.
    static fern::Result<std::unique_ptr<RecordingFile>> Create(const std::filesystem::path& file,
                                                               const RecordingStart& start);
    /// Appends a step and flushes.
    void Append(const nlohmann::ordered_json& step);
    std::size_t steps() const { return steps_; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::ofstream out_;
    std::filesystem::path path_;
    std::size_t steps_ = 0;
};

/// The text of a recording, cut back to its last whole step and closed when the game that wrote
/// it was killed while writing; other texts come back as they are.
std::string RecoverRecording(const std::string& text);

/// Watches a running game and writes what the player does to a RecordingFile. Call AfterFrame
/// once after every Engine::Frame.
class Recorder {
public:
    Recorder(fern::Engine& engine, std::unique_ptr<RecordingFile> file);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    void AfterFrame();
    const RecordingFile& file() const { return *file_; }

    /// The store, clock and seed of a game about to start in `engine`, as a recording's start.
    static RecordingStart StartOf(const fern::Engine& engine, std::uint64_t seed);

private:
    void Write(nlohmann::ordered_json step, bool chainReady);
    void OnPress();
    void OnRelease();
    void WatchButtons();
    std::string ButtonStep(fern::Button& button) const;

    fern::Engine& engine_;
    std::unique_ptr<RecordingFile> file_;
    // When the game last came to wait for the player, in game seconds (a step that is not a
    // chain waits for the game to settle, a chain for the board to take it).
    double settledSince_ = 0, chainReadySince_ = 0;
    bool settled_ = false, chainReady_ = false, chainReadyBefore_ = false;
    bool settledAfterStep_ = false, chainReadyAfterStep_ = false;
    bool pressSettled_ = false, pressChainReady_ = false;
    double pressSettledSince_ = 0, pressChainReadySince_ = 0;
    std::optional<std::pair<int, int>> pressCell_;
    std::vector<std::pair<int, int>> chain_;
    std::vector<fern::SignalToken> buttonTokens_;
    std::vector<fern::Ref<fern::Button>> watched_;
    // A clicked button's step is named as the game stood when it was pressed: its click may
    // close, hide or unload what the name goes by (the shop's close button unloads the shop).
    fern::Ref<fern::Button> pressed_;
    std::string pressedName_;
    std::optional<nlohmann::ordered_json> clicked_;
    fern::SignalToken levelToken_ = 0;
    int selectedLevel_ = 0;
    bool held_ = false;
};

/// Keeps a folder of the last `keep` recordings: returns the path for a new one (named by the
/// date and time) after removing the oldest so that `keep` remain with it.
std::filesystem::path NextRecordingPath(const std::filesystem::path& folder, const std::string& stamp,
                                        std::size_t keep = 3);

}  // namespace fizz::sim
