#include "engine/io/Files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

AssetFile ReadAssetFile(const std::string& path, std::string& out, std::size_t limit) {
    out.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    struct stat st {};
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return AssetFile::Absent;
        // Refused: a regular file that cannot be opened is there but unreadable; anything else
        // (a folder on the way that cannot be searched) is as good as none.
        return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? AssetFile::Unreadable : AssetFile::Absent;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return AssetFile::Absent;
    }
    // A read that stops short of what was asked is the end of a regular file; one byte more
    // than its size is asked, so a file that grew since is read on.
    const std::size_t size = static_cast<std::size_t>(st.st_size);
    out.resize(std::min(limit, size + 1));
    std::size_t got = 0;
    for (;;) {
        const ssize_t n = ::read(fd, out.data() + got, out.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            out.clear();
            return AssetFile::Unreadable;
        }
        got += static_cast<std::size_t>(n);
        if (n == 0 || got < out.size() || got == limit) break;
        out.resize(std::min(limit, got * 2));
    }
    ::close(fd);
    out.resize(got);
    return AssetFile::Read;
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
