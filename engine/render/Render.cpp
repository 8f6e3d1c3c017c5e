/*
 * Turns the enabled renderers into one ordered list of draw commands in screen pixels and passes
 * it to the drawing backend. Renderers enter and leave the live list as they are enabled and
 * disabled. DrawFrame asks BuildFrame for the list: it takes the view from the main camera, sorts
 * the live renderers, lets each one append its commands, cuts the masked ones and slips the
 * overlays in between. Sprites, lines and particles differ only in how they collect; the camera
 * code maps between world and screen for them and for callers.
 */
#include "engine/render/Render.h"

#include <algorithm>
#include <cmath>

#include "engine/engine/Engine.h"

namespace fern {

void NullRenderer::Begin(const Screen& s, Color clear) {
    // Only the commands of one frame are kept, so pointers returned by For end here.
    commands.clear();
    screen = s;
    clearColor = clear;
}

// The pointers lead into commands and hold only until that list changes; the order is the drawing
// order.
std::vector<const DrawCommand*> NullRenderer::For(std::string_view object) const {
    std::vector<const DrawCommand*> out;
    for (const auto& c : commands)
        if (c.object == object) out.push_back(&c);
    return out;
}

int SortingLayers::Order(std::string_view name) const {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    // An unknown name sorts with the first layer instead of failing.
    return 0;
}

Rect GameArea(const Screen& screen, const ScreenLayout& layout) {
    const auto w = static_cast<float>(std::max(screen.width, 0)), h = static_cast<float>(std::max(screen.height, 0));
    // A limit of 0 or less switches the column off. Negative screen sizes were raised to 0 above.
    if (layout.widestAspect <= 0 || w <= h * layout.widestAspect) return {0, 0, w, h};
    // A 2000 by 1000 screen with widestAspect 1.5 gives a column 1500 wide starting at x 250.
    // Rounding keeps its edges on whole pixels.
    const float column = std::round(h * layout.widestAspect);
    return {std::round((w - column) * 0.5f), 0, column, h};
}

void Graphics::NoticeScreenChange() {
    if (screen == seen_) return;
    // Stored before the signal, so a listener that calls back in here finds no change and does not
    // emit again.
    seen_ = screen;
    screenChanged.Emit();
}

// ---- Renderer ----

void Renderer::OnEnable() {
    engine().graphics.Add(this);
}
void Renderer::OnDisable() {
    engine().graphics.Remove(this);
}

void Graphics::Add(Renderer* r) {
    // A renderer already listed is left alone. The slot holds its index in live_, which lets
    // Remove find it without a search.
    if (r->slot_.at != Renderer::Slot::kNone) return;
    r->slot_.at = live_.size();
    live_.push_back(r);
}

void Graphics::Remove(Renderer* r) {
    const std::size_t at = r->slot_.at;
    if (at == Renderer::Slot::kNone || at >= live_.size() || live_[at] != r) return;
    // A null hole is left instead of shifting the rest, so the other renderers' slots stay right.
    // BuildFrame skips the holes.
    live_[at] = nullptr;
    r->slot_.at = Renderer::Slot::kNone;
    // Compacting waits until twice the holes reach the list's length plus 64, which spreads its
    // cost over many removals: 100 slots are packed at the 82nd hole, and a list under 64 slots is
    // not packed at all.
    if (++holes_ * 2 < live_.size() + 64) return;
    std::size_t n = 0;
    for (Renderer* kept : live_)
        if (kept) {
            // The slot must move with the pointer, since Remove compares the two. Packing keeps
            // the order, which decides ties in BuildFrame's sort.
            kept->slot_.at = n;
            live_[n++] = kept;
        }
    live_.resize(n);
    holes_ = 0;
}

namespace {
// A renderer with its layer index and depth looked up once, so the sort need not fetch them at
// every comparison.
struct Item {
    const Renderer* r;
    int layer;
    float z;
    std::uint64_t order;
};

// The direction in which the matrix sends the local x axis, in degrees: a = 0, b = 1 gives 90.
float AngleOf(const Transform::Matrix& m) {
    return std::atan2(m.b, m.a) * kRad2Deg;
}
Vector2 ScaleOf(const Transform::Matrix& m) {
    // The sign of the determinant tells whether the matrix mirrors. It goes to y alone, as x is a
    // length: a scale of (-1, 1) comes out as (1, -1), and AngleOf gives the 180 degrees that
    // complete it. A collapsed x axis yields 0 and avoids the division.
    const float det = m.a * m.d - m.b * m.c;
    const float sx = std::sqrt(m.a * m.a + m.b * m.b);
    return {sx, sx > 0 ? det / sx : 0};
}

// The mask's rectangles through its object's transform and the camera (bounding boxes, should
// the object be turned).
std::vector<Rect> ScreenRectsOf(const MaskArea& mask, const Renderer::View& view) {
    const Transform::Matrix m = mask.transform()->LocalToWorld();
    std::vector<Rect> out;
    out.reserve(mask.rects.size());
    for (const Rect& r : mask.rects) {
        // The box starts inside out, so the first corner sets all four sides. Taking minima and
        // maxima also settles the order after world y, which points up, becomes screen y, which
        // points down.
        float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
        for (Vector2 corner : {Vector2{r.x, r.y}, Vector2{r.x + r.width, r.y}, Vector2{r.x, r.y + r.height},
                               Vector2{r.x + r.width, r.y + r.height}}) {
            const Vector2 p = view.ToScreen(m.Apply(Vector3(corner.x, corner.y, 0)));
            x0 = std::min(x0, p.x), y0 = std::min(y0, p.y), x1 = std::max(x1, p.x), y1 = std::max(y1, p.y);
        }
        out.push_back({x0, y0, x1 - x0, y1 - y0});
    }
    return out;
}

// The command's box lies within one rectangle (pieces at rest, the common case).
bool WhollyInside(const DrawCommand& c, const std::vector<Rect>& inside) {
    const float hw = std::fabs(c.size.x) * 0.5f, hh = std::fabs(c.size.y) * 0.5f;
    // Other kinds are not measured by center and size here, so they answer false and take the
    // longer way through CutToMask.
    const bool box = c.kind == DrawCommand::Kind::Sprite || c.kind == DrawCommand::Kind::Quad;
    return std::any_of(inside.begin(), inside.end(), [&](const Rect& r) {
        return box ? c.center.x - hw >= r.x && c.center.x + hw <= r.x + r.width && c.center.y - hh >= r.y &&
                         c.center.y + hh <= r.y + r.height
                   : false;
    });
}

}  // namespace

// Replaces the commands from index `from` to the end with their parts inside the rectangles;
// earlier commands stay untouched. Each rectangle yields its own part, so where two overlap the
// picture is drawn twice. With no rectangles, all commands from `from` on vanish.
void CutToMask(std::vector<DrawCommand>& commands, std::size_t from, const std::vector<Rect>& inside) {
    if (std::all_of(commands.begin() + static_cast<std::ptrdiff_t>(from), commands.end(),
                    [&](const DrawCommand& c) { return c.rotation == 0 && WhollyInside(c, inside); }))
        return;
    // Kept between calls so a frame of many masked pieces allocates nothing here.
    thread_local std::vector<DrawCommand> drawn;
    // The commands are moved aside first because one command may become several, and the list is
    // refilled from `from` while they are read.
    drawn.assign(std::make_move_iterator(commands.begin() + static_cast<std::ptrdiff_t>(from)),
                 std::make_move_iterator(commands.end()));
    commands.resize(from);
    for (DrawCommand& c : drawn) {
        // Trimming the box and its uv works only for an upright, fully filled rectangle. Anything
        // else is kept or dropped whole, by its center.
        const bool cuttable = (c.kind == DrawCommand::Kind::Sprite || c.kind == DrawCommand::Kind::Quad) &&
                              c.rotation == 0 && c.fillMethod == 0;
        if (!cuttable) {
            if (std::any_of(inside.begin(), inside.end(), [&](const Rect& r) { return r.Contains(c.center); }))
                commands.push_back(std::move(c));
            continue;
        }
        const float x0 = c.center.x - c.size.x * 0.5f, y0 = c.center.y - c.size.y * 0.5f;
        const float x1 = x0 + c.size.x, y1 = y0 + c.size.y;
        // These are copied out because the last part moves from c while the loop still needs the
        // original values.
        const Rect whole = c.uv;
        const bool flipX = c.flipX, flipY = c.flipY;
        const Vector2 size = c.size;
        std::size_t parts = 0;
        // Counts the parts with the same strict test as the loop below; the two must agree, or the
        // command would be moved from too early or not at all.
        for (const Rect& r : inside)
            parts += std::min(x1, r.x + r.width) > std::max(x0, r.x) && std::min(y1, r.y + r.height) > std::max(y0, r.y);
        for (const Rect& r : inside) {
            const float cx0 = std::max(x0, r.x), cy0 = std::max(y0, r.y);
            const float cx1 = std::min(x1, r.x + r.width), cy1 = std::min(y1, r.y + r.height);
            // Rectangles that only touch give no part. This also drops boxes without width or
            // height before the divisions by size.
            if (cx1 <= cx0 || cy1 <= cy0) continue;
            // The last part takes the command itself; the others are copies.
            commands.push_back(--parts == 0 ? std::move(c) : c);
            DrawCommand& part = commands.back();
            // The part's share of the picture, measured from the side the picture starts at.
            float u0 = (cx0 - x0) / size.x, u1 = (cx1 - x0) / size.x;
            float v0 = (cy0 - y0) / size.y, v1 = (cy1 - y0) / size.y;
            // A flipped picture starts at the right: if the left quarter of the box remains, 0 to
            // 0.25 becomes 0.75 to 1.
            if (flipX) std::tie(u0, u1) = std::pair{1 - u1, 1 - u0};
            if (flipY) std::tie(v0, v1) = std::pair{1 - v1, 1 - v0};
            part.center = {(cx0 + cx1) * 0.5f, (cy0 + cy1) * 0.5f};
            part.size = {cx1 - cx0, cy1 - cy0};
            // The share is taken within the command's own uv, so a sheet tile stays within its
            // tile: x 0.5 and width 0.25 cut to the first half give x 0.5 and width 0.125.
            part.uv = {whole.x + u0 * whole.width, whole.y + v0 * whole.height, (u1 - u0) * whole.width,
                       (v1 - v0) * whole.height};
        }
    }
    // Lets go of what the old commands hold but keeps the vector's capacity for the next call.
    drawn.clear();
}

std::vector<DrawCommand> Graphics::BuildFrame() const {
    std::vector<DrawCommand> out;
    // Without a main camera there is no view to project with, so the frame consists of the
    // overlays alone.
    const Camera* cam = Camera::main(engine_);
    if (cam) {
        const Renderer::View view = cam->MakeView();
        std::vector<Item> items;
        items.reserve(live_.size());
        for (const Renderer* r : live_) {
            if (!r || !r->isActiveAndEnabled()) continue;
            items.push_back({r, sortingLayers.Order(r->sortingLayerName), r->transform()->position().z,
                             r->id().Packed()});
        }
        // Later items cover earlier ones, so a larger z, being farther away, goes first. Full ties
        // keep the order of live_, where a renderer that was enabled again stands at the end.
        std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
            if (a.layer != b.layer) return a.layer < b.layer;
            if (a.r->sortingOrder != b.r->sortingOrder) return a.r->sortingOrder < b.r->sortingOrder;
            if (a.z != b.z) return a.z > b.z;
            return false;
        });
        // Each mask's rectangles on screen, worked out once per frame.
        std::vector<std::pair<const MaskArea*, std::vector<Rect>>> masks;
        // One pass over the sorted items for one side of the interface. It runs before the
        // overlays for the layers below them and again afterwards for those above.
        auto collect = [&](bool overInterface) {
            for (const Item& it : items) {
                if (sortingLayers.OverInterface(it.layer) != overInterface) continue;
                // Marks where this renderer's commands begin, so that naming and cutting touch no
                // others.
                const std::size_t before = out.size();
                it.r->Collect(view, out);
                for (std::size_t i = before; i < out.size(); ++i) {
                    // A name set by Collect itself is kept; the layer and order below are always
                    // overwritten.
                    if (out[i].object.empty()) out[i].object = it.r->gameObject()->name;
                    out[i].layerOrder = it.layer;
                    out[i].sortingOrder = it.r->sortingOrder;
                }
                if (it.r->maskInteraction == MaskInteraction::None || out.size() == before) continue;
                const MaskArea* mask = it.r->gameObject()->GetComponentInParent<MaskArea>();
                // Without an enabled mask above it, a renderer that asks for one is drawn uncut,
                // not hidden.
                if (!mask || !mask->isActiveAndEnabled()) continue;
                auto found =
                    std::find_if(masks.begin(), masks.end(), [&](const auto& m) { return m.first == mask; });
                if (found == masks.end()) {
                    masks.emplace_back(mask, ScreenRectsOf(*mask, view));
                    // Looked up again because emplace_back may have moved the storage and left the
                    // old iterator invalid.
                    found = masks.end() - 1;
                }
                CutToMask(out, before, found->second);
            }
        };
        collect(false);
        for (const auto& overlay : overlays)
            overlay(out);
        // A negative overInterface means no layers above the interface, so the second pass is
        // skipped.
        if (sortingLayers.overInterface >= 0) collect(true);
        return out;
    }
    for (const auto& overlay : overlays)
        overlay(out);
    return out;
}

