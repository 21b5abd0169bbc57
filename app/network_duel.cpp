#include "app/network_duel.h"

#include <cstdio>
#include <ctime>
#include <memory>

#include "core/key_codes.h"
#include "match/match_loop.h"
#include "platform/net/duel_code.h"
#include "platform/net/duel_exit_status.h"
#include "platform/net/enet_link.h"
#include "platform/net/lockstep_platform.h"
#include "platform/net/secure_link.h"
#include "platform/program_end.h"
#include "platform/recorder.h"
#include "text/text_mask.h"

#ifndef SPACEDUEL_VERSION
#error "SPACEDUEL_VERSION is the project's version, given by the build"
#endif

namespace spaceduel {

namespace {

LockstepPlatform* playing = nullptr;  // the duel the window's pause goes to

// A line in the game's own font, as a mask for the window's message.
std::vector<uint8_t> MessageMask(const std::string& text) { return TextMask(320, 237, text); }

// The message stays until Esc; the window's own keys still work.
void ShowUntilEsc(SdlPlatform& window, const std::string& text) {
    std::fprintf(stderr, "spaceduel: %s\n", text.c_str());
    window.SetMessage(MessageMask(text + " - press Esc"));
    while (window.WaitKey() != kEsc) {
    }
}

}  // namespace

void ShareThePause(SdlOptions& options) {
    options.pauseChanged = [](bool paused) {
        if (playing != nullptr) playing->PauseChanged(paused);
    };
    options.whilePaused = [] { return playing == nullptr || playing->WhilePaused(); };
}

int PlayNetworkDuel(SdlPlatform& window, const CommandLine& line, const RecordingPlace& recording) {
    std::string error;
    const uint32_t build = BuildTag(SPACEDUEL_VERSION);
    const bool hosting = line.hostPort.has_value();
    const std::string code = hosting ? NewDuelCode() : line.joinCode;
    std::unique_ptr<EnetLink> wire =
        hosting ? EnetLink::Listen(static_cast<uint16_t>(*line.hostPort), build, error)
                : EnetLink::Join(*line.joinHost, static_cast<uint16_t>(line.joinPort), build, error);
    window.OpenScreen();
    if (!wire) {
        ShowUntilEsc(window, error);
        return kDuelNotConnected;
    }
    SecureLink link(*wire, code, hosting);
    const std::string waiting =
        hosting ? "waiting for player 2 on port " + std::to_string(*line.hostPort) + ", code " + code + " - Esc cancels"
                : "connecting to " + wire->Calling() + " - Esc cancels";
    if (hosting) {
        // Where a script or a second terminal can read it too.
        std::printf("spaceduel: the duel's code is %s\n", code.c_str());
        std::fflush(stdout);
    }
    LockstepOptions options;
    options.seat = hosting ? 1 : 2;
    bool toldNoAnswer = false;
    options.keepAlive = [&window, &wire, &toldNoAnswer, &options] {
        window.WaitMs(2);
        if (!toldNoAnswer && wire->Unanswered()) {
            toldNoAnswer = true;
            options.say("no answer from " + wire->Calling() + " yet - Esc cancels");
        }
    };
    options.say = [&window](const std::string& text) { window.SetMessage(MessageMask(text)); };
    options.pauseHere = [&window] { window.Pause(); };
    LockstepPlatform duel(window, link, options);

    std::unique_ptr<Recorder> recorder;
    const auto finish = [&] {
        if (recorder) recorder->Finish(duel.Polls());
    };
    const AtProgramEnd finishing(finish);

    options.say(waiting);
    PlatformInstall install(duel);
    playing = &duel;
    int status = kDuelPlayed;
    bool started = false;
    try {
        if (!duel.Connect()) {
            playing = nullptr;
            return kDuelPlayed;
        }
        started = true;
        // Both machines' recordings are the same file: the keys with the
        // host's times, under the host's start.
        if (recording.Any()) {
            recorder = OpenRecording(
                recording, [&duel] { return duel.LastKeyMs(); }, error, std::time_t(duel.StartTime()));
            if (!recorder) std::fprintf(stderr, "spaceduel: %s; the run is not recorded\n", error.c_str());
        }
        if (recorder) duel.ListenToKeys(recorder.get());
        RunMatch();
        duel.Leave();
    } catch (const NetDuelOver& over) {
        playing = nullptr;
        finish();
        ShowUntilEsc(window, over.message);
        status = DuelExitStatus(over.why, started);
    }
    playing = nullptr;
    finish();
    return status;
}

}  // namespace spaceduel
