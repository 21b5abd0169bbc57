/*
 * Checks the settings file in both directions: what loading takes from a text and warns of, and
 * what saving changes in one. Most tests write a file into a scratch folder, call LoadSettings or
 * SaveSettings on it, and compare the settings, the warning lines or the bytes left on disk. A
 * load gives usable settings even from a bad file, with a default in place of what it cannot use
 * and the problems listed as warnings. A save takes just the settings to change, returns an empty
 * string on success or one line saying why not, and leaves the other lines of the file as they
 * were. Two tables of cases carry most of the detail, one for reading and one for rewriting.
 */
#include "app/settings.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <utility>

#include "scratch_files.h"

namespace spaceduel {
namespace {

// The defaults but for the display.
Settings Display(bool fullscreen, int scale) {
    // Starts from the defaults, so a comparison with the result also checks that a load left
    // sound, network, menu and controls untouched.
    Settings settings;
    settings.display = {fullscreen, scale};
    return settings;
}

// A save of both display settings as `settings` has them.
SettingsChange Both(const Settings& settings) { return {settings.display.fullscreen, settings.display.scale}; }

// The defaults but for the volume.
Settings Volume(int volume) {
    Settings settings;
    settings.sound.volume = volume;
    return settings;
}

// Gives each test a fresh folder and the path of a settings file in it. The file itself is not
// made, so a test that writes none sees a first start.
class SettingsTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running. Without a folder the scratch path is
    // empty, and Path() would point at the root of the file system.
    void SetUp() override { ASSERT_TRUE(folder_.Made()); }
    std::string Path() const { return folder_ / "settings.ini"; }
    ScratchFolder folder_;
};

// A warning as the player sees it: one line, about this file.
::testing::AssertionResult IsWarningAbout(const std::string& warning, const std::string& path) {
    ::testing::AssertionResult line = IsOnePrintableLine(warning);
    // Handing on the first result keeps its message, which names the byte that is not printable.
    if (!line) return line;
    // Searching backwards from position 0 can match only at the very start, so this asks whether
    // the warning begins with the text.
    if (warning.rfind("spaceduel: settings file '" + path + "'", 0) != 0) {
        return ::testing::AssertionFailure() << "not about " << path << ": " << warning;
    }
    return ::testing::AssertionSuccess();
}

// A missing file is the normal state before the first save, so it must not bring a warning, unlike
// a file that is there and cannot be read.
TEST_F(SettingsTest, MissingFileGivesTheDefaultsQuietly) {
    const LoadedSettings loaded = LoadSettings(Path());
    EXPECT_EQ(loaded.settings, Settings{});
    EXPECT_TRUE(loaded.warnings.empty());
    EXPECT_EQ(loaded.settings.display.scale, 0);
    EXPECT_FALSE(loaded.settings.display.fullscreen);
}

TEST_F(SettingsTest, SavedSettingsComeBack) {
    // The rounds share one file: the first save makes it and the later ones change its lines.
    // Scales 0 and 8 are the two ends of the accepted range, and the last round has to write the
    // defaults over what stood there, as leaving the old lines would bring back fullscreen = true.
    for (const Settings& settings :
         {Display(true, 1), Display(false, 8),
          Display(true, 0), Settings{}}) {
        ASSERT_EQ(SaveSettings(Path(), Both(settings)), "");
        const LoadedSettings loaded = LoadSettings(Path());
        EXPECT_EQ(loaded.settings, settings);
        EXPECT_TRUE(loaded.warnings.empty()) << ::testing::PrintToString(loaded.warnings);
    }
    // After four saves the folder holds the settings file alone, so no save left a temporary file
    // beside it.
    EXPECT_EQ(NamesIn(folder_.Path()), std::set<std::string>{"settings.ini"});
}

TEST_F(SettingsTest, SaveMakesTheMissingFoldersPrivate) {
    // Neither `config` nor `spaceduel` exists yet, so the save has two levels of folders to make.
    const std::string path = folder_ / "config/spaceduel/settings.ini";
    ASSERT_EQ(SaveSettings(path, Both(Display(true, 2))), "");
    EXPECT_EQ(LoadSettings(path).settings, Display(true, 2));
    struct stat st {};
    ASSERT_EQ(::stat((folder_ / "config/spaceduel").c_str(), &st), 0);
    // The mask drops the file type from the mode and leaves the permission bits: the owner may do
    // everything, the group and others nothing.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// The defaults but for the room server's address.
Settings RoomServer(const std::string& server) {
    Settings s;
    s.network.server = server;
    return s;
}

// Has the room server's host fixed, so a case that expects these settings must carry the same
// `server` line in its text.
Settings RoomWebSocket(const std::string& webSocket, const std::string& ca) {
    Settings s = RoomServer("rooms.example.org");
    s.network.webSocket = webSocket;
    s.network.webSocketCa = ca;
    return s;
}

// One text to read and what must come of it. `settings` is the whole result, not just what the
// text sets, so a value that leaks in from a bad line fails the case too.
struct FileCase {
    const char* name;
    std::string text;
    Settings settings;
    std::vector<std::string> warned;  // what each warning line says, in order; none: no warning
};
// A case shows as its name in test lists.
inline void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

// Adds a case to the fixture, so each case runs as a test of its own with its own folder.
class SettingsFileTest : public SettingsTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(SettingsFileTest, ReadsWhatIsGoodAndWarnsOfEachProblemOnALineOfItsOwn) {
    WriteFile(Path(), GetParam().text);
    const LoadedSettings loaded = LoadSettings(Path());
    EXPECT_EQ(loaded.settings, GetParam().settings);
    // The counts must agree before the loop below uses one index for both lists; a warning too
    // many fails here as well as one too few.
    ASSERT_EQ(loaded.warnings.size(), GetParam().warned.size()) << ::testing::PrintToString(loaded.warnings);
    for (size_t i = 0; i < loaded.warnings.size(); ++i) {
        EXPECT_TRUE(IsWarningAbout(loaded.warnings[i], Path()));
        // The expected text may be just a part of the warning. Cases about the same kind of
        // problem give the full wording once and then only the piece that differs, such as scale
        // '-1'.
        EXPECT_NE(loaded.warnings[i].find(GetParam().warned[i]), std::string::npos) << loaded.warnings[i];
    }
}

// A setting given twice counts as neither value: scale = 2 and scale = 3 leave scale at 0, with
// one warning at the first of the lines. An unknown section gets one warning for its heading and
// none for its lines. A NUL byte discards the whole file, the good scale = 3 before it included;
// that text needs its length, 10 + 10 + 3 = 23, because a plain literal would end at the NUL. The
// function at the end names each test after its case, so case names must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsFileTest,
    ::testing::Values(
        FileCase{"Plain", "[display]\nfullscreen = true\nscale = 2\n", Display(true, 2), {}},
        FileCase{"WordsForBooleans", "[display]\nfullscreen = Yes\n", Display(true, 0), {}},
        FileCase{"AnyCaseColonAndCrLf",
                 "[Display]\r\nFullScreen: ON\r\nSCALE=3\r\n",
                 Display(true, 3),
                 {}},
        FileCase{"CommentsAndBom",
                 "\xEF\xBB\xBF; mine\n[display]\n# big\nscale = 4 ; four times\n",
                 Display(false, 4),
                 {}},
        FileCase{"OtherSectionsAndNamesAreNamedAndPassedOver",
                 "[keys]\nfire = space\nscale = 7\n[display]\nscale = 5\nvsync = on\n[online]\nport = 9000\n",
                 Display(false, 5),
                 {"line 1: the game has no section [keys]; its lines are skipped",
                  "line 6: [display] has no setting 'vsync'; the line is skipped",
                  "line 7: the game has no section [online]; its lines are skipped"}},
        FileCase{"TheRoomServer", "[network]\nserver = [::1]:47475\n", RoomServer("[::1]:47475"), {}},
        FileCase{"ARoomServerThatIsNoAddress", "[network]\nserver = rooms:http\n", {},
                 {"line 2: [network] server 'rooms:http' is not a room server's HOST or HOST:PORT; the game uses its "
                  "default"}},
        FileCase{"TheRoomServersWebSocketBehindItsProxy",
                 "[network]\nserver = rooms.example.org\nweb_socket = wss://rooms.example.org/rooms\n"
                 "web_socket_ca = /etc/spaceduel/rooms-ca.pem\n",
                 RoomWebSocket("wss://rooms.example.org/rooms", "/etc/spaceduel/rooms-ca.pem"), {}},
        FileCase{"AWebSocketThatIsNoAddress",
                 "[network]\nserver = rooms.example.org\nweb_socket = https://rooms.example.org/rooms\n"
                 "web_socket_ca = ca.pem\n",
                 RoomWebSocket("", "ca.pem"),
                 {"line 3: [network] web_socket 'https://rooms.example.org/rooms' is not a WebSocket address, "
                  "ws://HOST[:PORT]/PATH or wss://HOST[:PORT]/PATH; the game uses its default"}},
        FileCase{"AWebSocketGivenTwice",
                 "[network]\nserver = rooms.example.org\nweb_socket = ws://a/\nweb_socket = ws://b/\n",
                 RoomServer("rooms.example.org"),
                 {"line 3: [network] web_socket is given more than once"}},
        FileCase{"MisspeltNamesAndSections",
                 "[display]\nscael = 2\nFulscreen = true\nscale = 1\n[sonud]\nvolume = 5\n",
                 Display(false, 1),
                 {"line 2: [display] has no setting 'scael' (did you mean scale?); the line is skipped",
                  "line 3: [display] has no setting 'Fulscreen' (did you mean fullscreen?)",
                  "line 5: the game has no section [sonud] (did you mean [sound]?); its lines are skipped"}},
        FileCase{"AnUnknownNameGivenTwiceIsOneLine", "[sound]\nvolumes = 1\nvolumes = 2\n", {},
                 {"line 2: [sound] has no setting 'volumes' (did you mean volume?)"}},
        FileCase{"NoSectionAtAll",
                 "scale = 3\nfullscreen = true\n",
                 {},
                 {"line 1: 'scale' stands before any [section] (it belongs in [display]); the line is skipped",
                  "line 2: 'fullscreen' stands before any [section] (it belongs in [display])"}},
        FileCase{"Empty", "", {}, {}},
        FileCase{"BadBoolean",
                 "[display]\nfullscreen = maybe\nscale = 3\n",
                 Display(false, 3),
                 {"line 2: [display] fullscreen 'maybe' is not true or false; the game uses its default"}},
        FileCase{"ScaleTooLarge",
                 "[display]\nscale = 9\nfullscreen = true\n",
                 Display(true, 0),
                 {"line 2: [display] scale '9' is not a whole number from 0 to 8"}},
        FileCase{"ScaleNegative", "[display]\nscale = -1\n", {}, {"scale '-1'"}},
        FileCase{"ScaleNotWhole", "[display]\nscale = 2.5\n", {}, {"scale '2.5'"}},
        FileCase{"ScaleHex", "[display]\nscale = 0x2\n", {}, {"scale '0x2'"}},
        FileCase{"ScaleEmpty", "[display]\nscale =\n", {}, {"scale ''"}},
        FileCase{"ScaleTwice", "[display]\nscale = 2\nscale = 3\n", {}, {"line 2: [display] scale is given more than once"}},
        FileCase{"TwoProblemsAreTwoLines",
                 "[display]\nscale = big\nfullscreen = 2\n",
                 {},
                 {"line 2: [display] scale 'big'", "line 3: [display] fullscreen '2'"}},
        FileCase{"Volume", "[sound]\nvolume = 30\n", Volume(30), {}},
        FileCase{"Silent", "[Sound]\nVolume = 0\n", Volume(0), {}},
        FileCase{"VolumeTooLoud", "[sound]\nvolume = 101\n", {}, {"[sound] volume '101' is not a whole number from 0 to 100"}},
        FileCase{"VolumeInPercent", "[sound]\nvolume = 50%\n", {}, {"[sound] volume '50%'"}},
        FileCase{"BadVolumeGoodScale",
                 "[display]\nscale = 3\n[sound]\nvolume = loud\n",
                 Display(false, 3),
                 {"line 4: [sound] volume 'loud'"}},
        FileCase{"BrokenSection",
                 "[display\nscale = 2\n",
                 {},
                 {"line 1: neither a [section], a comment nor name = value; the line is skipped",
                  "line 2: 'scale' stands before any [section]"}},
        FileCase{"StrayLinesSkippedOthersStand",
                 "[display]\nthis is not a setting\nscale = 3\nnor this\nfullscreen = on\n",
                 Display(true, 3),
                 {"line 2: neither a [section], a comment nor name = value; the line is skipped",
                  "line 4: neither a [section], a comment nor name = value; the line is skipped"}},
        FileCase{"ALineTooLongIsSkippedWhole",
                 "[display]\nscale = 3" + std::string(250, ' ') + "\nfullscreen = true\n",
                 Display(true, 0),
                 {"line 2 is too long to be read; the line is skipped"}},
        FileCase{"NulByte", std::string("[display]\nscale = 3\n\0\x01\x02", 23), {}, {"line 3: a NUL byte"}},
        FileCase{"Binary", "\x89PNG\r\n\x1a\n\x07\xff\x1b[2J", {}, {"line 1:", "line 2:", "line 3:"}},
        FileCase{"ControlBytesInAValue", "[display]\nscale = \x1b[2J\x07\n", {}, {"scale '\\x1B[2J\\x07'"}}),
    [](const ::testing::TestParamInfo<FileCase>& info) { return std::string(info.param.name); });

TEST_F(SettingsTest, EachKeyThatCannotBeHadIsALineOfItsOwn) {
    // The display section stands last in the file, yet its warning is expected first below:
    // problems with keys are listed after those with the other settings, not in the order of the
    // lines.
    WriteFile(Path(),
              "[keys.player1]\nthrust = j\nbrake = nothing\n[keys.player2]\nthrust = Down\n[display]\nscale = 9\n");
    const LoadedSettings loaded = LoadSettings(Path());
    // The first index is the player, counted from 0, and the second the action. The line thrust =
    // j is taken and gives 13.
    EXPECT_EQ(loaded.settings.controls.keys[0][static_cast<size_t>(Action::Thrust)], 13);
    // Down is refused for player two, so the binding keeps the key it has without that line.
    EXPECT_EQ(loaded.settings.controls.keys[1][static_cast<size_t>(Action::Thrust)], 26);
    ASSERT_EQ(loaded.warnings.size(), 3u);
    for (const std::string& line : loaded.warnings) EXPECT_TRUE(IsWarningAbout(line, Path()));
    EXPECT_NE(loaded.warnings[0].find("scale '9'"), std::string::npos) << loaded.warnings[0];
    EXPECT_NE(loaded.warnings[1].find("brake = 'nothing'"), std::string::npos) << loaded.warnings[1];
    EXPECT_NE(loaded.warnings[2].find("[keys.player2] thrust = Down"), std::string::npos) << loaded.warnings[2];
}

TEST_F(SettingsTest, AFileOfNothingButProblemsListsTwentyAndCountsTheRest) {
    std::string text = "[display]\nscale = 2\n";
    for (int i = 0; i < 500; ++i) text += "junk " + std::to_string(i) + "\n";
    WriteFile(Path(), text);
    const LoadedSettings loaded = LoadSettings(Path());
    EXPECT_EQ(loaded.settings, Display(false, 2));
    ASSERT_EQ(loaded.warnings.size(), 21u);
    EXPECT_NE(loaded.warnings[0].find("line 3:"), std::string::npos) << loaded.warnings[0];
    EXPECT_NE(loaded.warnings[19].find("line 22:"), std::string::npos) << loaded.warnings[19];
    EXPECT_TRUE(IsWarningAbout(loaded.warnings[20], Path()));
    EXPECT_NE(loaded.warnings[20].find("480 more problems"), std::string::npos) << loaded.warnings[20];
}

TEST_F(SettingsTest, FilesThatCannotBeReadGiveTheDefaults) {
    const std::string folderInTheWay = folder_ / "folder.ini";
    ASSERT_EQ(::mkdir(folderInTheWay.c_str(), 0700), 0);
    const std::string huge = folder_ / "huge.ini";
    // The text starts with a valid scale and goes on with one comment of two mebibytes. Had any of
    // it been read, the scale would be 3 and not the default, so the check below shows that an
    // oversized file is not read in part.
    WriteFile(huge, "[display]\nscale = 3\n" + std::string(2 << 20, ';'));
    for (const auto& [path, named] : {std::pair{folderInTheWay, "is not a file"}, std::pair{huge, "larger than"}}) {
        const LoadedSettings loaded = LoadSettings(path);
        EXPECT_EQ(loaded.settings, Settings{});
        // One warning stands for the whole file; no line of it is reported separately.
        ASSERT_EQ(loaded.warnings.size(), 1u);
        EXPECT_TRUE(IsWarningAbout(loaded.warnings[0], path));
        EXPECT_NE(loaded.warnings[0].find(named), std::string::npos) << loaded.warnings[0];
    }
}

TEST_F(SettingsTest, UnreadableFileGivesTheDefaults) {
    WriteFile(Path(), "[display]\nscale = 3\n");
    // The mode goes to 0 before the ordinary user takes over. Being the file's owner does not help
    // that user, since the owner's bits are cleared too, while root would read the file
    // regardless.
    ASSERT_EQ(::chmod(Path().c_str(), 0), 0);
    AsOrdinaryUser(folder_.Path(), [&] {
        const LoadedSettings loaded = LoadSettings(Path());
        // The file holds a valid scale = 3, so the defaults here mean that nothing was read from
        // it.
        EXPECT_EQ(loaded.settings, Settings{});
        ASSERT_EQ(loaded.warnings.size(), 1u);
        EXPECT_TRUE(IsWarningAbout(loaded.warnings[0], Path()));
        EXPECT_NE(loaded.warnings[0].find("Permission denied"), std::string::npos) << loaded.warnings[0];
    });
}

// A file's text before a save and the exact bytes expected after it.
struct RewriteCase {
    const char* name;
    std::string before;
    std::string after;  // with fullscreen = true, scale = 4
};
// A case shows as its name in test lists.
inline void PrintTo(const RewriteCase& c, std::ostream* os) { *os << c.name; }

// Adds a rewrite case to the fixture, so each one starts from an empty folder.
class SettingsRewriteTest : public SettingsTest, public ::testing::WithParamInterface<RewriteCase> {};

// Whatever else the file holds (other engineers' sections, the player's
// comments, lines the game cannot read) is still there after a save.
TEST_P(SettingsRewriteTest, SaveChangesOnlyTheDisplayKeys) {
    // Both values differ from what the cases hold, so a line left unchanged shows up in the
    // comparison.
    const Settings settings = Display(true, 4);
    WriteFile(Path(), GetParam().before);
    ASSERT_EQ(SaveSettings(Path(), Both(settings)), "");
    EXPECT_EQ(ReadFile(Path()), GetParam().after);
    // Reading the file back shows that the new lines stand where the game looks for them. Warnings
    // are not checked, since some cases keep lines or sections that bring them.
    EXPECT_EQ(LoadSettings(Path()).settings, settings);
}

// A changed line keeps its place and the comment after its value. A missing key goes in after the
// last setting of its section, before the blank line or comment that follows, or straight after
// the heading if the section is empty. With no display section, one is added at the end after a
// blank line. For a setting given twice the first line takes the new value and the rest go: scale
// = 1, its continued 2 and scale = 3 become the single line scale = 4. Without a final newline one
// is added first, so that two settings do not run together.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsRewriteTest,
    ::testing::Values(RewriteCase{"InPlace", "; mine\n[display]\nfullscreen = false\nscale = 2\n",
                                  "; mine\n[display]\nfullscreen = true\nscale = 4\n"},
                      RewriteCase{"NoDisplaySection", "[keys]\nfire = space\n",
                                  "[keys]\nfire = space\n\n[display]\nfullscreen = true\nscale = 4\n"},
                      RewriteCase{"MissingKeyJoinsTheSection", "[display]\nscale = 2 ; big\n\n[net]\nport = 1\n",
                                  "[display]\nscale = 4 ; big\nfullscreen = true\n\n[net]\nport = 1\n"},
                      RewriteCase{"RepeatsAndContinuationsGo",
                                  "[Display]\nFullscreen = no\nscale = 1\n  2\nscale = 3\n[b]\nk = v\n",
                                  "[Display]\nfullscreen = true\nscale = 4\n[b]\nk = v\n"},
                      RewriteCase{"SameNamesElsewhereStay", "[window]\nscale = 7\n[display]\n[keys]\nscale = up\n",
                                  "[window]\nscale = 7\n[display]\nfullscreen = true\nscale = 4\n[keys]\nscale = up\n"},
                      RewriteCase{"NoLastNewline", "[display]\nscale=1", "[display]\nscale = 4\nfullscreen = true\n"},
                      RewriteCase{"UnreadableLinesStay", "[display]\nnonsense\nfullscreen = maybe\n# end\n",
                                  "[display]\nnonsense\nfullscreen = true\nscale = 4\n# end\n"}),
    [](const ::testing::TestParamInfo<RewriteCase>& info) { return std::string(info.param.name); });

