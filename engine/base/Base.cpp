#include "engine/base/Base.h"

namespace fern {

void Log::Write(LogLevel level, std::string text) {
    if (echo) {
        const char* tag = level == LogLevel::Error     ? "error: "
                          : level == LogLevel::Warning ? "warning: "
                                                       : "";
        std::fprintf(stderr, "%s%s\n", tag, text.c_str());
    }
    if (lines_.size() >= capacity) lines_.erase(lines_.begin(), lines_.begin() + capacity / 10 + 1);
    lines_.push_back({level, std::move(text)});
}

bool Log::Contains(const std::string& fragment) const {
    for (const auto& l : lines_)
        if (l.text.find(fragment) != std::string::npos) return true;
    return false;
}

}  // namespace fern
