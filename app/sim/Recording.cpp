#include "app/sim/Recording.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "app/sim/Session.h"
#include "engine/ui/UI.h"
#include "game/board/LevelManager.h"
#include "game/board/Square.h"
#include "game/match/Item.h"
#include "game/progress/map/LevelsMap.h"
#include "game/ui/menus/AnimationManager.h"

namespace fizz::sim {

namespace {

using Json = nlohmann::ordered_json;

constexpr const char* kStepsOpen = "\"steps\": [";
constexpr const char* kClose = "]}\n";
// A replayed step's own frames of game time: a frame for the press and one for the release, a
// frame for each further cell of a chain. The wait before it is shortened by them, so the step
// ends when the player's did (a time limit keeps ticking while a chain is drawn).
constexpr double kReplayFrame = 0.02;
constexpr int kPressFrames = 2;

std::string PathOf(const fern::GameObject* object) {
    std::string path = object->name;
    for (const fern::Transform* t = object->transform()->parent(); t; t = t->parent())
        path = t->gameObject()->name + "/" + path;
    return path;
}

bool BoundTo(const fern::Button& button, const std::string& operation) {
    return std::any_of(button.onClick.begin(), button.onClick.end(),
                       [&](const fern::MethodBinding& b) { return b.method == operation; });
}

bool HasShownAncestorNamed(const fern::GameObject* object, const std::string& name) {
    for (const fern::Transform* t = object->transform(); t; t = t->parent())
        if (t->gameObject()->name == name && t->gameObject()->activeInHierarchy()) return true;
    return false;
}

std::optional<std::pair<int, int>> CellUnderPointer(fern::Engine& engine) {
    const LevelManager* lm = LevelManager::THIS;
    const fern::Camera* cam = fern::Camera::main(engine);
    if (!lm || !cam || lm->gameStatus() != GameState::Playing) return std::nullopt;
    const fern::Vector3 world = cam->ScreenToWorldPoint(engine.input.mousePosition());
    fern::Collider2D* hit = engine.physics.OverlapPoint({world.x, world.y}, engine.GetMask({"Default"}));
    const Square* cell = hit ? hit->gameObject()->GetComponentInParent<Square>() : nullptr;
    if (!cell) return std::nullopt;
    return std::pair{cell->col, cell->row};
}

double Rounded(double seconds) {
    return std::round(seconds * 100.0) / 100.0;
}

}  // namespace

// ---- the file ----

fern::Result<std::unique_ptr<RecordingFile>> RecordingFile::Create(const std::filesystem::path& file,
                                                                   const RecordingStart& start) {
    auto rec = std::unique_ptr<RecordingFile>(new RecordingFile());
    rec->path_ = file;
    rec->out_.open(file, std::ios::binary | std::ios::trunc);
    if (!rec->out_) return fern::Error{file.string() + ": cannot be written"};
    Json head;
    head["recorded"] = "fernfizz";
    head["start"] = "app";
    head["seed"] = start.seed;
    if (!start.clock.empty()) head["clock"] = start.clock;
    head["store"] = start.store;
    // The header is the object without its closing brace, then the list of steps opens.
    std::string text = head.dump();
    text.pop_back();
    rec->out_ << text << ", " << kStepsOpen << "\n" << kClose;
    rec->out_.flush();
    rec->out_.seekp(-static_cast<std::streamoff>(std::char_traits<char>::length(kClose)), std::ios::cur);
    return rec;
}

void RecordingFile::Append(const nlohmann::ordered_json& step) {
    out_ << (steps_ > 0 ? "," : "") << step.dump() << "\n" << kClose;
    out_.flush();
    out_.seekp(-static_cast<std::streamoff>(std::char_traits<char>::length(kClose)), std::ios::cur);
    ++steps_;
}

std::string RecoverRecording(const std::string& text) {
    if (text.rfind("{\"recorded\"", 0) != 0) return text;
    std::istringstream in(text);
    std::string header, line, steps;
    if (!std::getline(in, header) || header.size() < std::char_traits<char>::length(kStepsOpen) ||
        !header.ends_with(kStepsOpen))
        return text;
    bool first = true;
    while (std::getline(in, line)) {
        if (line == "]}") break;
        std::string body = line;
        if (!first && !body.empty() && body.front() == ',') body.erase(0, 1);
        const nlohmann::json step = nlohmann::json::parse(body, nullptr, false);
        if (step.is_discarded() || !step.is_object()) break;  // the step being written when it stopped
        steps += (first ? "" : ",") + body + "\n";
        first = false;
    }
    return header + "\n" + steps + "]}\n";
}

std::filesystem::path NextRecordingPath(const std::filesystem::path& folder, const std::string& stamp,
                                        std::size_t keep) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    std::vector<std::filesystem::path> old;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".json") old.push_back(entry.path());
    // Named by date and time, they sort oldest first.
    std::sort(old.begin(), old.end());
    while (!old.empty() && old.size() + 1 > keep) {
        std::filesystem::remove(old.front(), ec);
        old.erase(old.begin());
    }
    std::filesystem::path next = folder / (stamp + ".json");
    for (int n = 2; std::filesystem::exists(next, ec); ++n)
        next = folder / (stamp + "-" + std::to_string(n) + ".json");
    return next;
}