// A failed save says so in one line and leaves the old file whole, and no
// temporary file behind.
TEST_F(SettingsTest, FailedSaveKeepsTheOldFile) {
    // The old text has to be written before the limit below is set, as it is 20 bytes long and
    // would not fit under it.
    const std::string old = "[display]\nscale = 2\n";
    WriteFile(Path(), old);
    std::string warning;
    {
        // Eight bytes are fewer than any version of this file needs, so the save fails in the
        // middle of its writing. The block ends before the checks, and with it the limit, which
        // would otherwise hold for every file this process writes, a test report among them.
        FullDisk disk(8);
        ASSERT_TRUE(disk.Active());
        warning = SaveSettings(Path(), Both(Display(true, 4)));
    }
    EXPECT_TRUE(IsOnePrintableLine(warning));
    EXPECT_EQ(warning.rfind("spaceduel: settings not saved: cannot write '" + Path() + "': ", 0), 0u) << warning;
    // Had the save written straight into the settings file, the old text would be cut short here.
    EXPECT_EQ(ReadFile(Path()), old);
    EXPECT_EQ(NamesIn(folder_.Path()), std::set<std::string>{"settings.ini"});
}

TEST_F(SettingsTest, SaveWhereNoFolderCanBeMadeWarns) {
    // A plain file stands where the path needs a folder, so the folders below it cannot be made.
    const std::string file = folder_ / "plain-file";
    WriteFile(file, "x");
    const std::string warning = SaveSettings(file + "/spaceduel/settings.ini", Both(Display(true, 0)));
    EXPECT_TRUE(IsOnePrintableLine(warning));
    EXPECT_EQ(warning.rfind("spaceduel: settings not saved: ", 0), 0u) << warning;
    EXPECT_NE(warning.find("not a folder"), std::string::npos) << warning;
    // The failed save has made nothing beside the file in the way, and the next check shows that
    // the file keeps its content.
    EXPECT_EQ(NamesIn(folder_.Path()), std::set<std::string>{"plain-file"});
    EXPECT_EQ(ReadFile(file), "x");
}