void Graphics::DrawFrame() {
    // With no backend set, the frame is not even built.
    if (!renderer) return;
    const Camera* cam = Camera::main(engine_);
    renderer->Begin(screen, cam ? cam->backgroundColor : Color::black());
    for (const auto& c : BuildFrame())
        renderer->Draw(c);
    renderer->End();
}

// ---- SpriteRenderer ----

void SpriteRenderer::Collect(const View& view, std::vector<DrawCommand>& out) const {
    if (!sprite || color.a <= 0) return;
    const Transform::Matrix m = transform()->LocalToWorld();
    const Vector2 scale = ScaleOf(m);
    DrawCommand c;
    c.kind = DrawCommand::Kind::Sprite;
    c.sprite = sprite;
    const int tiles = std::max(1, sprite->sheetColumns * sprite->sheetRows);
    Vector2 size = sprite->size;
    if (tiles > 1) {
        // A frame outside the sheet shows the first or last tile.
        const int f = std::clamp(sheetFrame, 0, tiles - 1);
        const float w = 1.0f / static_cast<float>(sprite->sheetColumns),
                    h = 1.0f / static_cast<float>(sprite->sheetRows);
        // Frames count along the rows: with 4 columns and 2 rows, frame 5 is column 1 of row 1, so
        // uv starts at (0.25, 0.5) and measures 0.25 by 0.5.
        c.uv = {static_cast<float>(f % sprite->sheetColumns) * w,
                static_cast<float>(f / sprite->sheetColumns) * h, w, h};
        // The sprite's size covers the whole sheet, so one tile gets its share of it. This must
        // precede the pivot offset, which uses the tile's size.
        size = {size.x * w, size.y * h};
    }
    // The pivot offset in world units, then to screen.
    const Vector3 pivotOffset{(0.5f - sprite->pivot.x) * size.x, (0.5f - sprite->pivot.y) * size.y, 0};
    // The object's position is the pivot, while a command is placed by its center. With pivot
    // (0.5, 0) and height 2 the center lies 1 unit up, and the matrix turns and scales that offset
    // with the object.
    c.center = view.ToScreen(m.Apply(pivotOffset));
    c.size = {std::fabs(size.x * scale.x) * view.unitsToPixels,
              std::fabs(size.y * scale.y) * view.unitsToPixels};
    c.rotation = AngleOf(m);
    // Sizes above are made positive, so mirroring has to travel in the flips. A flip that is set
    // and a mirrored scale cancel each other.
    c.flipX = flipX != (scale.x < 0);
    c.flipY = flipY != (scale.y < 0);
    c.color = color;
    out.push_back(std::move(c));
}

