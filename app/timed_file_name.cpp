/*
 * Names files by local time to the second and counts upwards until a name is not on disk.
 */
#include "app/timed_file_name.h"

#include <filesystem>
#include <system_error>

namespace spaceduel {

std::string TimedPath(const std::string& folder, const std::string& prefix, std::time_t when,
                      const std::string& extension, int n) {
    std::tm local{};
    localtime_r(&when, &local);
    // A four-digit year makes 19 characters and the ending null, well within 32.
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
    const std::string name = prefix + stamp + (n == 1 ? "" : "-" + std::to_string(n)) + extension;
    return (std::filesystem::path(folder) / name).string();
}

std::string FreeTimedPath(const std::string& folder, const std::string& prefix, std::time_t when,
                          const std::string& extension) {
    // Given an error code, exists() does not throw; a path it cannot check counts as free.
    std::error_code ec;
    for (int n = 1;; ++n) {
        std::string path = TimedPath(folder, prefix, when, extension, n);
        if (!std::filesystem::exists(path, ec)) return path;
    }
}

}  // namespace spaceduel
