// Registry: what the engine knows about each component class, registered in one place next
// to the class: its factory, the fields a scene or prefab may set, the methods that
// animation events, buttons and messages may call.
// What it does not do: no general reflection; only what a class registers is reachable.
// Depends on: engine/scene/Scene.h, nlohmann-json.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/Scene.h"

namespace fern {

using Json = nlohmann::json;

/// The argument of a bound method call (animation event, button, message).
using MethodArg = std::variant<std::monostate, int, float, std::string, bool>;

/// Context of one prefab or scene load: where errors point and how references resolve.
class LoadContext {
public:
    LoadContext(Engine& engine, std::string file) : engine_(engine), file_(std::move(file)) {}
    Engine& engine() const { return engine_; }
    /// The file being read, for error messages.
    const std::string& file() const { return file_; }
    /// Path of the object whose fields are being read, for error messages.
    std::string objectPath;
    /// The root of the tree being built: {"ref": "A/B"} paths start below it, or at a scene
    /// root when the path begins with "/".
    GameObject* root = nullptr;
    /// Runs `fn` once the whole tree exists (reference fields resolve then).
    void Defer(std::function<void()> fn) { deferred_.push_back(std::move(fn)); }
    /// Runs the deferred work; called by the loader.
    void RunDeferred();
    /// Builds an error that names the file and object.
    Error Fail(const std::string& what) const;
    /// Logs a warning that names the file and object.
    void Warn(const std::string& what) const;
    /// Work deferred so far and warnings logged so far: a read that added neither depended on
    /// nothing but its value.
    std::size_t deferredCount() const { return deferred_.size(); }
    int warnings() const { return warnings_; }
    /// Resolves an object path as used by {"ref": ...}; null when missing.
    GameObject* Resolve(const std::string& path) const;

private:
    Engine& engine_;
    std::string file_;
    std::vector<std::function<void()>> deferred_;
    mutable int warnings_ = 0;
};

/// Reads a JSON value into a field. Specialised for every field type a scene may set.
template <typename T, typename Enable = void>
struct FieldCodec;

template <typename T>
concept HasFieldCodec = requires(const Json& j, T& v, LoadContext& c) {
    { FieldCodec<T>::Read(j, v, c) } -> std::same_as<Result<void>>;
};

/// Reads `j[key]` into `out` when the key is present.
template <typename T>
Result<void> ReadMember(const Json& j, const char* key, T& out, LoadContext& ctx) {
    if (!j.is_object() || !j.contains(key)) return Ok();
    auto r = FieldCodec<T>::Read(j.at(key), out, ctx);
    if (!r.ok()) return Error{r.error().message + " (in '" + key + "')"};
    return Ok();
}

/// Whether reading `j` into a field of type T sets all of it, whatever it held: then a value
/// read once into a fresh T and copied is what reading it into the field would give.
template <typename T, typename Enable = void>
struct FieldWritesWhole {
    static bool For(const Json&) { return false; }
};
template <typename T>
struct FieldWritesWhole<T, std::enable_if_t<std::is_same_v<T, int> || std::is_same_v<T, float> ||
                                            std::is_same_v<T, bool> || std::is_same_v<T, std::string> ||
                                            std::is_enum_v<T> || std::is_pointer_v<T>>> {
    static bool For(const Json&) { return true; }
};
template <>
struct FieldWritesWhole<Vector2> {
    static bool For(const Json&) { return true; }
};
template <>
struct FieldWritesWhole<Color> {
    static bool For(const Json&) { return true; }
};
/// Two numbers leave z as it was.
template <>
struct FieldWritesWhole<Vector3> {
    static bool For(const Json& j) { return j.is_array() && j.size() == 3; }
};
/// A list is read into fresh entries.
template <typename T>
struct FieldWritesWhole<std::vector<T>> {
    static bool For(const Json&) { return true; }
};

/// Sets a field to a value read ahead (see ClassInfo::presets).
using FieldSetter = std::function<void(Component&)>;

/// Names for the values of an enumeration, so scenes may write "HORIZONTAL_STRIPPED".
template <typename E>
struct EnumNames {
    static const std::vector<std::pair<E, const char*>>& Get() {
        static const std::vector<std::pair<E, const char*>> none;
        return none;
    }
};

/// Everything registered about one component class.
struct ClassInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::function<std::unique_ptr<Component>()> factory;
    std::map<std::string, std::function<Result<void>(Component&, const Json&, LoadContext&)>, std::less<>>
        fields;
    std::map<std::string, std::function<void(Component&, const MethodArg&)>, std::less<>> methods;
    /// Per field: reads a value once for many instances (a prefab's) and hands back what sets
    /// it, or nothing when the value must be read for each (it refers to objects, warns, fails,
    /// or sets only part of the field).
    std::map<std::string, std::function<FieldSetter(const Json&, LoadContext&)>, std::less<>> presets;
    /// Rewrites every reference field through `map` (used when instantiating copies).
    std::vector<std::function<void(Component&, const std::function<Object*(Object*)>&)>> refFields;

