/*
 * The file names carry the whole order of the runs, so listing and pruning sort by the names and
 * not by file times. RecordingNames gathers them oldest first; PruneRecordings then removes from
 * the front and NewestRecordings walks back from the end. RecordFileProblem only looks at a path,
 * while OpenRecording has the Recorder make the file. No state is kept between calls: the folder
 * is read afresh each time.
 */
#include "app/recording_folder.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <regex>
#include <system_error>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "app/timed_file_name.h"
#include "core/printable_text.h"

namespace spaceduel {

namespace fs = std::filesystem;

namespace {

bool IsRecordingName(const std::string& name) {
    // The number of a run among those of its second fits an int, or the name
    // is none of ours.
    static const std::regex pattern(R"(\d{4}-\d{2}-\d{2}_\d{2}-\d{2}-\d{2}(-\d{1,9})?\.keys)");
    return std::regex_match(name, pattern);
}

// The run's start and its number among runs started in the same second, so
// names sort in the order the runs began.
std::pair<std::string, int> SortKey(const std::string& name) {
    // The stamp fills places 0 to 18, so a run number begins at 20. With "-2.keys" the dot is at
    // 21 and n becomes 2; with no number it is at 19 and n stays 1. Comparing numbers puts run 10
    // after run 2, which plain text order would not.
    const std::string stamp = name.substr(0, 19);
    const size_t dot = name.rfind('.');
    int n = 1;
    if (dot > 20) std::from_chars(name.data() + 20, name.data() + dot, n);
    return {stamp, n};
}

// The names of the recordings in `folder`, oldest first.
std::vector<std::string> RecordingNames(const std::string& folder) {
    std::error_code ec;
    std::vector<std::string> names;
    // A folder that cannot be opened sets `ec` and gives an empty list; an error midway ends the
    // list with what was found.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (IsRecordingName(name) && it->is_regular_file(ec)) names.push_back(name);
    }
    std::sort(names.begin(), names.end(),
              [](const std::string& a, const std::string& b) { return SortKey(a) < SortKey(b); });
    return names;
}

// "runs/a.keys" gives "runs", "/a.keys" gives "/" and "a.keys" gives ".".
std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string RecordFileProblem(const std::string& path, bool force) {
    const std::string file = PrintableQuote(path);
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        // Comes before `force` is looked at, so --force cannot aim the recording at a folder or a
        // device.
        if (!S_ISREG(st.st_mode)) return "cannot record into " + file + ": it is not a file";
        if (!force) return file + " is there already; --force records over it";
        if (::access(path.c_str(), W_OK) != 0) return "cannot record into " + file + ": " + std::strerror(errno);
        return "";
    }
    const std::string folder = FolderOf(path);
    const std::string named = PrintableQuote(folder);
    if (::stat(folder.c_str(), &st) != 0) return "cannot record into the folder " + named + ": " + std::strerror(errno);
    if (!S_ISDIR(st.st_mode)) return "cannot record into " + named + ": it is not a folder";
    // Making a file in a folder takes both write and search permission on it.
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return "cannot record into the folder " + named + ": " + std::strerror(errno);
    return "";
}

std::unique_ptr<Recorder> OpenRecording(const RecordingPlace& place, Recorder::Clock clock, std::string& error,
                                        std::optional<std::time_t> started) {
    if (!place.file.empty()) return Recorder::Open(place.file, std::move(clock), error, started);
    return Recorder::OpenNew([&place](int n) { return TimedPath(place.folder, "", place.start, ".keys", n); },
                             std::move(clock), error, started);
}

void PruneRecordings(const std::string& folder, int keep) {
    std::error_code ec;
    const std::vector<std::string> names = RecordingNames(folder);
    // Past this line there are more names than `keep`, so the subtraction cannot wrap: 103 names
    // with 100 kept drop the first 3. A negative `keep` counts as 0 and drops them all.
    if (static_cast<int>(names.size()) <= keep) return;
    const size_t drop = names.size() - static_cast<size_t>(std::max(keep, 0));
    // A file that cannot be removed is passed over and the rest still go.
    for (size_t i = 0; i < drop; ++i) fs::remove(fs::path(folder) / names[i], ec);
}

std::vector<ListedRecording> NewestRecordings(const std::string& folder, int most) {
    const std::vector<std::string> names = RecordingNames(folder);
    std::vector<ListedRecording> newest;
    for (auto it = names.rbegin(); it != names.rend() && static_cast<int>(newest.size()) < most; ++it) {
        // "2026-12-18_14-05-11-2.keys" was started at 2026-12-18 14:05:11, the second run of that second.
        std::string when = it->substr(0, 10) + " " + it->substr(11, 2) + ":" + it->substr(14, 2) + ":" + it->substr(17, 2);
        const size_t dot = it->rfind('.');
        if (dot > 20) when += " (" + it->substr(20, dot - 20) + ")";
        newest.push_back({(fs::path(folder) / *it).string(), when});
    }
    return newest;
}

}  // namespace spaceduel
