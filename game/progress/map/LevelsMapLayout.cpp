// LevelsMap: the map's layout — one marker per level file along a winding path, the path drawn
// through them, the garden scattered around it, the camera's bounds and the pool of number labels.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <unordered_set>

#include "game/progress/map/LevelsMap.h"

namespace fizz {

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kMostLevels = 9999;
// A few sizes only: each size of a picture is one rasterised texture shared by all its plants.
constexpr std::array<float, 3> kPlantScales{0.85f, 1.0f, 1.15f};
constexpr std::array<float, 3> kMeadowScales{1.5f, 2.0f, 2.5f};

// The garden's own draws: the same map on every run and no draw taken from the game's random
// source, so replays and seeds see the same game whatever the map holds.
class GardenRandom {
public:
    explicit GardenRandom(std::uint64_t seed) : state_(seed) {}
    float value() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        return static_cast<float>(z >> 40) / static_cast<float>(1ull << 24);
    }
    float Range(float lo, float hi) { return lo + (hi - lo) * value(); }
    int Index(std::size_t n) {
        return std::min(static_cast<int>(value() * static_cast<float>(n)), static_cast<int>(n) - 1);
    }

private:
    std::uint64_t state_;
};

// Marks a break in a polyline: no piece joins the points on either side of it.
const fern::Vector3 kNoPoint{1e30f, 1e30f, 0};

// Whether a piece of the polyline passes closer than `limit` to p: the first one that does ends
// the search, and a piece whose box lies farther than the limit (with a margin over any
// rounding) is passed without measuring.
bool NearPolyline(fern::Vector2 p, const std::vector<fern::Vector3>& line, float limit) {
    const float far = limit * 1.001f + 1e-3f;
    for (std::size_t i = 0; i + 1 < line.size(); ++i) {
        if (line[i] == kNoPoint || line[i + 1] == kNoPoint) continue;
        const fern::Vector2 a{line[i].x, line[i].y}, b{line[i + 1].x, line[i + 1].y};
        if (p.x < std::min(a.x, b.x) - far || p.x > std::max(a.x, b.x) + far || p.y < std::min(a.y, b.y) - far ||
            p.y > std::max(a.y, b.y) + far)
            continue;
        const fern::Vector2 ab = b - a, ap = p - a;
        const float len = ab.x * ab.x + ab.y * ab.y;
        const float t = len > 0 ? std::clamp((ap.x * ab.x + ap.y * ab.y) / len, 0.0f, 1.0f) : 0.0f;
        if ((p - (a + ab * t)).Magnitude() < limit) return true;
    }
    return false;
}

// (a - b).Magnitude() < limit, without the square root for points far apart on either axis: the
// margin keeps the answer the same as the root's whatever its rounding.
bool Closer(fern::Vector2 a, fern::Vector2 b, float limit) {
    const float far = limit * 1.001f + 1e-6f;
    if (std::fabs(a.x - b.x) > far || std::fabs(a.y - b.y) > far) return false;
    return (a - b).Magnitude() < limit;
}

// The numbers n of the level files Levels/n.txt in every asset folder (the folder's name also in
// lower case, as resources are found), from one listing of each folder.
std::unordered_set<int> LevelFileNumbers(const fern::Resources& resources) {
    std::unordered_set<int> out;
    for (const auto& root : resources.roots)
        for (const char* folder : {"Levels", "levels"}) {
            std::error_code ec;
            for (const auto& entry : std::filesystem::directory_iterator(root / folder, ec)) {
                const std::string name = entry.path().filename().string();
                if (name.size() < 5 || name.compare(name.size() - 4, 4, ".txt") != 0) continue;
                int n = 0;
                const char* digits = name.data();
                const auto [end, err] = std::from_chars(digits, digits + name.size() - 4, n);
                if (err != std::errc() || end != digits + name.size() - 4 || n <= 0 ||
                    std::to_string(n) != name.substr(0, name.size() - 4))
                    continue;
                std::error_code kind;
                if (entry.is_regular_file(kind)) out.insert(n);
            }
        }
    return out;
}

}  // namespace