TEST_F(SettingsTest, SaveOverWhatCannotBeReadWarns) {
    // The settings path itself is a folder here. The save must report that and neither remove the
    // folder nor put a file in its place.
    ASSERT_EQ(::mkdir(Path().c_str(), 0700), 0);
    const std::string warning = SaveSettings(Path(), Both(Settings{}));
    EXPECT_TRUE(IsOnePrintableLine(warning));
    EXPECT_NE(warning.find("is not a file"), std::string::npos) << warning;
    EXPECT_TRUE(std::filesystem::is_directory(Path()));
    EXPECT_EQ(NamesIn(folder_.Path()), std::set<std::string>{"settings.ini"});
}

TEST_F(SettingsTest, SaveIntoReadOnlyFolderWarns) {
    const std::string old = "[display]\nscale = 2\n";
    WriteFile(Path(), old);
    // Mode 0500 lets the folder be listed and entered but takes no new, renamed or removed
    // entries. The listing matters too: the check for leftover files reads the folder under this
    // mode.
    ASSERT_EQ(::chmod(folder_.Path().c_str(), 0500), 0);
    AsOrdinaryUser(folder_.Path(), [&] {
        const std::string warning = SaveSettings(Path(), Both(Display(true, 4)));
        EXPECT_TRUE(IsOnePrintableLine(warning));
        EXPECT_NE(warning.find("Permission denied"), std::string::npos) << warning;
        // The old text must survive a refusal by the folder just as it does a full disk.
        EXPECT_EQ(ReadFile(Path()), old);
        EXPECT_EQ(NamesIn(folder_.Path()), std::set<std::string>{"settings.ini"});
    });
    ::chmod(folder_.Path().c_str(), 0700);
}

