// spaceduel in a browser page: the same game on the page's platform. Every
// run is recorded as a key script into the page's memory (/recording.keys),
// which the page offers as a download; "--watch FILE" plays a recording the
// page was given instead.

#include <emscripten.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

#include "match/match_loop.h"
#include "platform/machine/watched_recording.h"
#include "platform/program_end.h"
#include "platform/recorder.h"
#include "platform/web/web_platform.h"

using namespace spaceduel;

namespace {

constexpr const char* kRecordingPath = "/recording.keys";

Nanos Now() { return static_cast<Nanos>(emscripten_get_now() * 1e6); }

// A recording the player chose, checked whole and then read as it plays;
// one line and no keys when it is no key script.
WatchedRecording OpenWatched(const std::string& path) {
    WatchedRecording opened = OpenWatchedRecording(path);
    if (const auto& fault = opened.fault) {
        std::fprintf(stderr, "spaceduel: the recording cannot be watched: line %lld: %s\n",
                     static_cast<long long>(fault->line), fault->message.c_str());
    }
    return opened;
}

}  // namespace

// The page is going away (the tab closed): the recording keeps every key
// read so far and its end.
extern "C" EMSCRIPTEN_KEEPALIVE void spaceduel_finish_recording() { RunProgramEnd(); }

int main(int argc, char** argv) {
    WebPlatform pf;
    PlatformInstall install(pf);

    std::unique_ptr<Recorder> recorder;
    const AtProgramEnd finishRecording([&recorder, &pf] {
        if (recorder) recorder->Finish(pf.Polls());
    });
    if (argc == 3 && std::string(argv[1]) == "--watch") {
        WatchedRecording watched = OpenWatched(argv[2]);
        if (!watched.keys) {
            pf.Finish();
            return 2;
        }
        pf.Watch(std::move(watched.keys), watched.endPolls);
    } else {
        const Nanos start = Now();
        std::string error;
        recorder = Recorder::Open(
            kRecordingPath, [start] { return (Now() - start) / kNanosPerMs; }, error);
        if (recorder)
            pf.ListenToKeys(recorder.get());
        else
            std::fprintf(stderr, "spaceduel: %s; the run is not recorded\n", error.c_str());
    }

    RunMatch();
    RunProgramEnd();
    pf.Finish();
    return 0;
}
