// spaceduel in a browser page: the same game on the page's platform. Every
// run is recorded as a key script into the page's memory (/recording.keys),
// which the page offers as a download; "--watch FILE" plays a recording the
// page was given instead.

#include <emscripten.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "match/match_loop.h"
#include "platform/key_script.h"
#include "platform/program_end.h"
#include "platform/recorder.h"
#include "platform/web/web_platform.h"

using namespace spaceduel;

namespace {

constexpr const char* kRecordingPath = "/recording.keys";

Nanos Now() { return static_cast<Nanos>(emscripten_get_now() * 1e6); }

// A recording the player chose, read whole; one line and false when it is
// no key script.
bool LoadWatched(const std::string& path, std::vector<WatchedKey>& keys, int64_t& endPolls) {
    std::ifstream in(path, std::ios::binary);
    KeyScriptTimes times;
    auto parsed = ParseKeyScript(in, &times);
    if (const auto* err = std::get_if<KeyScriptError>(&parsed)) {
        std::fprintf(stderr, "spaceduel: the recording cannot be watched: line %lld: %s\n",
                     static_cast<long long>(err->line), err->message.c_str());
        return false;
    }
    const auto& scripted = std::get<std::vector<ScriptedKey>>(parsed);
    int64_t ms = 0;
    for (size_t i = 0; i < scripted.size(); ++i) {
        if (i < times.ms.size() && times.ms[i] >= 0) ms = times.ms[i];
        keys.push_back({scripted[i].poll, scripted[i].code, ms});
    }
    endPolls = times.endPolls > 0 ? times.endPolls : 0;
    return true;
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
        std::vector<WatchedKey> keys;
        int64_t endPolls = 0;
        if (!LoadWatched(argv[2], keys, endPolls)) {
            pf.Finish();
            return 2;
        }
        pf.Watch(std::move(keys), endPolls);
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