// A file the game reads nothing of is the player's to mend: a save leaves it
// as it is.
TEST_F(SettingsTest, ASaveLeavesAFileWithANulByteAsItIs) {
    const std::string old("[display]\nscale = 1\n\0", 21);
    WriteFile(Path(), old);
    // Naming one field leaves the others of the change unset, and unset fields are not to be
    // saved.
    const std::string warning = SaveSettings(Path(), {.fullscreen = true});
    EXPECT_TRUE(IsOnePrintableLine(warning));
    EXPECT_NE(warning.find("line 3: a NUL byte"), std::string::npos) << warning;
    EXPECT_EQ(ReadFile(Path()), old);
}

// F11 saves into the file as it stands by then, the player's edits made
// while the game ran among them, and changes the fullscreen line alone.
TEST_F(SettingsTest, ASaveChangesOnlyTheLineItMeans) {
    // In the first file the scale and its comment are the player's edit and stay. In the second
    // the scale cannot be read, but it is not what this save is about, so it stays too, and the
    // missing fullscreen line is added after it.
    for (const auto& [before, after] : {
             std::pair{"[display]\nscale = 3 ; edited\nfullscreen = false\n",
                       "[display]\nscale = 3 ; edited\nfullscreen = true\n"},
             std::pair{"[display]\nscale = big\n", "[display]\nscale = big\nfullscreen = true\n"},
         }) {
        WriteFile(Path(), before);
        ASSERT_EQ(SaveSettings(Path(), {.fullscreen = true}), "");
        EXPECT_EQ(ReadFile(Path()), after);
    }
}