const std::vector<std::pair<MaskInteraction, const char*>>& EnumNames<MaskInteraction>::Get() {
    static const std::vector<std::pair<MaskInteraction, const char*>> names{
        {MaskInteraction::None, "None"}, {MaskInteraction::VisibleInsideMask, "VisibleInsideMask"}};
    return names;
}

void MaskArea::Register(TypeRegistry& types) {
    // Registered without fields, so its rects are not exposed by name here.
    types.Register<MaskArea>("MaskArea");
}

void SpriteRenderer::Register(TypeRegistry& types) {
    types.Register<SpriteRenderer>("SpriteRenderer")
        .Field("maskInteraction", &SpriteRenderer::maskInteraction)
        .Field("sprite", &SpriteRenderer::sprite)
        .Field("color", &SpriteRenderer::color)
        .Field("flipX", &SpriteRenderer::flipX)
        .Field("flipY", &SpriteRenderer::flipY)
        .Field("sheetFrame", &SpriteRenderer::sheetFrame)
        .Field("sortingLayerName", &SpriteRenderer::sortingLayerName)
        .Field("sortingOrder", &SpriteRenderer::sortingOrder);
}

// ---- LineRenderer ----

void LineRenderer::SetPosition(int i, Vector3 p) {
    // An index out of range is ignored; the list does not grow. GetPosition answers such an index
    // with the zero vector.
    if (i >= 0 && i < positionCount()) positions[static_cast<std::size_t>(i)] = p;
}

