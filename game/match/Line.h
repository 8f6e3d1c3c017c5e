// Line: the line drawn through the chain while the player draws it, one line segment per
// chain position (segment k joins pieces k - 1 and k). Segments are cloned from the first
// child's line renderer as the chain grows and are never destroyed.
// Not here: which pieces are in the chain (LevelManager's chain input).
// Depends on: the engine (LineRenderer).
#pragma once

#include <array>
#include <vector>

#include "engine/engine/Engine.h"

namespace fizz {

class Line : public fern::Cloneable<Line> {
public:
    /// Most chain positions the line can show; a chain never holds more pieces than a board's cells.
    static constexpr int kMaxPoints = 200;

    /// One segment per chain position; collected from the children on creation.
    std::vector<fern::Ref<fern::LineRenderer>> lines;
    /// Position of each chain piece, by index.
    std::array<fern::Vector3, kMaxPoints> points{};

    /// Shows segments 0 … count - 1 (cloning the first child for missing ones) and hides the rest.
    void SetVertexCount(int count);
    /// Stores the position of chain piece `index`; segment `index` then runs from the previous
    /// piece to this one. Segment 0 gets no positions.
    void AddPoint(fern::Vector3 position, int index);
    /// Number of segments shown.
    int VisibleCount() const;

    static void Register(fern::TypeRegistry& types);

protected:
    void Awake() override;
};

}  // namespace fizz