TEST_F(SettingsTest, ASaveKeepsTheLinkToTheFileAndTheFilesMode) {
    ASSERT_EQ(::mkdir((folder_ / "dotfiles").c_str(), 0700), 0);
    const std::string kept = folder_ / "dotfiles/settings.ini";
    WriteFile(kept, "[display]\nscale = 2\n");
    ASSERT_EQ(::chmod(kept.c_str(), 0600), 0);
    // The link's target is relative, so it is resolved from the folder the link stands in, not
    // from where the test runs.
    ASSERT_EQ(::symlink("dotfiles/settings.ini", Path().c_str()), 0);
    ASSERT_EQ(SaveSettings(Path(), {.fullscreen = true}), "");
    // Replacing the path by a new file would turn the link into a plain file and leave the file it
    // points to out of date.
    EXPECT_TRUE(std::filesystem::is_symlink(Path()));
    EXPECT_EQ(ReadFile(kept), "[display]\nscale = 2\nfullscreen = true\n");
    struct stat st {};
    ASSERT_EQ(::stat(kept.c_str(), &st), 0);
    // The wider mask takes in the set-user-ID, set-group-ID and sticky bits, so the mode must
    // match in full.
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    // The file behind the link is the one that changes, so its folder is where a forgotten
    // temporary file would be looked for.
    EXPECT_EQ(NamesIn(folder_ / "dotfiles"), std::set<std::string>{"settings.ini"});
}

