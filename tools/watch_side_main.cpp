// spaceduel-watch-side: a room's watcher, headless: the PC machine on a
// port with no window, following the room's stream as the window game's
// --watch-room does (catching up unseen, then a few seconds behind), and
// writing the last picture it showed, as the replay tool writes a screen.
// For the tests of watching a room.

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/game_state.h"
#include "match/match_loop.h"
#include "platform/machine/growing_recording.h"
#include "platform/machine/machine.h"
#include "platform/net/room_watcher.h"
#include "platform/png_writer.h"
#include "platform/program_end.h"
#include "platform/screen.h"
#include "platform/shown_rgb.h"

using namespace spaceduel;

namespace {

// Real time, no events, and the last frame kept.
class QuietPort final : public Port {
public:
    // Full size from the start, so there is a picture to write even if no frame was ever shown.
    std::vector<uint8_t> shown = std::vector<uint8_t>(kScreenWidth * kScreenHeight, 0);
    int backdrop = 0;
    int64_t shows = 0;

    // The steady clock, so a change of the system's time does not disturb the machine's pace.
    Nanos Now() override {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    void Sleep(Nanos span) override {
        if (span > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(span));
    }
    // Returns after a second at most, even when `until` is further off, so the caller has to look
    // at the time again: a wait of 3.5 s comes back after 1 s. A time already past gives a
    // negative span, which Sleep ignores.
    void Await(Nanos until) override { Sleep(std::min<Nanos>(until - Now(), kNanosPerSecond)); }
    Nanos ShortestSleep() const override { return kNanosPerMs / 10; }
    bool NextEvent(PortEvent&) override { return false; }
    KeyModifiers HeldModifiers() override { return {}; }
    bool Open(std::string&) override { return true; }
    void Close() override {}
    void Show(const uint8_t* pixels, const RowVersions&, int b) override {
        // Copies the whole picture whatever rows changed, so it stays valid after the caller's
        // pixels are gone.
        shown.assign(pixels, pixels + kScreenWidth * kScreenHeight);
        backdrop = b;
        ++shows;
    }
    Nanos FramePeriod() const override { return 16 * kNanosPerMs; }
    void SetOverlay(const OverlayState&) override {}
    void Speak(Nanos, SpeakerChange::What, int) override {}
};

// Hands the status back so that main can report and leave in one statement: 2 for a bad room code,
// 1 for a watcher that did not open.
int Say(const std::string& line, int status) {
    std::cerr << "spaceduel-watch-side: " << line << "\n";
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"spaceduel-watch-side: a headless watcher of a room's duel."};
    std::string server, room, screen;
    uint16_t port = spaceduel::kDefaultRoomPort;
    app.add_option("--server", server, "The room server's name or address")->required();
    app.add_option("--port", port, "Its UDP port")->capture_default_str();
    app.add_option("--room", room, "The room's code")->required();
    app.add_option("--screen", screen, "Write the last picture shown here, as PNG")->required();
    CLI11_PARSE(app, argc, argv);
    const std::optional<RoomCode> code = ParseRoomCode(room);
    if (!code) return Say("--room wants a room's code, six letters and digits", 2);

    std::string error;
    std::unique_ptr<RoomWatcher> watcher = RoomWatcher::Open(server, port, *code, error);
    if (!watcher) return Say(error, 1);
    auto stream = std::make_unique<GrowingRecording>();
    // The recording moves into the machine below, while the watcher's callbacks go on filling it
    // through this pointer. It is good only as long as the recording's new owner keeps it.
    GrowingRecording* growing = stream.get();
    watcher->Start({[growing](std::span<const uint8_t> bytes) { growing->Append(bytes); },
                    [growing](const std::string& why) { growing->Cut(why); }});

    auto quiet = std::make_unique<QuietPort>();
    // Kept for the same reason: the machine owns the port, but the last picture and the count of
    // frames are read from it at the end.
    QuietPort* shown = quiet.get();
    Machine machine(std::move(quiet), MachineOptions{});
    const auto started = std::chrono::steady_clock::now();
    // Written as the watching ends, from the picture it ended on.
    const AtProgramEnd write([&] {
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started).count();
        std::fprintf(stderr, "spaceduel-watch-side: %lld polls watched in %lld ms, %lld frames shown\n",
                     static_cast<long long>(machine.Polls()), static_cast<long long>(ms),
                     static_cast<long long>(shown->shows));
        // The port keeps one byte per pixel, so the PNG's colours have to be worked out from these
        // and the backdrop of the same frame.
        const std::vector<uint8_t> rgb = ShownRgb(shown->shown, shown->backdrop);
        std::FILE* file = std::fopen(screen.c_str(), "wb");
        // EncodePng answers with an empty text on success. The result of fclose counts too, as
        // buffered bytes may reach the disk, or fail to, only then.
        if (file == nullptr || !EncodePng(file, kScreenWidth, kScreenHeight, PngPixels::Rgb, rgb).empty() ||
            std::fclose(file) != 0)
            std::fprintf(stderr, "spaceduel-watch-side: cannot write %s\n", screen.c_str());
    });
    // The stream's keys lead to the room's duel only from the state a run starts with, so the data
    // is reset before the watching begins.
    ResetGameData();
    // `stream` is empty from here on; `growing` is the way left to reach the recording.
    machine.Watch(std::move(stream), -1);
    // RunMatch plays on whichever platform is installed, so this must come before it.
    PlatformInstall install(machine);
    RunMatch();
    // Called while the machine and its port still exist, since the writing set up above reads both
    // by reference.
    RunProgramEnd();
    return 0;
}