Vector3 LineRenderer::GetPosition(int i) const {
    if (i >= 0 && i < positionCount()) return positions[static_cast<std::size_t>(i)];
    return {};
}

void LineRenderer::Collect(const View& view, std::vector<DrawCommand>& out) const {
    // A single point has no segment to draw.
    if (positions.size() < 2) return;
    DrawCommand c;
    c.kind = DrawCommand::Kind::Line;
    const Transform::Matrix m = transform()->LocalToWorld();
    for (const Vector3& p : positions)
        c.points.push_back(view.ToScreen(useWorldSpace ? p : m.Apply(p)));
    // The command has one width, so the line does not taper: 0.2 and 0.4 units are both drawn as
    // 0.3.
    c.width = (startWidth + endWidth) * 0.5f * view.unitsToPixels;
    c.color = startColor;
    c.endColor = endColor;
    if (outlineWidth > 0 && outlineColor.a > 0) {
        // The border is a wider copy pushed first, so the line covers its middle and outlineWidth
        // shows on either side. It has to be copied before c is moved.
        DrawCommand border = c;
        border.width += 2 * outlineWidth * view.unitsToPixels;
        border.color = border.endColor = outlineColor;
        out.push_back(std::move(border));
    }
    out.push_back(std::move(c));
}

void LineRenderer::Register(TypeRegistry& types) {
    types.Register<LineRenderer>("LineRenderer")
        .Field("positions", &LineRenderer::positions)
        .Field("startWidth", &LineRenderer::startWidth)
        .Field("endWidth", &LineRenderer::endWidth)
        .Field("startColor", &LineRenderer::startColor)
        .Field("endColor", &LineRenderer::endColor)
        .Field("outlineWidth", &LineRenderer::outlineWidth)
        .Field("outlineColor", &LineRenderer::outlineColor)
        .Field("useWorldSpace", &LineRenderer::useWorldSpace)
        .Field("sortingLayerName", &LineRenderer::sortingLayerName)
        .Field("sortingOrder", &LineRenderer::sortingOrder);
}