int LevelsMap::CountLevelFiles() const {
    const fern::Resources& resources = engine().resources;
    const std::unordered_set<int> files = LevelFileNumbers(resources);
    int count = 0;
    // A level held in memory (a playtester's or a test's) counts as a file.
    while (count < kMostLevels &&
           (files.contains(count + 1) || resources.texts.contains("Levels/" + std::to_string(count + 1))))
        ++count;
    return count;
}

std::vector<fern::Vector3> LevelsMap::MarkerPositions(int count) const {
    std::vector<fern::Vector3> out;
    GardenRandom random(0xF1CE);
    const float reach = std::max(0.0f, mapWidth * 0.5f - 2.0f);
    for (int i = 0; i < count; ++i) {
        const float k = static_cast<float>(i);
        // The swing widens and narrows slowly so no stretch of the path looks like another.
        const float swing = std::sin(k * kPi / std::max(1.0f, levelsPerSwing));
        const float breadth = 0.78f + 0.22f * std::sin(k * 0.41f + 1.3f);
        const float x =
            std::clamp(pathAmplitude * swing * breadth + random.Range(-0.45f, 0.45f), -reach, reach);
        out.emplace_back(x, firstLevelY + k * levelSpacing, 0.0f);
    }
    return out;
}

void LevelsMap::Generate() {
    if (IsGenerated) return;
    fern::Transform* levels = transform()->Find("Levels");
    if (!levels) levels = engine().CreateObject("Levels", transform())->transform();

    std::vector<fern::Vector3> markers;
    MapLevels.clear();
    if (markerTemplate) {
        Count = CountLevelFiles();
        markers = MarkerPositions(Count);
        for (int i = 0; i < Count; ++i) {
            fern::GameObject* marker = engine().resources.Instantiate(markerTemplate, levels);
            if (!marker) break;
            marker->name = "Level" + std::to_string(i + 1);
            marker->transform()->SetPosition(markers[static_cast<std::size_t>(i)]);
            if (MapLevel* level = marker->GetComponent<MapLevel>()) level->Number = i + 1;
        }
    }
    const std::vector<MapLevel*> found = GetMapLevels();
    if (found.empty()) return;
    // The path goes through the points where the character stands, wherever the markers are.
    if (!markerTemplate) Count = static_cast<int>(found.size());
    markers.clear();
    for (MapLevel* level : found)
        markers.push_back(level->PathPivotPosition());
    LayOutPath(markers);
    // Planted when the map is first shown: a run that goes straight to a level never sees it.
    gardenMarkers_ = markers;
    gardenPlanted_ = false;
    FillNumberLabels();
    if (fizz::MapCamera* cam = MapCamera.get()) {
        const float bottom = markers.front().y - bottomMargin, top = markers.back().y + topMargin;
        cam->Bounds = fern::Rect{-mapWidth * 0.5f, bottom, mapWidth, top - bottom};
    }
    IsGenerated = true;
}

void LevelsMap::LayOutPath(const std::vector<fern::Vector3>& markers) {
    fizz::Path* path = WaypointsMover ? WaypointsMover->Path.get() : nullptr;
    if (!path || markers.empty()) return;
    // The path comes in from below the first level and leads on past the last one.
    std::vector<fern::Vector3> way;
    const fern::Vector3 first = markers.front(), last = markers.back();
    way.emplace_back(first.x * 0.4f - 3.0f, first.y - bottomMargin - 2.0f, 0.0f);
    for (const fern::Vector3& m : markers)
        way.emplace_back(m.x, m.y, 0.0f);
    way.emplace_back(-last.x * 0.5f, last.y + topMargin + 2.0f, 0.0f);
    path->SetWaypoints(std::move(way));
    for (fern::LineRenderer* line : {pathEdge.get(), pathFill.get()}) {
        if (!line) continue;
        line->positions = path->Points();
        line->useWorldSpace = true;
    }
}

