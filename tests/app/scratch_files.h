#pragma once
// What the file tests share: a folder of their own that goes away after
// them, a look at what it holds, and a disk that fills up on demand.

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace spaceduel {

class ScratchFolder {
public:
    ScratchFolder() {
        std::string name = (std::filesystem::temp_directory_path() / "spaceduel-app-test-XXXXXX").string();
        if (::mkdtemp(name.data())) path_ = name;
    }
    ~ScratchFolder() {
        if (path_.empty()) return;
        std::error_code ignored;
        // Folders a test made unwritable are opened up again first.
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                     ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    bool Made() const { return !path_.empty(); }
    const std::string& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The names in `folder`, so a test can see that no temporary file was left.
inline std::set<std::string> NamesIn(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename());
    return names;
}

// While it lives no regular file can grow past `bytes`: a full disk, even
// for root. A write past the limit fails with EFBIG instead of raising
// SIGXFSZ.
// Root reads and writes every file, so a check of a file the player may not
// touch runs, under root, in a child process as the user nobody, after
// `folder` and what it holds are given to nobody. The child's failures fail
// the test.
template <typename Check>
void AsOrdinaryUser(const std::string& folder, Check check) {
    if (::geteuid() != 0) {
        check();
        return;
    }
    constexpr uid_t kNobody = 65534;
    std::error_code ec;
    ASSERT_EQ(::chown(folder.c_str(), kNobody, kNobody), 0);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec))
        ASSERT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0);
    EXPECT_EXIT(
        {
            if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) std::_Exit(3);
            check();
            std::_Exit(::testing::Test::HasFailure() ? 1 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

class FullDisk {
public:
    explicit FullDisk(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        oldSignal_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        active_ = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FullDisk() {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldSignal_);
    }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool Active() const { return active_; }

private:
    rlimit old_{};
    void (*oldSignal_)(int) = SIG_DFL;
    bool active_ = false;
};

// A message for the player's terminal: one line, printable ASCII only.
inline ::testing::AssertionResult IsOnePrintableLine(const std::string& text) {
    for (const char ch : text) {
        const auto byte = static_cast<unsigned char>(ch);
        if (byte < 0x20 || byte >= 0x7F) {
            return ::testing::AssertionFailure() << "byte " << int(byte) << " in \"" << text << "\"";
        }
    }
    if (text.empty()) return ::testing::AssertionFailure() << "no text at all";
    return ::testing::AssertionSuccess();
}

}  // namespace spaceduel