// ---- ParticleSystem ----

void ParticleSystem::Start() {
    if (playOnAwake) Play();
}

void ParticleSystem::Play() {
    // Undoes the pause an idle system puts on itself in EngineAnimate; without it a replayed
    // system would emit its burst and then stand still.
    PauseHook(FrameHook::Animate, false);
    playing_ = true;
    elapsed_ = 0;
    emitDebt_ = 0;
    Emit(burstCount);
}

void ParticleSystem::Stop() {
    // Ends emission only: living particles go on moving until their life runs out. Clear removes
    // them at once.
    playing_ = false;
}

void ParticleSystem::Clear() {
    playing_ = false;
    particles_.clear();
}

void ParticleSystem::Emit(int n) {
    // All values come from one shared generator in a fixed order, so adding or moving a draw
    // changes the results of those after it.
    Random& rnd = engine().cosmetic;
    const Vector3 origin = transform()->position();
    const int tiles = sprite ? std::max(1, sprite->sheetColumns * sprite->sheetRows) : 1;
    for (int i = 0; i < n; ++i) {
        Particle p;
        p.pos = origin;
        const Vector2 dir = rnd.insideUnitCircle();
        const float len = dir.Magnitude();
        // Only the direction of the random point is used. One too close to the center to be
        // normalised safely becomes straight up.
        const Vector2 unit = len > 1e-4f ? dir / len : Vector2{0, 1};
        const float speed = rnd.Range(startSpeedMin, startSpeedMax);
        p.vel = {unit.x * speed, unit.y * speed, 0};
        p.life = rnd.Range(startLifetimeMin, startLifetimeMax);
        p.size = rnd.Range(startSizeMin, startSizeMax);
        p.rot = rnd.Range(0.0f, 360.0f);
        // A fixed frame is capped at the sheet's last tile; a negative sheetFrame picks a tile at
        // random for each particle.
        p.frame = sheetFrame >= 0 ? std::min(sheetFrame, tiles - 1) : rnd.Range(0, tiles);
        if (!engine().lean()) particles_.push_back(p);  // lean: the draws are made, nothing is shown
    }
}

