#include "game/match/Line.h"

#include <algorithm>

namespace fizz {

void Line::Awake() {
    lines.clear();
    for (fern::Transform* child : transform()->children())
        if (auto* r = child->gameObject()->GetComponent<fern::LineRenderer>()) lines.emplace_back(r);
}

void Line::SetVertexCount(int count) {
    count = std::clamp(count, 0, kMaxPoints);
    // A chain grows by one piece a frame, but a line that was hidden for a while may need more
    // than one new segment at once; every position must have one.
    while (static_cast<int>(lines.size()) < count && !lines.empty() && lines.front()) {
        fern::GameObject* copy = engine().Instantiate(*lines.front()->gameObject(), transform());
        lines.emplace_back(copy->GetComponent<fern::LineRenderer>());
    }
    for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
        fern::LineRenderer* r = lines[static_cast<std::size_t>(i)].get();
        if (!r) continue;
        const bool on = i < count;
        if (on) {
            // Every frame while the chain is drawn: written only when they differ.
            if (r->sortingLayerName != "Default") r->sortingLayerName = "Default";
            if (r->sortingOrder != 1) r->sortingOrder = 1;
        }
        if (r->enabled() != on) r->SetEnabled(on);
    }
}

void Line::AddPoint(fern::Vector3 position, int index) {
    if (index < 0 || index >= kMaxPoints) return;
    points[static_cast<std::size_t>(index)] = position;
    if (index == 0 || index >= static_cast<int>(lines.size())) return;
    fern::LineRenderer* r = lines[static_cast<std::size_t>(index)].get();
    if (!r) return;
    r->SetPositionCount(2);
    r->SetPosition(0, points[static_cast<std::size_t>(index - 1)]);
    r->SetPosition(1, position);
}

int Line::VisibleCount() const {
    int n = 0;
    for (const auto& r : lines)
        if (r && r->enabled()) ++n;
    return n;
}

void Line::Register(fern::TypeRegistry& types) {
    types.Register<Line>("Line");
}

}  // namespace fizz
