/*
 * Checks how the folders for recordings, settings and pictures are found and made. Lookups take
 * their variables from a map wrapped by EnvironmentOf, so the real environment plays no part in
 * the results. One table of cases resolves paths from variables alone, a second writes a
 * user-dirs.dirs into a scratch home and looks up the pictures folder through it. The last tests
 * make folders on disk, then check their permission bits and the error when a file blocks the way.
 */
#include "app/user_dirs.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <ostream>

#include <map>
#include <string>

#include "scratch_files.h"

namespace spaceduel {
namespace {

using Variables = std::map<std::string, std::string>;

// The map moves into the returned function, which therefore owns its variables and can be handed
// on after the argument is gone. A variable set to "" comes back as an empty string and a missing
// one as nullopt, so cases can tell the two apart.
Environment EnvironmentOf(Variables variables) {
    return [variables = std::move(variables)](const char* name) -> std::optional<std::string> {
        const auto found = variables.find(name);
        if (found == variables.end()) return std::nullopt;
        return found->second;
    };
}

struct FolderCase {
    // Becomes part of the test's name, so it must be unique within the table and use just letters,
    // digits and underscores.
    const char* name;
    Variables variables;
    UserFolder which;
    std::string path;  // expected; empty: an error naming `error`
    std::string error;
};
// A case shows as its name in test lists.
inline void PrintTo(const FolderCase& c, std::ostream* os) { *os << c.name; }

class FindFolderTest : public ::testing::TestWithParam<FolderCase> {};

// An empty `path` selects the error half of the test. Such a case must fill in `error`, because
// searching for an empty text succeeds in any message.
TEST_P(FindFolderTest, FollowsTheXdgVariablesElseHome) {
    const FolderCase& c = GetParam();
    const FolderPath found = FindFolder(c.which, EnvironmentOf(c.variables));
    if (!c.path.empty()) {
        EXPECT_TRUE(found.Found()) << found.error;
        EXPECT_EQ(found.path, c.path);
        EXPECT_EQ(found.error, "");
        return;
    }
    EXPECT_FALSE(found.Found());
    EXPECT_EQ(found.path, "");
    // The message quotes values taken from the environment, so control characters have to be
    // escaped: a HOME of "me" plus the byte 1B is expected as me\x1B.
    EXPECT_TRUE(IsOnePrintableLine(found.error));
    // Searching backwards from position 0 can match only at the very start, which makes this a
    // prefix test.
    EXPECT_EQ(found.error.rfind("spaceduel: ", 0), 0u) << found.error;
    EXPECT_NE(found.error.find(c.error), std::string::npos) << found.error;
}

// HOME is a folder that does not exist, so no user-dirs.dirs is found.
const std::string kHome = "/nonexistent/spaceduel-home";

// Trailing slashes must not double up: HOME with "/" added still gives one slash before .config,
// and XDG_STATE_HOME "/" gives "/spaceduel/recordings". A relative or empty XDG value counts as
// unset and falls back to HOME, which is why RelativeXdgNoHome ends in the error about HOME. With
// a usable XDG value, HOME is not needed at all.
INSTANTIATE_TEST_SUITE_P(
    Folders, FindFolderTest,
    ::testing::Values(
        FolderCase{"RecordingsUnderHome",
                   {{"HOME", kHome}},
                   UserFolder::Recordings,
                   kHome + "/.local/state/spaceduel/recordings",
                   ""},
        FolderCase{"ConfigUnderHome", {{"HOME", kHome + "/"}}, UserFolder::Config, kHome + "/.config/spaceduel", ""},
        FolderCase{"PicturesUnderHome", {{"HOME", kHome}}, UserFolder::Pictures, kHome + "/Pictures", ""},
        FolderCase{"RecordingsFromXdg",
                   {{"HOME", kHome}, {"XDG_STATE_HOME", "/state/"}},
                   UserFolder::Recordings,
                   "/state/spaceduel/recordings",
                   ""},
        FolderCase{
            "ConfigFromXdg", {{"HOME", kHome}, {"XDG_CONFIG_HOME", "/cfg"}}, UserFolder::Config, "/cfg/spaceduel", ""},
        FolderCase{
            "PicturesFromXdg", {{"HOME", kHome}, {"XDG_PICTURES_DIR", "/pics"}}, UserFolder::Pictures, "/pics", ""},
        FolderCase{"XdgAtTheRoot", {{"XDG_STATE_HOME", "/"}}, UserFolder::Recordings, "/spaceduel/recordings", ""},
        FolderCase{"RelativeXdgIsUnset",
                   {{"HOME", kHome}, {"XDG_STATE_HOME", "state"}},
                   UserFolder::Recordings,
                   kHome + "/.local/state/spaceduel/recordings",
                   ""},
        FolderCase{"EmptyXdgIsUnset",
                   {{"HOME", kHome}, {"XDG_CONFIG_HOME", ""}},
                   UserFolder::Config,
                   kHome + "/.config/spaceduel",
                   ""},
        FolderCase{"RelativePicturesIsUnset",
                   {{"HOME", kHome}, {"XDG_PICTURES_DIR", "Pics"}},
                   UserFolder::Pictures,
                   kHome + "/Pictures",
                   ""},
        FolderCase{"XdgNeedsNoHome", {{"XDG_CONFIG_HOME", "/cfg"}}, UserFolder::Config, "/cfg/spaceduel", ""},
        FolderCase{"NoHome", {}, UserFolder::Recordings, "", "HOME is not set, so there is no folder for recordings"},
        FolderCase{
            "EmptyHome", {{"HOME", ""}}, UserFolder::Config, "", "HOME is not set, so there is no folder for settings"},
        FolderCase{
            "RelativeHome", {{"HOME", "me\x1b"}}, UserFolder::Pictures, "", "HOME 'me\\x1B' is not an absolute path"},
        FolderCase{"RelativeXdgNoHome", {{"XDG_STATE_HOME", "state"}}, UserFolder::Recordings, "", "HOME is not set"}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

struct UserDirsCase {
    const char* name;
    std::string file;      // the user-dirs.dirs; $SCRATCH stands for the scratch folder
    std::string pictures;  // expected, likewise
};
// A case shows as its name in test lists.
inline void PrintTo(const UserDirsCase& c, std::ostream* os) { *os << c.name; }

class PicturesFromUserDirsTest : public ::testing::TestWithParam<UserDirsCase> {};

// Used on both the file's text and the expected path, since the scratch folder's name is known
// only at run time.
std::string WithScratch(std::string text, const std::string& scratch) {
    // The 8 is the length of "$SCRATCH". Each search starts again from the front, so the loop ends
    // only if `scratch` does not itself contain that marker.
    for (size_t at; (at = text.find("$SCRATCH")) != std::string::npos;) text.replace(at, 8, scratch);
    return text;
}

TEST_P(PicturesFromUserDirsTest, ReadsTheUserDirsFile) {
    ScratchFolder home;
    ASSERT_TRUE(home.Made());
    // An empty string means success. The folder has to exist before the file can be written into
    // it.
    ASSERT_EQ(CreateFolders(home / ".config", 0700), "");
    WriteFile(home / ".config/user-dirs.dirs", WithScratch(GetParam().file, home.Path()));
    // HOME is the only variable set, so the file is looked for under its .config and no
    // XDG_PICTURES_DIR can override it. Entries that are ignored lead to the default Pictures
    // folder, without an error.
    const FolderPath found = FindFolder(UserFolder::Pictures, EnvironmentOf({{"HOME", home.Path()}}));
    EXPECT_EQ(found.error, "");
    EXPECT_EQ(found.path, WithScratch(GetParam().pictures, home.Path()));
}

// An entry counts only if its name matches in full, its quotes are closed and its value is
// absolute or starts with $HOME as a whole word. "$HOMEWORK" must therefore not turn into the home
// path followed by WORK.
INSTANTIATE_TEST_SUITE_P(
    Files, PicturesFromUserDirsTest,
    ::testing::Values(
        UserDirsCase{
            "HomeRelative",
            "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n",
            "$SCRATCH/Bilder"},
        UserDirsCase{"Absolute", "XDG_PICTURES_DIR=\"/srv/pictures/\"\n", "/srv/pictures"},
        UserDirsCase{"Escaped", "XDG_PICTURES_DIR=\"$HOME/My \\\"Shots\\\"\"\n", "$SCRATCH/My \"Shots\""},
        UserDirsCase{"LastLineWins", "XDG_PICTURES_DIR=\"$HOME/a\"\nXDG_PICTURES_DIR=\"$HOME/b\"\n", "$SCRATCH/b"},
        UserDirsCase{"RelativeIgnored", "XDG_PICTURES_DIR=\"Pictures2\"\n", "$SCRATCH/Pictures"},
        UserDirsCase{"UnclosedIgnored", "XDG_PICTURES_DIR=\"$HOME/half\n", "$SCRATCH/Pictures"},
        UserDirsCase{"OtherVariableOnly", "XDG_PICTURES_DIRECTORY=\"/x\"\nXDG_MUSIC_DIR=\"/m\"\n", "$SCRATCH/Pictures"},
        UserDirsCase{"HomeLookalike", "XDG_PICTURES_DIR=\"$HOMEWORK\"\n", "$SCRATCH/Pictures"}),
    [](const ::testing::TestParamInfo<UserDirsCase>& info) { return std::string(info.param.name); });

TEST(PicturesFromUserDirs, TheEnvironmentComesFirstAndXdgConfigHomeIsWhereTheFileIs) {
    ScratchFolder config;
    ASSERT_TRUE(config.Made());
    WriteFile(config / "user-dirs.dirs", "XDG_PICTURES_DIR=\"/from/file\"\n");
    // The file sits directly in XDG_CONFIG_HOME, with no .config below it, and is preferred to the
    // default under HOME.
    EXPECT_EQ(
        FindFolder(UserFolder::Pictures, EnvironmentOf({{"HOME", kHome}, {"XDG_CONFIG_HOME", config.Path()}})).path,
        "/from/file");
    // The same file is still there, but the variable wins, and HOME is not needed.
    EXPECT_EQ(FindFolder(UserFolder::Pictures,
                         EnvironmentOf({{"XDG_CONFIG_HOME", config.Path()}, {"XDG_PICTURES_DIR", "/from/env"}}))
                  .path,
              "/from/env");
}

// Keeps the permission bits and drops the file type. A path that cannot be read gives 0, which
// matches none of the expected modes.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(MakeFolder, MakesMissingFoldersPrivateForStateAndConfig) {
    ScratchFolder home;
    ASSERT_TRUE(home.Made());
    const Environment env = EnvironmentOf({{"HOME", home.Path()}});
    // The umask belongs to the whole process and affects the modes of new folders, so it is fixed
    // at 022 for the three calls: 0777 would become 0755, while 0700 stays as it is. It is put
    // back before the first ASSERT, which could leave the test early.
    const mode_t mask = ::umask(022);
    const FolderPath recordings = MakeFolder(UserFolder::Recordings, env);
    const FolderPath config = MakeFolder(UserFolder::Config, env);
    const FolderPath pictures = MakeFolder(UserFolder::Pictures, env);
    ::umask(mask);
    ASSERT_EQ(recordings.error, "");
    ASSERT_EQ(config.error, "");
    ASSERT_EQ(pictures.error, "");
    EXPECT_EQ(recordings.path, home / ".local/state/spaceduel/recordings");
    // Parents made on the way must be private too, not just the last folder of each path.
    for (const std::string& made :
         {home / ".local", home / ".local/state", recordings.path, home / ".config", config.path}) {
        EXPECT_EQ(ModeOf(made), 0700u) << made;
    }
    EXPECT_EQ(ModeOf(pictures.path), 0755u);
    // Made again: already there, which is fine.
    EXPECT_EQ(MakeFolder(UserFolder::Recordings, env).path, recordings.path);
}

TEST(MakeFolder, AFileInTheWayIsAnError) {
    ScratchFolder home;
    ASSERT_TRUE(home.Made());
    WriteFile(home / ".local", "not a folder");
    const FolderPath recordings = MakeFolder(UserFolder::Recordings, EnvironmentOf({{"HOME", home.Path()}}));
    EXPECT_FALSE(recordings.Found());
    EXPECT_TRUE(IsOnePrintableLine(recordings.error));
    // The error names the part of the path that blocks, here .local, rather than the full
    // recordings path.
    EXPECT_EQ(recordings.error,
              "spaceduel: no folder for recordings: '" + (home / ".local") + "' is in the way and is not a folder");
    // The blocking file must be neither replaced nor changed.
    EXPECT_EQ(ReadFile(home / ".local"), "not a folder");
    // With no variables there is no path to make, so the failed lookup has to come through as a
    // failure here too.
    EXPECT_FALSE(MakeFolder(UserFolder::Config, EnvironmentOf({})).Found());
}

}  // namespace
}  // namespace spaceduel