void ParticleSystem::EngineAnimate(float dt, float) {
    // Idle with nothing alive, it has nothing to do until Play: it leaves the walk till then.
    if (!playing_ && particles_.empty()) {
        PauseHook(FrameHook::Animate, true);
        return;
    }
    if (dt <= 0) return;
    for (auto& p : particles_) {
        p.age += dt;
        // Uses a fixed 9.81 scaled by gravityModifier, so changing the physics system's gravity
        // does not affect particles.
        p.vel.y -= 9.81f * gravityModifier * dt;
        p.pos += p.vel * dt;
        p.rot += rotationSpeed * dt;
    }
    // Expired particles leave before new ones are emitted, so newcomers start at age 0 and first
    // move in the next frame.
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.life; });
    if (!playing_) return;
    elapsed_ += dt;
    if (emissionRate > 0) {
        // The fraction carries over, so slow rates hold at any frame rate: rate 30 with dt 0.05
        // gives 1.5, which emits 1 and keeps 0.5, and the next frame reaches 2.0 and emits 2.
        emitDebt_ += emissionRate * dt;
        const int n = static_cast<int>(emitDebt_);
        emitDebt_ -= static_cast<float>(n);
        Emit(n);
    }
    if (elapsed_ >= duration) {
        if (loop) {
            // Restarts from 0 and drops any overshoot, so at most one burst comes per frame, even
            // after a long one.
            elapsed_ = 0;
            Emit(burstCount);
        } else if (emissionRate <= 0) {
            playing_ = false;
        }
    }
}

void ParticleSystem::Collect(const View& view, std::vector<DrawCommand>& out) const {
    if (!sprite) return;
    // The floor of 1 guards the divisions and the remainder below against an empty sheet size.
    const int cols = std::max(1, sprite->sheetColumns), rows = std::max(1, sprite->sheetRows);
    const float w = 1.0f / static_cast<float>(cols), h = 1.0f / static_cast<float>(rows);
    for (const auto& p : particles_) {
        DrawCommand c;
        c.kind = DrawCommand::Kind::Sprite;
        c.sprite = sprite;
        c.uv = {static_cast<float>(p.frame % cols) * w, static_cast<float>(p.frame / cols) * h, w, h};
        // Positions are in world space, so particles already emitted stay behind when the object
        // moves.
        c.center = view.ToScreen(p.pos);
        // Particles are square: neither the sprite's proportions nor the object's scale enters.
        c.size = {p.size * view.unitsToPixels, p.size * view.unitsToPixels};
        c.rotation = p.rot;
        c.color = startColor;
        // Opacity falls in a straight line over the life: at age 0.5 of 2 seconds, 75 percent
        // remains.
        if (fadeOut) c.color.a *= 1.0f - std::clamp(p.age / p.life, 0.0f, 1.0f);
        out.push_back(std::move(c));
    }
}

void ParticleSystem::Register(TypeRegistry& types) {
    types.Register<ParticleSystem>("ParticleSystem")
        .Field("sprite", &ParticleSystem::sprite)
        .Field("startColor", &ParticleSystem::startColor)
        .Field("startLifetimeMin", &ParticleSystem::startLifetimeMin)
        .Field("startLifetimeMax", &ParticleSystem::startLifetimeMax)
        .Field("startSpeedMin", &ParticleSystem::startSpeedMin)
        .Field("startSpeedMax", &ParticleSystem::startSpeedMax)
        .Field("startSizeMin", &ParticleSystem::startSizeMin)
        .Field("startSizeMax", &ParticleSystem::startSizeMax)
        .Field("gravityModifier", &ParticleSystem::gravityModifier)
        .Field("burstCount", &ParticleSystem::burstCount)
        .Field("emissionRate", &ParticleSystem::emissionRate)
        .Field("playOnAwake", &ParticleSystem::playOnAwake)
        .Field("loop", &ParticleSystem::loop)
        .Field("duration", &ParticleSystem::duration)
        .Field("sheetFrame", &ParticleSystem::sheetFrame)
        .Field("fadeOut", &ParticleSystem::fadeOut)
        .Field("rotationSpeed", &ParticleSystem::rotationSpeed)
        .Field("sortingLayerName", &ParticleSystem::sortingLayerName)
        .Field("sortingOrder", &ParticleSystem::sortingOrder)
        .Field("maskInteraction", &ParticleSystem::maskInteraction)
        .Method("Play", &ParticleSystem::Play)
        .Method("Stop", &ParticleSystem::Stop);
}

