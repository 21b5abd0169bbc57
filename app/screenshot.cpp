#include "app/screenshot.h"

#include <ctime>
#include <filesystem>

#include "core/printable_text.h"
#include "platform/palette.h"
#include "platform/png_writer.h"
#include "platform/shown_rgb.h"

namespace spaceduel {

std::string SaveScreenshot(const Environment& env, const std::vector<uint8_t>& pixels, int backdrop) {
    const FolderPath folder = MakeFolder(UserFolder::Pictures, env);
    if (!folder.Found()) return folder.error;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
    std::error_code ec;
    std::filesystem::path path;
    for (int n = 1;; ++n) {
        path = std::filesystem::path(folder.path) /
               ("spaceduel-" + std::string(stamp) + (n == 1 ? "" : "-" + std::to_string(n)) + ".png");
        if (!std::filesystem::exists(path, ec)) break;
    }
    const std::vector<uint8_t> rgb = ShownRgb(pixels, backdrop);
    const std::string error = WritePng(path.string(), kScreenWidth, kScreenHeight, PngPixels::Rgb, rgb);
    if (!error.empty()) return "spaceduel: no screenshot: " + error;
    return "spaceduel: screenshot saved as " + PrintableText(path.string());
}

}  // namespace spaceduel