    /// Calls a registered method; false when this class has no such method.
    bool Invoke(Component& c, std::string_view method, const MethodArg& arg = {}) const;
};

/// Registration helper returned by TypeRegistry::Register<T>.
template <typename T>
class ClassBuilder {
public:
    explicit ClassBuilder(ClassInfo& info) : info_(info) {}

    /// A field settable from scenes and prefabs under `name`.
    template <typename F, typename C>
    ClassBuilder& Field(const char* name, F C::*member) {
        static_assert(std::is_base_of_v<C, T>, "the field must belong to the class or a base");
        static_assert(HasFieldCodec<F>, "no FieldCodec for this field type");
        info_.fields[name] = [member](Component& c, const Json& j, LoadContext& ctx) {
            return FieldCodec<F>::Read(j, static_cast<T&>(c).*member, ctx);
        };
        if constexpr (std::is_default_constructible_v<F> && std::is_copy_assignable_v<F>) {
            info_.presets[name] = [member](const Json& j, LoadContext& ctx) -> FieldSetter {
                if (!FieldWritesWhole<F>::For(j)) return {};
                F value{};
                const std::size_t deferred = ctx.deferredCount();
                const int warned = ctx.warnings();
                if (!FieldCodec<F>::Read(j, value, ctx).ok() || ctx.deferredCount() != deferred ||
                    ctx.warnings() != warned)
                    return {};
                return [member, value = std::move(value)](Component& c) { static_cast<T&>(c).*member = value; };
            };
        }
        if constexpr (requires(F & f, const std::function<Object*(Object*)>& m) {
                          FieldCodec<F>::Remap(f, m);
                      }) {
            info_.refFields.push_back([member](Component& c, const std::function<Object*(Object*)>& m) {
                FieldCodec<F>::Remap(static_cast<T&>(c).*member, m);
            });
        }
        return *this;
    }
    /// A method that animation events, buttons and messages may call by name.
    template <typename R, typename C>
    ClassBuilder& Method(const char* name, R (C::*fn)()) {
        static_assert(std::is_base_of_v<C, T>, "the method must belong to the class or a base");
        info_.methods[name] = [fn](Component& c, const MethodArg&) { (static_cast<T&>(c).*fn)(); };
        return *this;
    }
    template <typename R, typename C, typename A>
    ClassBuilder& Method(const char* name, R (C::*fn)(A)) {
        static_assert(std::is_base_of_v<C, T>, "the method must belong to the class or a base");
        using Arg = std::remove_cvref_t<A>;
        info_.methods[name] = [fn](Component& c, const MethodArg& arg) {
            (static_cast<T&>(c).*fn)(ArgAs<Arg>(arg));
        };
        return *this;
    }

private:
    template <typename Arg>
    static Arg ArgAs(const MethodArg& a) {
        if constexpr (std::is_same_v<Arg, std::string>) {
            if (auto* s = std::get_if<std::string>(&a)) return *s;
            return {};
        } else if constexpr (std::is_enum_v<Arg>) {
            return static_cast<Arg>(ArgAs<int>(a));
        } else {
            if (auto* i = std::get_if<int>(&a)) return static_cast<Arg>(*i);
            if (auto* f = std::get_if<float>(&a)) return static_cast<Arg>(*f);
            if (auto* b = std::get_if<bool>(&a)) return static_cast<Arg>(*b);
            return Arg{};
        }
    }
    ClassInfo& info_;
};

/// The component classes one engine knows, by name and by C++ type.
class TypeRegistry {
public:
    /// Registers T under `name` with a default-constructing factory; returns a builder for
    /// its fields and methods. Registering the same name twice replaces the entry.
    template <typename T>
    ClassBuilder<T> Register(const std::string& name) {
        auto info = std::make_unique<ClassInfo>();
        info->name = name;
        info->type = typeid(T);
        if constexpr (std::is_default_constructible_v<T>) {
            info->factory = [] { return std::unique_ptr<Component>(std::make_unique<T>()); };
        }
        ClassInfo& ref = *info;
        byType_[typeid(T)] = &ref;
        byName_[name] = std::move(info);
        ++version_;
        return ClassBuilder<T>(ref);
    }
    /// Changes with every registration: what was looked up before may be gone.
    std::uint64_t version() const { return version_; }
    /// The class registered under `name`, or null.
    const ClassInfo* Find(std::string_view name) const;
    /// The class registered for a C++ type, or null.
    const ClassInfo* Find(std::type_index type) const;
    /// Makes a component by class name; null when unknown.
    std::unique_ptr<Component> Create(std::string_view name) const;

private:
    std::map<std::string, std::unique_ptr<ClassInfo>, std::less<>> byName_;
    std::unordered_map<std::type_index, ClassInfo*> byType_;
    std::uint64_t version_ = 0;
};

// ---- Field codecs for the basic types ----

