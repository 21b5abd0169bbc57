/*
 * Builds a path from a prefix, the local time and an extension, trying "-2", "-3" and so on until
 * none exists. It creates nothing: calls within one second differ once the earlier file is there.
 */
#include "app/timed_file_name.h"

#include <filesystem>
#include <system_error>

namespace spaceduel {

std::string FreeTimedPath(const std::string& folder, const std::string& prefix, std::time_t when,
                          const std::string& extension) {
    std::tm local{};
    localtime_r(&when, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
    const std::filesystem::path dir(folder);
    std::error_code ec;
    for (int n = 1;; ++n) {
        const std::string name = prefix + stamp + (n == 1 ? "" : "-" + std::to_string(n)) + extension;
        if (!std::filesystem::exists(dir / name, ec)) return (dir / name).string();
    }
}

}  // namespace spaceduel
