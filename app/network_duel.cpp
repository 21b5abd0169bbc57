#include "app/network_duel.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "core/duel_pace.h"
#include "core/key_codes.h"
#include "match/match_loop.h"
#include "platform/net/duel_code.h"
#include "platform/net/duel_exit_status.h"
#include "platform/net/enet_link.h"
#include "platform/net/goodbye_link.h"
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

LockstepPlatform* playing = nullptr;  // the duel the window's pause and figures go to
SdlPlatform* playingWindow = nullptr;
std::string saying;         // the line the duel says now, in the window's middle
bool figuresShown = false;  // Ctrl+N: the line's figures in the window's corner

// The line's figures, a few short lines for the corner.
std::vector<std::string> FigureLines(const NetFigures& f) {
    const auto ms = [](double v) { return std::to_string(static_cast<long long>(v + 0.5)) + " ms"; };
    char loss[32];
    std::snprintf(loss, sizeof loss, "%.1f", f.lossPercent);
    return {"round trip " + ms(f.roundTripMs),
            "delay " + ms(static_cast<double>(f.inputDelay) * 1000 / kDuelPollsPerSecond),
            "loss " + std::string(loss) + " in 100",
            "waits " + std::to_string(f.waits) + ", " + std::to_string(f.waitedMs) + " ms"};
}

// The window's message in the game's own font, as a mask: a line in the
// middle and the figures in the corner, each line from its left at x 8.
std::vector<uint8_t> MessageMask(const std::string& text, const std::vector<std::string>& corner = {}) {
    std::vector<uint8_t> mask = TextMask(320, 237, text);
    for (size_t i = 0; i < corner.size(); ++i) {
        const int centre = 8 + 5 * (static_cast<int>(corner[i].size()) / 2);
        mask = MaskUnion(std::move(mask), TextMask(centre, 8 + 12 * static_cast<int>(i), corner[i]));
    }
    return mask;
}

void ShowMessage() {
    if (playingWindow == nullptr) return;
    const bool figures = figuresShown && playing != nullptr;
    playingWindow->SetMessage(MessageMask(saying, figures ? FigureLines(playing->Figures()) : std::vector<std::string>{}));
}

// The message stays until Esc; the window's own keys still work.
void ShowUntilEsc(SdlPlatform& window, const std::string& text) {
    std::fprintf(stderr, "spaceduel: %s\n", text.c_str());
    figuresShown = false;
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
    options.figuresKey = [] {
        figuresShown = !figuresShown;
        ShowMessage();
    };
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
    // However the program ends from here on, the other machine is told.
    GoodbyeLink parting(link);
    LockstepOptions options;
    options.seat = hosting ? 1 : 2;
    options.rollbackTicks = line.rollbackTicks.value_or(LockstepOptions::kDefaultRollbackTicks);
    bool toldNoAnswer = false;
    options.keepAlive = [&window, &wire, &toldNoAnswer, &options] {
        window.WaitMs(2);
        if (!toldNoAnswer && wire->Unanswered()) {
            toldNoAnswer = true;
            options.say("no answer from " + wire->Calling() + " yet - Esc cancels");
        }
    };
    options.say = [](const std::string& text) {
        saying = text;
        ShowMessage();
    };
    options.figuresChanged = [] {
        if (figuresShown) ShowMessage();
    };
    options.pauseHere = [&window] { window.Pause(); };
    LockstepPlatform duel(window, parting, options);
    playingWindow = &window;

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
            playingWindow = nullptr;
            return kDuelPlayed;
        }
        started = true;
        // Both machines' recordings are the same file: the keys with the
        // times their machines stamped them at, under the host's start.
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
    playingWindow = nullptr;
    finish();
    return status;
}

}  // namespace spaceduel