template <>
struct FieldCodec<int> {
    static Result<void> Read(const Json& j, int& v, LoadContext& ctx);
};
template <>
struct FieldCodec<float> {
    static Result<void> Read(const Json& j, float& v, LoadContext& ctx);
};
template <>
struct FieldCodec<bool> {
    static Result<void> Read(const Json& j, bool& v, LoadContext& ctx);
};
template <>
struct FieldCodec<std::string> {
    static Result<void> Read(const Json& j, std::string& v, LoadContext& ctx);
};
template <>
struct FieldCodec<Vector2> {
    static Result<void> Read(const Json& j, Vector2& v, LoadContext& ctx);
};
template <>
struct FieldCodec<Vector3> {
    static Result<void> Read(const Json& j, Vector3& v, LoadContext& ctx);
};
/// Colours: [r, g, b] or [r, g, b, a] in 0..1, or "#rrggbb" / "#rrggbbaa".
template <>
struct FieldCodec<Color> {
    static Result<void> Read(const Json& j, Color& v, LoadContext& ctx);
};

/// Enumerations: a number, or a name listed by EnumNames<E>.
template <typename E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
    static Result<void> Read(const Json& j, E& v, LoadContext& ctx) {
        if (j.is_number_integer()) {
            v = static_cast<E>(j.get<int>());
            return Ok();
        }
        if (j.is_string()) {
            for (const auto& [value, name] : EnumNames<E>::Get())
                if (j.get<std::string>() == name) {
                    v = value;
                    return Ok();
                }
        }
        return ctx.Fail("unknown enumeration value " + j.dump());
    }
};

/// Lists: a JSON array of element values.
template <typename T>
struct FieldCodec<std::vector<T>> {
    static Result<void> Read(const Json& j, std::vector<T>& v, LoadContext& ctx) {
        if (!j.is_array()) return ctx.Fail("expected a list, got " + j.dump());
        v.clear();
        v.resize(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            auto r = FieldCodec<T>::Read(j[i], v[i], ctx);
            if (!r.ok()) return Error{r.error().message + " (entry " + std::to_string(i) + ")"};
        }
        return Ok();
    }
    static void Remap(std::vector<T>& v, const std::function<Object*(Object*)>& m) requires requires(T& t) {
        FieldCodec<T>::Remap(t, m);
    }
    {
        for (auto& e : v)
            FieldCodec<T>::Remap(e, m);
    }
};

/// Fixed arrays: a JSON array of at most N values.
template <typename T, std::size_t N>
struct FieldCodec<std::array<T, N>> {
    static Result<void> Read(const Json& j, std::array<T, N>& v, LoadContext& ctx) {
        if (!j.is_array() || j.size() > N) return ctx.Fail("expected a list of at most " + std::to_string(N));
        for (std::size_t i = 0; i < j.size(); ++i) {
            auto r = FieldCodec<T>::Read(j[i], v[i], ctx);
            if (!r.ok()) return r;
        }
        return Ok();
    }
};

/// References to objects or components: {"ref": "Path/To/Object"}, optionally with
/// "component": "ClassName" for a component of another class than the field's; null clears.
template <typename T>
struct FieldCodec<Ref<T>> {
    static Result<void> Read(const Json& j, Ref<T>& v, LoadContext& ctx) {
        if (j.is_null()) {
            v = nullptr;
            return Ok();
        }
        if (!j.is_object() || !j.contains("ref") || !j["ref"].is_string())
            return ctx.Fail("expected {\"ref\": \"path\"}, got " + j.dump());
        std::string path = j["ref"].get<std::string>();
        ctx.Defer([&v, path, &ctx] {
            GameObject* go = ctx.Resolve(path);
            if (!go) {
                ctx.Warn("no object '" + path + "'");
                return;
            }
            if constexpr (std::is_same_v<T, GameObject>) {
                v = go;
            } else {
                v = go->GetComponent<T>();
            }
        });
        return Ok();
    }
    static void Remap(Ref<T>& v, const std::function<Object*(Object*)>& m) {
        if (T* cur = v.get()) v = Ref<T>(static_cast<T*>(m(cur)));
    }
};

/// A call bound with the scene: a button press or a callback list. `target` names an object;
/// `method` is "Class.Method" (or just "Method": the first component of the target that has it).
struct MethodBinding {
    Ref<GameObject> target;
    std::string component;
    std::string method;
    MethodArg arg;
    /// Calls the method; false (and nothing happens) when the target or method is missing.
    bool Invoke() const;
};

template <>
struct FieldCodec<MethodBinding> {
    /// {"target": "path", "method": "Class.Method", "arg": value}
    static Result<void> Read(const Json& j, MethodBinding& v, LoadContext& ctx);
    static void Remap(MethodBinding& v, const std::function<Object*(Object*)>& m) {
        FieldCodec<Ref<GameObject>>::Remap(v.target, m);
    }
};

}  // namespace fern
