#include "sound/container/repository/AtomicFileWrite.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace OVN::SOUND {

namespace {

bool writeAll(int fd, const uint8_t* data, size_t size)
{
    while (size != 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// The mode a newly created file gets (0666 less the umask), or the target's own mode.
mode_t modeFor(const std::filesystem::path& target)
{
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0)
        return info.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

AtomicWriteResult writeFileAtomically(const std::filesystem::path& target, const uint8_t* data, size_t size)
{
    const std::filesystem::path folder = target.parent_path().empty() ? "." : target.parent_path();
    std::string pattern = (folder / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return AtomicWriteResult::CannotCreate;
    bool ok = ::fchmod(fd, modeFor(target)) == 0 && writeAll(fd, data, size) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok && ::rename(pattern.c_str(), target.c_str()) != 0)
        ok = false;
    if (!ok) {
        ::unlink(pattern.c_str());
        return AtomicWriteResult::Failed;
    }
    // The rename itself is durable once the folder is synced.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return AtomicWriteResult::Written;
}

} // namespace OVN::SOUND
