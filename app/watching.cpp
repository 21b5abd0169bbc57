/*
 * Opens a recording and hands on either its keys or one error line, never both.
 */
#include "app/watching.h"

#include <utility>

#include "core/printable_text.h"

namespace spaceduel {

LoadedRecording LoadRecording(const std::string& path) {
    WatchedRecording opened = OpenWatchedRecording(path);
    LoadedRecording loaded;
    if (const auto& fault = opened.fault) {
        const std::string name = PrintableQuote(path);
        // Only a line above 0 is a place in the script; other faults concern the file as a whole.
        if (fault->line > 0) {
            loaded.error = "recording " + name + " line " + std::to_string(fault->line) + ": " + fault->message;
        } else if (fault->unreadable) {
            loaded.error = "cannot read the recording " + name;
        } else {
            loaded.error = "recording " + name + ": " + fault->message;
        }
        // The keys stay null and endPolls 0 here.
        return loaded;
    }
    loaded.keys = std::move(opened.keys);
    loaded.endPolls = opened.endPolls;
    return loaded;
}

}  // namespace spaceduel