void LevelsMap::PlantGarden(const std::vector<fern::Vector3>& markers) {
    gardenBands_.clear();
    if ((gardenSprites.empty() && meadowSprites.empty()) || markers.empty()) return;
    fern::Transform* garden = transform()->Find("Garden");
    if (!garden) garden = engine().CreateObject("Garden", transform())->transform();
    const fizz::Path* path = WaypointsMover ? WaypointsMover->Path.get() : nullptr;
    const std::vector<fern::Vector3> noWay;
    const std::vector<fern::Vector3>& way = path ? path->Points() : noWay;

    gardenBottom_ = markers.front().y - bottomMargin - gardenBandHeight_;
    const float top = markers.back().y + topMargin + gardenBandHeight_;
    const int bands = static_cast<int>(std::ceil((top - gardenBottom_) / gardenBandHeight_));
    GardenRandom random(0x6A7DE4);
    const float half = gardenWidth * 0.5f;
    std::vector<fern::Vector2> planted;
    // Only what lies within a plant's reach of a band can crowd a spot in it: the checks look at
    // the path's pieces, the markers and the plants of the bands that near (a margin of a world
    // unit over the widest plant), not at the whole map, which is what made the map slow to build.
    float widest = 0;
    for (const fern::SpriteRef& sprite : gardenSprites)
        widest = std::max({widest, sprite->size.x, sprite->size.y});
    const float farthest = 0.5f * widest * kPlantScales.back() + 1.9f + 1.0f;
    std::vector<std::size_t> bandPlanted;  // index in `planted` of each band's first plant
    std::vector<fern::Vector3> nearWay, nearMarkers;
    auto plant = [&](fern::Transform* band, fern::SpriteRef sprite, fern::Vector2 at, float scale, int order,
                     bool flip) {
        fern::GameObject* o = engine().CreateObject(sprite->name.substr(sprite->name.rfind('/') + 1), band);
        // Higher up the map is farther away: drawn first among equals.
        o->transform()->SetPosition(fern::Vector3(at.x, at.y, at.y * 0.001f));
        o->transform()->localScale = fern::Vector3(flip ? -scale : scale, scale, 1);
        auto* r = o->AddComponent<fern::SpriteRenderer>();
        r->sprite = sprite;
        r->sortingOrder = order;
    };
    for (int b = 0; b < bands; ++b) {
        fern::GameObject* bandObject = engine().CreateObject("Band" + std::to_string(b), garden);
        fern::Transform* band = bandObject->transform();
        const float y0 = gardenBottom_ + static_cast<float>(b) * gardenBandHeight_;
        bandPlanted.push_back(planted.size());
        for (int k = 0; k < 3 && !meadowSprites.empty(); ++k) {
            const fern::Vector2 at{random.Range(-half, half), random.Range(y0, y0 + gardenBandHeight_)};
            plant(band, meadowSprites[static_cast<std::size_t>(random.Index(meadowSprites.size()))], at,
                  kMeadowScales[static_cast<std::size_t>(random.Index(kMeadowScales.size()))], -30,
                  random.value() < 0.5f);
        }
        if (gardenSprites.empty()) {
            gardenBands_.emplace_back(bandObject);
            continue;
        }
        const float lowest = y0 - farthest, highest = y0 + gardenBandHeight_ + farthest;
        nearWay.clear();
        for (std::size_t i = 0; i + 1 < way.size(); ++i)
            if (std::max(way[i].y, way[i + 1].y) >= lowest && std::min(way[i].y, way[i + 1].y) <= highest) {
                if (nearWay.empty() || nearWay.back() != way[i]) {
                    if (!nearWay.empty()) nearWay.push_back(kNoPoint);
                    nearWay.push_back(way[i]);
                }
                nearWay.push_back(way[i + 1]);
            }
        nearMarkers.clear();
        for (const fern::Vector3& m : markers)
            if (m.y >= lowest && m.y <= highest) nearMarkers.push_back(m);
        std::size_t firstNear = bandPlanted.back();
        for (int j = b - 1; j >= 0 && static_cast<float>(b - j - 1) * gardenBandHeight_ <= farthest; --j)
            firstNear = bandPlanted[static_cast<std::size_t>(j)];
        // Denser near the path, where a portrait screen looks; sparser out in the side garden.
        const int wanted = 34;
        for (int tries = 0, placed = 0; placed < wanted && tries < wanted * 8; ++tries) {
            const bool inner = random.value() < 0.6f;
            const float x =
                inner ? random.Range(-mapWidth * 0.5f - 1, mapWidth * 0.5f + 1) : random.Range(-half, half);
            const fern::Vector2 at{x, random.Range(y0, y0 + gardenBandHeight_)};
            const fern::SpriteRef sprite =
                gardenSprites[static_cast<std::size_t>(random.Index(gardenSprites.size()))];
            const float scale = kPlantScales[static_cast<std::size_t>(random.Index(kPlantScales.size()))];
            const float reach = 0.5f * std::max(sprite->size.x, sprite->size.y) * scale;
            if (NearPolyline(at, nearWay, reach + 1.2f)) continue;
            bool crowded = false;
            for (const fern::Vector3& m : nearMarkers)
                crowded = crowded || Closer(fern::Vector2(m.x, m.y), at, reach + 1.9f);
            for (std::size_t i = firstNear; i < planted.size() && !crowded; ++i)
                crowded = Closer(planted[i], at, reach + 0.5f);
            if (crowded) continue;
            planted.push_back(at);
            plant(band, sprite, at, scale, -20, random.value() < 0.5f);
            ++placed;
        }
        gardenBands_.emplace_back(bandObject);
    }
}