// ---- the recorder ----

RecordingStart Recorder::StartOf(const fern::Engine& engine, std::uint64_t seed) {
    RecordingStart start;
    start.seed = seed;
    start.clock = engine.clock.Now().ToLocalText();
    // Named apart from the pair: clang 14 cannot capture a structured binding.
    for (const auto& entry : engine.prefs.Entries()) {
        const auto& key = entry.first;
        std::visit([&start, &key](const auto& v) { start.store[key] = v; }, entry.second);
    }
    // A new player's store is empty; the game writes its first run itself, as it did here.
    return start;
}

Recorder::Recorder(fern::Engine& engine, std::unique_ptr<RecordingFile> file)
    : engine_(engine), file_(std::move(file)) {
    levelToken_ = LevelsMap::LevelSelected.Connect(
        [this](fern::Object*, const LevelReachedEventArgs& args) { selectedLevel_ = args.Number; });
}

Recorder::~Recorder() {
    LevelsMap::LevelSelected.Disconnect(levelToken_);
    for (std::size_t i = 0; i < watched_.size(); ++i)
        if (fern::Button* b = watched_[i].get()) b->onClicked.Disconnect(buttonTokens_[i]);
}

void Recorder::WatchButtons() {
    for (fern::Button* button : engine_.FindObjectsOfType<fern::Button>()) {
        const bool known = std::any_of(watched_.begin(), watched_.end(),
                                       [button](const fern::Ref<fern::Button>& r) { return r.get() == button; });
        if (known) continue;
        watched_.emplace_back(button);
        fern::Ref<fern::Button> ref(button);
        buttonTokens_.push_back(button->onClicked.Connect([this, ref] {
            const fern::Button* b = ref.get();
            if (!b) return;
            if (b == pressed_.get() && !pressedName_.empty())
                clicked_ = nlohmann::ordered_json{{"button", pressedName_}};
            else
                clicked_ = nlohmann::ordered_json{{"press", PathOf(b->gameObject())}};
        }));
    }
    // Forget the buttons that have gone.
    for (std::size_t i = watched_.size(); i-- > 0;)
        if (!watched_[i].get()) {
            watched_.erase(watched_.begin() + static_cast<std::ptrdiff_t>(i));
            buttonTokens_.erase(buttonTokens_.begin() + static_cast<std::ptrdiff_t>(i));
        }
}

std::string Recorder::ButtonStep(fern::Button& button) const {
    if (button.onClick.empty()) return {};
    const std::string& op = button.onClick.front().method;
    // The names the step could give: the popup it sits on first, then the button itself and the
    // objects above it; the first that picks out this button alone, as the replay looks it up.
    std::vector<std::string> names;
    if (const auto* popup = button.gameObject()->GetComponentInParent<AnimationManager>()) names.push_back(popup->gameObject()->name);
    for (const fern::Transform* t = button.transform(); t; t = t->parent()) names.push_back(t->gameObject()->name);
    std::vector<fern::Button*> bound;
    for (fern::Button* b : engine_.FindObjectsOfType<fern::Button>())
        if (b->isActiveAndEnabled() && BoundTo(*b, op)) bound.push_back(b);
    if (bound.size() == 1 && bound.front() == &button) return op;
    for (const std::string& name : names) {
        if (name.empty() || name.find('.') != std::string::npos) continue;
        const auto n = std::count_if(bound.begin(), bound.end(), [&](const fern::Button* b) {
            return HasShownAncestorNamed(b->gameObject(), name);
        });
        if (n == 1 && HasShownAncestorNamed(button.gameObject(), name)) return name + "." + op;
    }
    return {};
}

