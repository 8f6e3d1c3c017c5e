/*
 * Turns JSON values into typed component fields and calls registered methods by name. A load has
 * two phases: the codecs write plain values at once, while object references are queued on the
 * LoadContext and resolved by RunDeferred, when the whole tree can be searched. Bad input comes
 * back as an Error from LoadContext::Fail, which adds the file and object path. TypeRegistry finds
 * the ClassInfo whose function maps do the work, and MethodBinding::Invoke goes through those maps
 * to reach a component at run time.
 */
#include "engine/scene/Registry.h"

#include <cstdio>

#include "engine/engine/Engine.h"

namespace fern {

void LoadContext::RunDeferred() {
    // Deferred work may defer more work (nested prefabs); run until none is left.
    while (!deferred_.empty()) {
        // The batch is moved out first because a running function may call Defer, and growing
        // deferred_ while looping over it would break the iterators.
        auto batch = std::move(deferred_);
        deferred_.clear();
        for (auto& fn : batch)
            fn();
    }
}

Error LoadContext::Fail(const std::string& what) const {
    std::string where = file_;
    if (!objectPath.empty()) where += ": " + objectPath;
    return Error{where + ": " + what};
}

void LoadContext::Warn(const std::string& what) const {
    // The count is mutable so that const readers can warn; presets compare it before and after a
    // read to see whether the value is reusable.
    ++warnings_;
    std::string where = file_;
    if (!objectPath.empty()) where += ": " + objectPath;
    engine_.log.Warning(where + ": " + what);
}

// With a root, "A/B" is searched below it and "/A/B" goes to the engine as "A/B". Without one, a
// non-empty path goes to the engine, while an empty path gives null.
GameObject* LoadContext::Resolve(const std::string& path) const {
    if (path.empty()) return root;
    if (path[0] == '/') return engine_.Find(std::string_view(path).substr(1));
    if (!root) return engine_.Find(path);
    if (path == ".") return root;
    Transform* t = root->transform()->Find(path);
    return t ? t->gameObject() : nullptr;
}

bool ClassInfo::Invoke(Component& c, std::string_view method, const MethodArg& arg) const {
    auto it = methods.find(method);
    if (it == methods.end()) return false;
    it->second(c, arg);
    return true;
}

const ClassInfo* TypeRegistry::Find(std::string_view name) const {
    auto it = byName_.find(name);
    return it == byName_.end() ? nullptr : it->second.get();
}

const ClassInfo* TypeRegistry::Find(std::type_index type) const {
    auto it = byType_.find(type);
    return it == byType_.end() ? nullptr : it->second;
}

std::unique_ptr<Component> TypeRegistry::Create(std::string_view name) const {
    const ClassInfo* info = Find(name);
    // The factory is empty for a class that has no default constructor, so a known name can still
    // give null.
    if (!info || !info->factory) return nullptr;
    return info->factory();
}

// ---- basic codecs ----

Result<void> FieldCodec<int>::Read(const Json& j, int& v, LoadContext& ctx) {
    // The JSON type decides, not the value: 3 is accepted, but 3.0 is stored as a floating number
    // and fails.
    if (j.is_number_integer()) {
        v = j.get<int>();
        return Ok();
    }
    if (j.is_boolean()) {
        v = j.get<bool>() ? 1 : 0;
        return Ok();
    }
    return ctx.Fail("expected a whole number, got " + j.dump());
}

Result<void> FieldCodec<float>::Read(const Json& j, float& v, LoadContext& ctx) {
    if (!j.is_number()) return ctx.Fail("expected a number, got " + j.dump());
    v = j.get<float>();
    return Ok();
}

Result<void> FieldCodec<bool>::Read(const Json& j, bool& v, LoadContext& ctx) {
    if (j.is_boolean()) {
        v = j.get<bool>();
        return Ok();
    }
    if (j.is_number_integer()) {
        v = j.get<int>() != 0;
        return Ok();
    }
    return ctx.Fail("expected true or false, got " + j.dump());
}

Result<void> FieldCodec<std::string>::Read(const Json& j, std::string& v, LoadContext& ctx) {
    if (!j.is_string()) return ctx.Fail("expected a text, got " + j.dump());
    v = j.get<std::string>();
    return Ok();
}

namespace {
// Entries past the end of a short list keep what the caller put in `out`. A failure midway leaves
// earlier entries written, so callers pass a local array and copy it only on success.
Result<void> ReadFloats(const Json& j, float* out, std::size_t min, std::size_t max, LoadContext& ctx) {
    if (!j.is_array() || j.size() < min || j.size() > max) {
        // Appended piece by piece: GCC 12 misreads "literal" + std::to_string(...) as an overflow.
        std::string what = "expected a list of ";
        what += std::to_string(min);
        what += " to ";
        what += std::to_string(max);
        what += " numbers, got ";
        what += j.dump();
        return ctx.Fail(what);
    }
    for (std::size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number()) return ctx.Fail("expected a number, got " + j[i].dump());
        out[i] = j[i].get<float>();
    }
    return Ok();
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

Result<void> FieldCodec<Vector2>::Read(const Json& j, Vector2& v, LoadContext& ctx) {
    float f[2] = {v.x, v.y};
    auto r = ReadFloats(j, f, 2, 2, ctx);
    if (r.ok()) v = {f[0], f[1]};
    return r;
}

Result<void> FieldCodec<Vector3>::Read(const Json& j, Vector3& v, LoadContext& ctx) {
    // Starts from the current value so that two numbers keep z: [1, 2] read over (7, 8, 5) gives
    // (1, 2, 5).
    float f[3] = {v.x, v.y, v.z};
    auto r = ReadFloats(j, f, 2, 3, ctx);
    if (r.ok()) v = {f[0], f[1], f[2]};
    return r;
}

Result<void> FieldCodec<Color>::Read(const Json& j, Color& v, LoadContext& ctx) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        if ((s.size() == 7 || s.size() == 9) && s[0] == '#') {
            float c[4] = {0, 0, 0, 1};
            // Each step reads the two digits after position i, so i = 0, 2, 4 fill r, g, b and i =
            // 6 fills alpha when present. "#ff8000" gives 1, 128/255, 0 and the preset alpha 1.
            for (std::size_t i = 0; i + 1 < s.size(); i += 2) {
                const int hi = HexDigit(s[i + 1]), lo = HexDigit(s[i + 2]);
                if (hi < 0 || lo < 0) return ctx.Fail("bad colour " + s);
                c[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
            }
            v = {c[0], c[1], c[2], c[3]};
            return Ok();
        }
        return ctx.Fail("bad colour " + s);
    }
    // Alpha starts at 1 rather than v.a, so three numbers give an opaque colour whatever the field
    // held. FieldWritesWhole<Color> relies on this.
    float f[4] = {v.r, v.g, v.b, 1.0f};
    auto r = ReadFloats(j, f, 3, 4, ctx);
    if (r.ok()) v = {f[0], f[1], f[2], f[3]};
    return r;
}

bool MethodBinding::Invoke() const {
    GameObject* go = target.get();
    if (!go) return false;
    // The loop returns right after the first call, so its iterator is not used again once a method
    // has had the chance to change the components.
    for (const auto& c : go->components()) {
        const ClassInfo* info = c->classInfo();
        if (!info || (!component.empty() && info->name != component)) continue;
        if (info->Invoke(*c, method, arg)) return true;
    }
    return false;
}

Result<void> FieldCodec<MethodBinding>::Read(const Json& j, MethodBinding& v, LoadContext& ctx) {
    if (!j.is_object() || !j.contains("method") || !j["method"].is_string())
        return ctx.Fail("expected {\"target\": path, \"method\": \"Class.Method\"}, got " + j.dump());
    const std::string m = j["method"].get<std::string>();
    // Splits at the first dot: "Door.Open" gives component "Door" and method "Open"; plain "Open"
    // leaves the component empty, which matches every class.
    const auto dot = m.find('.');
    v.component = dot == std::string::npos ? std::string() : m.substr(0, dot);
    v.method = dot == std::string::npos ? m : m.substr(dot + 1);
    v.arg = {};
    if (j.contains("arg")) {
        const Json& a = j["arg"];
        // Integers are tested first because is_number is true for them too: 2 is kept as int, 2.5
        // as float.
        if (a.is_number_integer())
            v.arg = a.get<int>();
        else if (a.is_number())
            v.arg = a.get<float>();
        else if (a.is_boolean())
            v.arg = a.get<bool>();
        else if (a.is_string())
            v.arg = a.get<std::string>();
        else
            return ctx.Fail("bad argument " + a.dump());
    }
    // A missing target means ".", the root of the tree being loaded. The Ref codec defers the
    // lookup and captures v.target by reference, so `v` must stay at its address until
    // RunDeferred.
    Json ref = {{"ref", j.value("target", std::string("."))}};
    return FieldCodec<Ref<GameObject>>::Read(ref, v.target, ctx);
}

}  // namespace fern