// The title menu's lines and the keys screen's keys are saved as the
// display is, and come back as they were.
TEST_F(SettingsTest, TheMenusChoicesAndThePlayersKeysComeBack) {
    // Collects what the load at the end must give back. The values are put into the fields
    // directly, so the test compares the saved text with settings that never went through a file.
    Settings settings;
    settings.display.reducedFlashing = true;
    settings.sound.volume = 30;
    settings.menu = {.mode = MenuMode::Join, .level = 2, .computerSeat = 1, .joinAddress = "10.0.0.7:4000"};
    // KeyNamed gives an optional, and taking its value is right only for a name it knows, as these
    // are.
    settings.controls.keys[0][static_cast<size_t>(Action::Thrust)] = *KeyNamed("j");
    settings.controls.keys[1][static_cast<size_t>(Action::Confirm)] = *KeyNamed("Tab");
    settings.controls.padButtons[1][static_cast<size_t>(Action::Brake)] = static_cast<int>(PadButton::B);
    WriteFile(Path(), "; mine\n[display]\nscale = 2\n");
    // The change leaves out fullscreen and scale, so the scale = 2 already in the file has to come
    // through the save; the expected settings take it over just below.
    ASSERT_EQ(SaveSettings(Path(), {.reducedFlashing = true, .volume = 30, .menu = settings.menu,
                                    .controls = settings.controls}),
              "");
    settings.display.scale = 2;
    const LoadedSettings loaded = LoadSettings(Path());
    EXPECT_EQ(loaded.settings, settings);
    EXPECT_TRUE(loaded.warnings.empty());
}