void Recorder::Write(nlohmann::ordered_json step, bool chain) {
    const bool ready = chain ? pressChainReady_ : pressSettled_;
    const double since = chain ? pressChainReadySince_ : pressSettledSince_;
    const double frames = chain ? static_cast<double>(step["chain"].size() + 1) : kPressFrames;
    const double own = kReplayFrame * frames;
    const double wait = ready ? Rounded(engine_.time.time - since - own) : 0;
    if (wait >= kReplayFrame - 1e-9) file_->Append(Json{{"wait", wait}});
    file_->Append(step);
    settledAfterStep_ = chainReadyAfterStep_ = false;
}

void Recorder::OnPress() {
    WatchButtons();
    clicked_.reset();
    // Only the button the interface took the press on can be clicked by its release.
    pressed_ = {};
    pressedName_.clear();
    if (const fern::GameObject* o = engine_.Module<fern::UiSystem>().pressedObject())
        if (fern::Button* b = o->GetComponent<fern::Button>()) {
            pressed_ = fern::Ref<fern::Button>(b);
            pressedName_ = ButtonStep(*b);
        }
    selectedLevel_ = 0;
    chain_.clear();
    pressSettled_ = settled_;
    pressChainReady_ = chainReady_;
    pressSettledSince_ = settledSince_;
    pressChainReadySince_ = chainReadySince_;
    pressCell_ = CellUnderPointer(engine_);
}

void Recorder::OnRelease() {
    if (clicked_) {
        Write(*clicked_, false);
    } else if (selectedLevel_ > 0) {
        // The replay scrolls to the marker first: a frame more.
        pressSettledSince_ += kReplayFrame;
        Write(Json{{"tapMap", selectedLevel_}}, false);
    } else if (chain_.size() >= 2) {
        Json cells = Json::array();
        for (const auto& [c, r] : chain_) cells.push_back(Json::array({c, r}));
        Write(Json{{"chain", cells}}, true);
    } else if (chain_.size() == 1) {
        // One piece taken and let go is what a tap on it does (an armed boost acts on it).
        Write(Json{{"tap", Json::array({chain_.front().first, chain_.front().second})}}, false);
    } else if (pressCell_ && CellUnderPointer(engine_) == pressCell_) {
        Write(Json{{"tap", Json::array({pressCell_->first, pressCell_->second})}}, false);
    }
    clicked_.reset();
    selectedLevel_ = 0;
    chain_.clear();
}

void Recorder::AfterFrame() {
    const fern::Input& in = engine_.input;
    if (in.GetMouseButtonDown()) {
        OnPress();
        held_ = true;
    }
    if (held_ && in.GetMouseButton())
        if (const LevelManager* lm = LevelManager::THIS; lm && !lm->destroyAnyway.empty()) {
            std::vector<std::pair<int, int>> cells;
            for (const auto& ref : lm->destroyAnyway)
                if (const Item* piece = ref.get())
                    if (const Square* cell = piece->square.get()) cells.emplace_back(cell->col, cell->row);
            chain_ = std::move(cells);
        }
    if (held_ && in.GetMouseButtonUp()) {
        held_ = false;
        OnRelease();
    }
    if (in.GetKeyUp(fern::KeyCode::Escape)) {
        pressSettled_ = settled_;
        pressSettledSince_ = settledSince_;
        Write(Json{{"key", "back"}}, false);
    }

    // Whether the game now waits for the player, as a replay's next step would see it.
    // A replay settles before each step and then waits: the wait runs from the first time the game
    // settled after the last step, even when the game went on by itself since (a popup opening on
    // a timer) and settled again.
    const bool settled = GameSettled(engine_);
    if (settled && !settledAfterStep_) {
        settledSince_ = engine_.time.time;
        settledAfterStep_ = true;
    }
    settled_ = settled;
    const LevelManager* lm = LevelManager::THIS;
    const bool ready = lm && lm->gameStatus() == GameState::Playing && !lm->DragBlocked();
    if (ready && chainReadyBefore_ && !chainReadyAfterStep_) {
        chainReadySince_ = engine_.time.time;
        chainReadyAfterStep_ = true;
    }
    chainReady_ = ready && chainReadyBefore_;
    chainReadyBefore_ = ready;
}

}  // namespace fizz::sim