// ---- Camera ----

Rect Camera::PixelViewport() const {
    const Rect area = engine().graphics.GameArea();
    const float w = viewport.width * area.width, h = viewport.height * area.height;
    // The viewport measures y from the bottom, the result from the top. In an area 1000 high, y
    // 0.5 with height 0.5 gives 500 - 500 = 0, the upper half.
    return {area.x + viewport.x * area.width, area.y + (1 - viewport.y) * area.height - h, w, h};
}

float Camera::aspect() const {
    const Rect r = PixelViewport();
    // A viewport without height reports 1 instead of dividing by zero.
    return r.height > 0 ? r.width / r.height : 1.0f;
}

Renderer::View Camera::MakeView() const {
    const Rect r = PixelViewport();
    Renderer::View v;
    const Vector3 p = transform()->position();
    v.cameraPos = {p.x, p.y};
    // orthographicSize is half the visible height: 1000 pixels at size 5 make 100 pixels per unit.
    // The fallback of 1 keeps ScreenToWorldPoint from dividing by zero.
    v.unitsToPixels = orthographicSize > 0 && r.height > 0 ? r.height / (2.0f * orthographicSize) : 1.0f;
    v.screenCenter = r.center();
    return v;
}

Vector3 Camera::ScreenToWorldPoint(Vector2 screen) const {
    const Renderer::View v = MakeView();
    const float sy = static_cast<float>(engine().graphics.screen.height) - screen.y;  // to top-left origin
    // Dividing undoes the view's scale, and the minus turns y upwards: at 100 pixels per unit, a
    // point 200 pixels above the screen center lies 2 units above the camera. The result has z 0.
    return {v.cameraPos.x + (screen.x - v.screenCenter.x) / v.unitsToPixels,
            v.cameraPos.y - (sy - v.screenCenter.y) / v.unitsToPixels, 0};
}

Vector2 Camera::WorldToScreenPoint(Vector3 world) const {
    const Renderer::View v = MakeView();
    const Vector2 top = v.ToScreen(world);
    // Back to a bottom-left origin, so the result can go straight into ScreenToWorldPoint.
    return {top.x, static_cast<float>(engine().graphics.screen.height) - top.y};
}

Camera* Camera::main(const Engine& engine) {
    return engine.graphics.MainCamera();
}

Camera* Graphics::MainCamera() const {
    // The remembered camera serves while the structure version stands and at most one camera
    // qualified. With two or more, depth decides, and as it can change by itself, the search is
    // made at every call.
    if (mainVersion_ == engine_.structureVersion() && mainContenders_ <= 1) return mainCamera_.get();
    Camera* best = nullptr;
    int contenders = 0;
    for (GameObject* go : engine_.TaggedObjects("MainCamera")) {
        if (go->destroying() || !go->activeInHierarchy()) continue;
        Camera* c = go->GetComponent<Camera>();
        if (!c || !c->enabled()) continue;
        ++contenders;
        // The strict comparison lets the first camera found win when depths are equal.
        if (!best || c->depth > best->depth) best = c;
    }
    // Finding no camera is remembered too, as null with 0 contenders, so an empty scene is not
    // searched again until its structure changes.
    mainCamera_ = best;
    mainVersion_ = engine_.structureVersion();
    mainContenders_ = contenders;
    return best;
}

void Camera::Register(TypeRegistry& types) {
    types.Register<Camera>("Camera")
        .Field("orthographicSize", &Camera::orthographicSize)
        .Field("backgroundColor", &Camera::backgroundColor)
        .Field("depth", &Camera::depth);
}

}  // namespace fern
