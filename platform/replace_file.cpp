#include "platform/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "core/printable_text.h"

namespace spaceduel {

namespace {

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A name beside `path` that no one else holds, opened for writing; -1 with
// errno when none can be made.
int OpenTemporary(const std::string& path, mode_t mode, std::string& name) {
    static std::atomic<unsigned> counter = 0;
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = path + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// The file `path` names in the end: a symbolic link's target, link after
// link, a relative one read from the link's own folder. Empty, with errno
// set, when the links go round or cannot be read.
std::string FinalTarget(const std::string& path) {
    constexpr int kMostLinks = 40;  // as the system follows them itself
    std::string at = path;
    for (int hop = 0; hop < kMostLinks; ++hop) {
        struct stat st {};
        if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return at;  // a new file is made where it names
        std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        const ssize_t length = ::readlink(at.c_str(), target.data(), target.size());
        if (length < 0) return {};
        if (length == 0 || static_cast<size_t>(length) == target.size()) {  // gone or grown meanwhile
            errno = length == 0 ? ENOENT : ENAMETOOLONG;
            return {};
        }
        target.resize(static_cast<size_t>(length));
        at = target.front() == '/' ? target : FolderOf(at) + "/" + target;
    }
    errno = ELOOP;
    return {};
}

}  // namespace

std::string ReplaceFile(const std::string& path, const std::function<std::string(std::FILE*)>& write, mode_t mode) {
    const std::string cannot = "cannot write '" + PrintableText(path) + "': ";
    const std::string target = FinalTarget(path);
    if (target.empty()) return cannot + std::strerror(errno);
    std::string temporaryName;
    const int fd = OpenTemporary(target, mode, temporaryName);
    if (fd < 0) return cannot + std::strerror(errno);
    struct stat old {};
    if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        (void)!::fchown(fd, old.st_uid, old.st_gid);  // only root may give a file away; others keep their own
        if (::fchmod(fd, old.st_mode & 07777) != 0) {
            const int why = errno;
            ::close(fd);
            ::unlink(temporaryName.c_str());
            return cannot + std::strerror(why);
        }
    }

    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        const int why = errno;
        ::close(fd);
        ::unlink(temporaryName.c_str());
        return cannot + std::strerror(why);
    }
    std::string failure = write(file);
    // A short write may show only at the flush, and a full disk sometimes
    // only at the fsync.
    errno = 0;
    if (failure.empty() && (std::fflush(file) != 0 || std::ferror(file))) {
        failure = errno ? std::strerror(errno) : "write error";
    }
    if (failure.empty() && ::fsync(fd) != 0) failure = std::strerror(errno);
    if (std::fclose(file) != 0 && failure.empty()) failure = std::strerror(errno);
    if (failure.empty() && ::rename(temporaryName.c_str(), target.c_str()) != 0) failure = std::strerror(errno);
    if (!failure.empty()) {
        ::unlink(temporaryName.c_str());
        return cannot + failure;
    }
    // The new name itself is kept on the disk with the folder's own entry.
    const int folder = ::open(FolderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return "";
}

}  // namespace spaceduel
