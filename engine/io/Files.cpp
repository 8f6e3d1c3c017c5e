#include "engine/io/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace fern {

namespace {

std::string SystemError(int code) {
    return std::generic_category().message(code);
}

std::string TooLarge(std::size_t maxBytes) {
    constexpr std::size_t kMB = std::size_t{1} << 20;
    return "it is larger than " +
           (maxBytes % kMB == 0 ? std::to_string(maxBytes / kMB) + " MB" : std::to_string(maxBytes) + " bytes");
}

// What keeps a file from being read, or empty when it may be.
std::string Refusal(const struct stat& st, std::size_t maxBytes) {
    if (!S_ISREG(st.st_mode)) return "it is not a regular file";
    if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) return TooLarge(maxBytes);
    return {};
}

}  // namespace

FileBytes ReadRegularFile(const std::filesystem::path& path, std::size_t maxBytes) {
    using Status = FileBytes::Status;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return {Status::Absent, {}, {}};
        return {Status::Refused, {}, SystemError(errno)};
    }
    if (std::string why = Refusal(st, maxBytes); !why.empty()) return {Status::Refused, {}, why};
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        if (errno == ENOENT) return {Status::Absent, {}, {}};
        return {Status::Refused, {}, SystemError(errno)};
    }
    const auto refused = [fd](std::string why) {
        ::close(fd);
        return FileBytes{Status::Refused, {}, std::move(why)};
    };
    // The name may have been pointed elsewhere between the check and the open.
    if (::fstat(fd, &st) != 0) return refused(SystemError(errno));
    if (std::string why = Refusal(st, maxBytes); !why.empty()) return refused(why);
    std::string bytes;
    char buffer[8192];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return refused(SystemError(errno));
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
        if (bytes.size() > maxBytes) return refused(TooLarge(maxBytes));
    }
    ::close(fd);
    return {Status::Read, std::move(bytes), {}};
}

Result<std::string> ReadInputFile(const std::filesystem::path& path, std::size_t maxBytes) {
    FileBytes file = ReadRegularFile(path, maxBytes);
    if (file.status == FileBytes::Status::Read) return std::move(file.bytes);
    std::string message(1, '\'');
    message += Escaped(path.native());
    message += "' cannot be read: ";
    message += file.status == FileBytes::Status::Absent ? std::string("no such file") : Escaped(file.why);
    return Error{std::move(message)};
}

}  // namespace fern
