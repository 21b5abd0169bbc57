#include "tools/run_outputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>

#include "core/printable_text.h"
#include "core/run_status.h"
#include "platform/palette.h"
#include "platform/png_writer.h"

namespace spaceduel {

bool WriteScreenPng(const HeadlessPlatform& pf, std::FILE* file) {
    if (EncodePng(file, kScreenWidth, kScreenHeight, PngPixels::Rgb, pf.ShownRgb()).empty()) return true;
    if (errno == 0) errno = ENOMEM;  // not the disk: the encoder could not start
    return false;
}

bool WriteScreenPng(const HeadlessPlatform& pf, const std::string& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "wb"), std::fclose);
    if (!file || !WriteScreenPng(pf, file.get())) return false;
    return std::fclose(file.release()) == 0;
}


namespace {

// The path made absolute, its existing part with its links followed.
// Made absolute first: a relative name of which nothing exists stays
// relative under weakly_canonical, so "out" and "./out" would differ.
std::string Normalised(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    if (ec) return path;
    const std::filesystem::path real = std::filesystem::weakly_canonical(absolute, ec);
    if (!ec && !real.empty()) return real.string();
    return absolute.lexically_normal().string();
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

mode_t CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// The temporary files' names where a signal handler reaches them without
// allocating: a run stopped by Ctrl-C or a kill leaves nothing beside the
// files it was to write.
constexpr int kMaxTemps = 8;
char gTemps[kMaxTemps][PATH_MAX];
volatile std::sig_atomic_t gTempCount = 0;
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveTempsAndStop(int sig) {
    RemoveRunTemps();
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

}  // namespace

void RemoveRunTemps() {
    for (int i = 0; i < gTempCount; ++i) ::unlink(gTemps[i]);
}

namespace {

void RemoveTempsOnSignals(const std::string& temp) {
    static bool installed = false;
    if (!installed) {
        installed = true;
        for (int sig : kStopSignals) {
            struct sigaction was {};
            if (::sigaction(sig, nullptr, &was) != 0 || was.sa_handler == SIG_IGN) continue;  // nohup keeps its say
            struct sigaction now {};
            now.sa_handler = RemoveTempsAndStop;
            sigemptyset(&now.sa_mask);
            ::sigaction(sig, &now, nullptr);
        }
    }
    if (gTempCount >= kMaxTemps || temp.size() >= PATH_MAX) return;
    std::memcpy(gTemps[gTempCount], temp.c_str(), temp.size() + 1);
    gTempCount = gTempCount + 1;
}

// A run killed outright (SIGKILL, a power cut) leaves its temporaries; the
// next run to write the same file takes away those whose run is gone. Each
// temporary is named by its run's process: `stem`, the pid, a dot and six
// characters.
void RemoveStaleTemps(const std::string& folder, const std::string& stem) {
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.compare(0, stem.size(), stem) != 0 || name.size() < stem.size() + 8) continue;
        const std::string_view rest(name.data() + stem.size(), name.size() - stem.size());
        const size_t dot = rest.size() - 7;
        if (rest[dot] != '.') continue;
        pid_t pid = 0;
        const auto [at, err] = std::from_chars(rest.data(), rest.data() + dot, pid);
        if (err != std::errc() || at != rest.data() + dot || pid <= 0) continue;
        if (::kill(pid, 0) == 0 || errno != ESRCH) continue;  // still running, or not ours to judge
        if (it->is_regular_file(ec) && !it->is_symlink(ec)) ::unlink(it->path().c_str());
    }
}

// The stop signals held back while files take their names, so a run is
// never stopped with some of them in place.
class StopSignalsHeld {
public:
    StopSignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int sig : kStopSignals) sigaddset(&held, sig);
        ::sigprocmask(SIG_BLOCK, &held, &before_);
    }
    ~StopSignalsHeld() { ::sigprocmask(SIG_SETMASK, &before_, nullptr); }
    StopSignalsHeld(const StopSignalsHeld&) = delete;
    StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;

private:
    sigset_t before_;
};

bool WriteAll(int fd, const char* data, size_t length) {
    while (length > 0) {
        const ssize_t n = ::write(fd, data, length);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

bool NameSameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    const bool aExists = ::stat(a.c_str(), &sa) == 0;
    const bool bExists = ::stat(b.c_str(), &sb) == 0;
    if (aExists && bExists) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
    if (aExists != bExists) return false;
    return Normalised(a) == Normalised(b);
}

RunOutputs::~RunOutputs() {
    if (committed_) return;
    Undo();
    Discard();
}

bool RunOutputs::Fail(const Output& o, int error) {
    failure_ = "cannot write " + o.what + " " + PrintableQuote(o.path) + ": " + std::strerror(error);
    return false;
}

std::FILE* RunOutputs::Add(const std::string& what, const std::string& path) {
    Output o;
    o.what = what;
    o.path = path;
    o.target = Normalised(path);
    struct stat st {};
    const bool exists = ::stat(o.target.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) {
        Fail(o, EISDIR);
        return nullptr;
    }
    if (exists && !S_ISREG(st.st_mode)) {
        // A device or a pipe cannot be renamed onto: its bytes wait in a
        // hidden file until every output is complete.
        if (::access(o.target.c_str(), W_OK) != 0 || (o.file = std::tmpfile()) == nullptr) {
            Fail(o, errno);
            return nullptr;
        }
    } else {
        const std::string folder = FolderOf(o.target);
        const std::string stem = "." + o.target.substr(o.target.rfind('/') + 1) + ".";
        RemoveStaleTemps(folder, stem);
        std::string name = folder + "/" + stem + std::to_string(::getpid()) + ".XXXXXX";
        const int fd = ::mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0) {
            Fail(o, errno);
            return nullptr;
        }
        RemoveTempsOnSignals(name);
        ::fchmod(fd, exists ? (st.st_mode & 07777) : (0666 & ~CurrentUmask()));
        o.temp = name;
        if ((o.file = ::fdopen(fd, "wb")) == nullptr) {
            const int why = errno;
            ::close(fd);
            ::unlink(name.c_str());
            Fail(o, why);
            return nullptr;
        }
    }
    outputs_.push_back(std::move(o));
    return outputs_.back().file;
}