// A binding back on its default key takes the place of the line that moved
// it; the other bindings on their defaults are not written at all.
TEST_F(SettingsTest, AKeysSaveWritesOnlyTheMovedBindings) {
    // Starts with three moved bindings, of which the new controls keep just one, player two's
    // confirm on Tab.
    WriteFile(Path(), "[keys.player1]\nthrust = j ; mine\n[keys.player2]\nconfirm = Tab\n[pad.player1]\nbrake = b\n");
    // These are the default bindings until the next two lines move confirm and special1 for player
    // two. Player one's thrust and the pad's brake are therefore back on their defaults.
    ControlSettings controls;
    controls.keys[1][static_cast<size_t>(Action::Confirm)] = *KeyNamed("Tab");
    controls.keys[1][static_cast<size_t>(Action::Special1)] = *KeyNamed("v");
    ASSERT_EQ(SaveSettings(Path(), {.controls = controls}), "");
    // The thrust line now names its default, Up, and keeps its comment. The confirm line stays,
    // special1 joins its section, and the pad's brake line goes while its heading remains.
    EXPECT_EQ(ReadFile(Path()),
              "[keys.player1]\nthrust = Up ; mine\n[keys.player2]\nconfirm = Tab\nspecial1 = v\n[pad.player1]\n");
    EXPECT_EQ(LoadSettings(Path()).settings.controls, controls);
}

