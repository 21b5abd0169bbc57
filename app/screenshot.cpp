/*
 * Makes the pictures folder, picks a free name in it, turns the pixels into RGB over the backdrop
 * and writes the PNG. A failed folder or write returns at once with the reason and no name.
 */
#include "app/screenshot.h"

#include <ctime>

#include "app/timed_file_name.h"
#include "core/printable_text.h"
#include "platform/palette.h"
#include "platform/png_writer.h"
#include "platform/shown_rgb.h"

namespace spaceduel {

SavedScreenshot SaveScreenshot(const Environment& env, const std::vector<uint8_t>& pixels, int backdrop) {
    const FolderPath folder = MakeFolder(UserFolder::Pictures, env);
    if (!folder.Found()) return {folder.error, {}};
    const std::string path = FreeTimedPath(folder.path, "spaceduel-", std::time(nullptr), ".png");
    const std::vector<uint8_t> rgb = ShownRgb(pixels, backdrop);
    const std::string error = WritePng(path, kScreenWidth, kScreenHeight, PngPixels::Rgb, rgb);
    if (!error.empty()) return {"spaceduel: no screenshot: " + error, {}};
    // Only the part after the last slash becomes `name`.
    return {"spaceduel: screenshot saved as " + PrintableText(path), PrintableText(path.substr(path.rfind('/') + 1))};
}

}  // namespace spaceduel