void RunOutputs::WriteFailed(std::FILE* file, int error) {
    for (Output& o : outputs_)
        if (o.file == file && o.error == 0) o.error = error != 0 ? error : EIO;
}

// Everything written reaches the disk: a full disk may show only at the
// flush, or only at the fsync.
bool RunOutputs::Finish(Output& o) {
    if (o.error != 0) return Fail(o, o.error);
    errno = 0;
    if (std::fflush(o.file) != 0 || std::ferror(o.file)) return Fail(o, errno != 0 ? errno : EIO);
    if (o.temp.empty()) return true;
    if (::fsync(::fileno(o.file)) != 0) return Fail(o, errno);
    const int closed = std::fclose(o.file);
    o.file = nullptr;
    return closed == 0 || Fail(o, errno);
}

bool RunOutputs::CopyToDevice(Output& o) {
    std::rewind(o.file);
    const int fd = ::open(o.target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return Fail(o, errno);
    char chunk[1 << 14];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, o.file)) > 0;) {
        if (!WriteAll(fd, chunk, n)) {
            const int why = errno;
            ::close(fd);
            return Fail(o, why);
        }
    }
    if (std::ferror(o.file)) {
        ::close(fd);
        return Fail(o, EIO);
    }
    return ::close(fd) == 0 || Fail(o, errno);
}

// Gives a complete temporary its name. An earlier file of that name is
// exchanged with it rather than replaced, so it can be put back until all
// are in place; where the file system cannot exchange, `undoable` is false
// and nothing is done yet.
bool RunOutputs::Place(Output& o, bool& undoable) {
    undoable = true;
    struct stat st {};
    if (::lstat(o.target.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return Fail(o, EISDIR);
        if (::renameat2(AT_FDCWD, o.temp.c_str(), AT_FDCWD, o.target.c_str(), RENAME_EXCHANGE) == 0) {
            o.exchanged = o.placed = true;
            return true;
        }
        if (errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) {
            undoable = false;
            return true;
        }
        if (errno != ENOENT) return Fail(o, errno);
    }
    if (::rename(o.temp.c_str(), o.target.c_str()) != 0) return Fail(o, errno);
    o.placed = true;
    return true;
}

void RunOutputs::Undo() {
    for (auto o = outputs_.rbegin(); o != outputs_.rend(); ++o) {
        if (!o->placed) continue;
        if (o->exchanged) {
            // The earlier file, under the temporary's name, takes its name
            // back; where it cannot, it stays under that name, not removed.
            ::rename(o->temp.c_str(), o->target.c_str());
            o->temp.clear();
        } else {
            ::unlink(o->target.c_str());
        }
        o->placed = o->exchanged = false;
    }
}

void RunOutputs::Discard() {
    for (Output& o : outputs_) {
        if (o.file != nullptr) std::fclose(o.file);
        o.file = nullptr;
        if (!o.temp.empty() && !o.placed) ::unlink(o.temp.c_str());
        o.temp.clear();
    }
    gTempCount = 0;
}

bool RunOutputs::Commit() {
    // A device takes its bytes only once every file is complete: they
    // cannot be taken back.
    for (Output& o : outputs_) {
        if (!Finish(o)) {
            Discard();
            return false;
        }
    }
    for (Output& o : outputs_) {
        if (o.temp.empty() && !CopyToDevice(o)) {
            Discard();
            return false;
        }
    }
    StopSignalsHeld held;
    std::vector<Output*> lastOfAll;  // renamed plainly, after every undoable one
    for (Output& o : outputs_) {
        if (o.temp.empty()) continue;
        bool undoable = true;
        if (!Place(o, undoable)) {
            Undo();
            Discard();
            return false;
        }
        if (!undoable) lastOfAll.push_back(&o);
    }
    for (Output* o : lastOfAll) {
        if (::rename(o->temp.c_str(), o->target.c_str()) != 0) {
            Fail(*o, errno);
            Undo();
            Discard();
            return false;
        }
        o->placed = true;
    }
    // Every file is in place: the earlier ones can go, and the new names are
    // kept on the disk with their folders.
    std::vector<std::string> folders;
    for (Output& o : outputs_) {
        if (o.exchanged) ::unlink(o.temp.c_str());
        if (!o.temp.empty()) folders.push_back(FolderOf(o.target));
        o.temp.clear();
    }
    gTempCount = 0;
    committed_ = true;
    for (const std::string& folder : folders) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) continue;
        ::fsync(fd);
        ::close(fd);
    }
    for (Output& o : outputs_) {
        if (o.file != nullptr) std::fclose(o.file);
        o.file = nullptr;
    }
    return true;
}

}  // namespace spaceduel