void LevelsMap::ShowGardenNearView() {
    if (!gardenPlanted_) {
        gardenPlanted_ = true;
        PlantGarden(gardenMarkers_);
        gardenMarkers_ = {};
    }
    const fern::Camera* cam = fern::Camera::main(engine());
    if (!cam || gardenBands_.empty()) return;
    // Only the bands near the view are drawn: the garden is far taller than the screen.
    const float y = cam->transform()->position().y, reach = cam->orthographicSize + gardenBandHeight_;
    for (std::size_t b = 0; b < gardenBands_.size(); ++b) {
        fern::GameObject* band = gardenBands_[b].get();
        if (!band) continue;
        const float y0 = gardenBottom_ + static_cast<float>(b) * gardenBandHeight_;
        const bool near = y0 + gardenBandHeight_ > y - reach && y0 < y + reach;
        if (band->activeSelf() != near) band->SetActive(near);
    }
}

// ---- number labels ----

void LevelsMap::FillNumberLabels() {
    fern::GameObject* label = numberLabelTemplate.get();
    if (!label) return;
    label->SetActive(false);
    freeLabels_.clear();
    for (int i = 0; i < numberLabelPool; ++i) {
        fern::GameObject* copy = engine().Instantiate(*label, label->transform()->parent());
        copy->name = "Number";
        if (auto* text = copy->GetComponent<fern::Text>()) freeLabels_.emplace_back(text);
    }
}

void LevelsMap::AssignNumberLabels() {
    const fern::Camera* cam = fern::Camera::main(engine());
    if (!cam) return;
    const float y = cam->transform()->position().y, reach = cam->orthographicSize + 2.5f;
    for (MapLevel* level : GetMapLevels()) {
        const fern::Vector3 at = level->transform()->position();
        const bool onScreen = level->gameObject()->activeInHierarchy() && std::fabs(at.y - y) < reach;
        fern::Text* text = level->numberLabel.get();
        if (onScreen && !text && !freeLabels_.empty()) {
            text = freeLabels_.back().get();
            freeLabels_.pop_back();
            if (!text) continue;
            ++labelsInUse_;
            level->numberLabel = text;
            text->text = std::to_string(level->Number);
            text->gameObject()->SetActive(true);
        } else if (!onScreen && text) {
            text->gameObject()->SetActive(false);
            freeLabels_.emplace_back(text);
            --labelsInUse_;
            level->numberLabel = nullptr;
            continue;
        }
        if (!text) continue;
        text->transform()->SetPosition(at + numberOffset);
        text->color = level->IsLocked ? lockedNumberColor : numberColor;
        text->outlineColor = level->IsLocked ? lockedNumberOutline : numberOutline;
    }
}

}  // namespace fizz
