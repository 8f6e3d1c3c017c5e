// Base: error values, checked invariants and the engine log.
// What it is for: the small vocabulary every engine module shares.
// What it does not do: no exceptions cross a public engine header; outside input
// returns Result<T>, broken internal invariants stop the program through Check().
// Depends on: the standard library only.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>
#include <version>
#if defined(__cpp_lib_source_location)
#include <source_location>
#endif

namespace fern {

#if defined(__cpp_lib_source_location)
using SourceLocation = std::source_location;
#else
/// Where a call was written. clang 14 with libstdc++ 12 has no std::source_location; its
/// builtins give the two facts Check reports.
struct SourceLocation {
    static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                            unsigned line = __builtin_LINE()) noexcept {
        return {file, line};
    }
    constexpr const char* file_name() const noexcept { return file_; }
    constexpr unsigned line() const noexcept { return line_; }
    const char* file_ = "";
    unsigned line_ = 0;
};
#endif

/// A failure caused by outside input: the message names the file, line or object.
struct Error {
    std::string message;
};

/// Either a value or an Error. Cheap to move; check ok() before value().
template <typename T>
class [[nodiscard]] Result {
public:
    Result(T value) : data_(std::move(value)) {}
    Result(Error error) : data_(std::move(error)) {}

    /// True when a value is held.
    bool ok() const { return data_.index() == 0; }
    explicit operator bool() const { return ok(); }
    /// The value; only valid when ok().
    T& value() { return std::get<0>(data_); }
    const T& value() const { return std::get<0>(data_); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() { return value(); }
    /// The error; only valid when !ok().
    const Error& error() const { return std::get<1>(data_); }

private:
    std::variant<T, Error> data_;
};

/// Result without a value: success or an Error.
template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Error error) : error_(std::move(error)) {}
    bool ok() const { return !error_.has_value(); }
    explicit operator bool() const { return ok(); }
    const Error& error() const { return *error_; }

private:
    std::optional<Error> error_;
};

/// Shorthand for a successful Result<void>.
inline Result<void> Ok() {
    return {};
}

/// Stops the program with a message when an internal invariant is broken.
/// Active in every build type: these are programming errors, never outside input.
inline void Check(bool condition, const char* what,
                  SourceLocation where = SourceLocation::current()) {
    if (!condition) {
        std::fprintf(stderr, "%s:%u: invariant broken: %s\n", where.file_name(),
                     static_cast<unsigned>(where.line()), what);
        std::abort();
    }
}

/// `text` with its control characters, NUL and DEL written as escapes (\n, \r, \t, \xNN), so
/// that outside input quoted in a message stays on one visible line.
std::string Escaped(std::string_view text);

enum class LogLevel { Info, Warning, Error };

/// The engine's log: kept in memory for tests and the runner, optionally echoed to stderr.
class Log {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };

    /// Appends a line; control characters in it are escaped (Escaped). Phase: any; main thread
    /// only.
    void Write(LogLevel level, std::string text);
    /// Shorthands for Write.
    void Info(std::string text) { Write(LogLevel::Info, std::move(text)); }
    void Warning(std::string text) { Write(LogLevel::Warning, std::move(text)); }
    void Error(std::string text) { Write(LogLevel::Error, std::move(text)); }
    /// Every line written so far (bounded: the oldest are dropped past `capacity`).
    const std::vector<Line>& Lines() const { return lines_; }
    /// True when some line contains `fragment`.
    bool Contains(const std::string& fragment) const;
    /// Forgets every line.
    void Clear() { lines_.clear(); }
    /// Echo lines to stderr as they are written (off by default; programs turn it on).
    bool echo = false;
    std::size_t capacity = 10000;

private:
    std::vector<Line> lines_;
};

}  // namespace fern