TEST_F(SettingsTest, TheAddressJoinedIsKeptWithoutTheDuelsCode) {
    MenuChoices menu;
    // The part from the slash on is the code of one duel, which is of no use for the next.
    menu.joinAddress = "10.0.0.7:4000/abc-def";
    ASSERT_EQ(SaveSettings(Path(), {.menu = menu}), "");
    EXPECT_EQ(LoadSettings(Path()).settings.menu.joinAddress, "10.0.0.7:4000");
    // Searches the raw text, so the code may not turn up anywhere in the file, even in a line the
    // load would pass over.
    EXPECT_EQ(ReadFile(Path()).find("abc-def"), std::string::npos);
}

TEST_F(SettingsTest, TheMenusLinesThatCannotBeReadKeepTheirDefaults) {
    WriteFile(Path(), "[menu]\nmode = golf\nlevel = hard\ncomputer_seat = 3\n");
    const LoadedSettings loaded = LoadSettings(Path());
    EXPECT_EQ(loaded.settings.menu.mode, MenuMode::TwoPlayers);
    EXPECT_EQ(loaded.settings.menu.level, 2);
    EXPECT_EQ(loaded.settings.menu.computerSeat, 2);
    // A line each, the good one between them standing.
    ASSERT_EQ(loaded.warnings.size(), 2u);
    for (const std::string& warning : loaded.warnings) EXPECT_TRUE(IsWarningAbout(warning, Path()));
    EXPECT_NE(loaded.warnings[0].find("line 2: [menu] mode"), std::string::npos) << loaded.warnings[0];
    EXPECT_NE(loaded.warnings[1].find("line 4: [menu] computer_seat"), std::string::npos) << loaded.warnings[1];
}

TEST(SettingsFilePath, IsInTheConfigFolder) {
    // Stands in for the real environment, so the result does not depend on who runs the test. The
    // return type is spelled out because the two returns, a literal and nullopt, would not agree
    // on one by themselves.
    const Environment env = [](const char* name) -> std::optional<std::string> {
        if (std::string(name) == "XDG_CONFIG_HOME") return "/cfg";
        return std::nullopt;
    };
    const FolderPath path = SettingsFilePath(env);
    EXPECT_EQ(path.path, "/cfg/spaceduel/settings.ini");
    EXPECT_TRUE(path.Found());
    // With no variable set there is nowhere to put the file. The path then reports itself as not
    // found, which a caller has to ask before using it.
    EXPECT_FALSE(SettingsFilePath([](const char*) { return std::optional<std::string>(); }).Found());
}

}  // namespace
}  // namespace spaceduel
