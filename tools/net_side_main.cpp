// spaceduel-net-side: one machine of a network duel, headless: its player's
// keys from a key script, the other player on the other machine. Writes
// what the run ended with, as the replay tool does, and the agreed stream
// as a key script, so the two sides and a replay of the stream can be
// compared. For tests and measurements of the network duel.

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/duel_pace.h"
#include "core/game_state.h"
#include "core/key_codes.h"
#include "core/printable_text.h"
#include "match/match_loop.h"
#include "platform/forwarding_platform.h"
#include "platform/headless/headless_platform.h"
#include "platform/key_script.h"
#include "platform/net/duel_code.h"
#include "platform/net/duel_exit_status.h"
#include "platform/net/enet_link.h"
#include "platform/net/host_port.h"
#include "platform/net/goodbye_link.h"
#include "platform/net/lockstep_platform.h"
#include "platform/net/room_carrier.h"
#include "platform/net/room_seat_link.h"
#include "platform/net/room_stream.h"
#include "platform/net/secure_link.h"
#include "platform/net/web_socket_address.h"
#include "platform/program_end.h"
#include "platform/recorder.h"
#include "tools/room_publisher.h"
#include "tools/run_outputs.h"

#ifndef SPACEDUEL_VERSION
#error "SPACEDUEL_VERSION is the project's version, given by the build"
#endif

using namespace spaceduel;

namespace {

// Every key the game reads, written as the key script that replays the
// run; and, for the divergence test, one extra draw of the generator at
// the first key read at or after a chosen poll.
class StreamWriter : public KeyListener {
public:
    StreamWriter(std::ostream& out, int64_t divergeAt) : out_(out), divergeAt_(divergeAt) {}
    // The room's copy of the run hears every key and mark too.
    void Also(KeyListener* also) { also_ = also; }
    void PollsReached(int64_t polls) override {
        if (also_ != nullptr) also_->PollsReached(polls);
    }
    void KeyRead(int64_t poll, uint8_t code) override {
        if (also_ != nullptr) also_->KeyRead(poll, code);
        out_ << poll << ' ' << int{code} << '\n';
        if (divergeAt_ >= 0 && poll >= divergeAt_) {
            game.random.Next(2);
            divergeAt_ = -1;
        }
    }

private:
    std::ostream& out_;
    int64_t divergeAt_;
    KeyListener* also_ = nullptr;
};

// The local player's keys from a key script. A key after a "# ms N"
// comment comes N milliseconds of real time after the run's poll count has
// reached its poll (and after the key before it): the hangar's screens do
// not count polls, and a player waits to see the other's choices before
// going on. Every other key is handed to the lockstep as soon as the stamp
// it gets there (the input delay D past the poll it is handed at; in a
// duel played ahead, only what the window leaves of D) is its named poll,
// so that the game reads it at that very poll whatever D the line calls
// for, as a replay of the script would; where D has already
// passed that poll it goes at once, and is counted as late. Keys that name
// the same poll come one poll after another, as the replay reads them (the
// two codes of an extended key too, handed over together).
class PacedScript : public ForwardingPlatform {
public:
    PacedScript(Platform& behind, KeyScriptReader& script, bool paced)
        : ForwardingPlatform(behind), script_(script), paced_(paced) {}
    // The lockstep in front, whose input delay the keys are handed ahead by.
    void HandAheadOf(const LockstepPlatform& lockstep) { lockstep_ = &lockstep; }
    void TellPollsBehind() { BehindQuietPolls(0); }
    // Keys that named a poll still to come and were read after it, and by
    // how many polls at most.
    int64_t LateKeys() const { return lateKeys_; }
    int64_t MostLate() const { return mostLate_; }

protected:
    bool KeyWaitingAt(int64_t /*poll*/) override {
        if (paced_) Pace();
        const ScriptedKey* key = script_.Peek();
        if (key == nullptr) return false;
        // An extended key's two codes go together.
        if (afterPrefix_) return true;
        if (!seen_) Comes(*key);
        const int64_t ms = script_.PeekMs();
        if (ms <= 0) return Reached(*key) || Target(*key) <= Lands();
        if (!Reached(*key)) return false;
        const auto now = std::chrono::steady_clock::now();
        if (!due_ || dueKey_ != std::pair{key->poll, ms}) {
            due_ = now;
            dueKey_ = {key->poll, ms};
        }
        return now - *due_ >= std::chrono::milliseconds(ms);
    }
    uint8_t NextKey() override {
        const ScriptedKey key = *script_.Peek();
        const int64_t target = Target(key);
        // A late extended key is counted once, by its first code.
        if (!afterPrefix_ && placing_ && script_.PeekMs() <= 0 && Lands() > target) {
            ++lateKeys_;
            mostLate_ = std::max(mostLate_, Lands() - target);
        }
        nextTarget_ = target + 1;
        afterPrefix_ = key.code == kExtendedPrefix && !afterPrefix_;
        seen_ = false;
        script_.Take();
        return key.code;
    }
    int64_t QuietPolls(int64_t most) override {
        if (paced_) return 0;  // every poll keeps the pace
        const ScriptedKey* key = script_.Peek();
        if (key == nullptr) return most;
        if (afterPrefix_) return 0;
        // The poll count from which the key is handed over.
        int64_t from = key->poll - 1;
        if (script_.PeekMs() <= 0) from = std::min(from, Target(*key) - Lead());
        return std::max<int64_t>(0, from - Polls());
    }

private:
    // A key comes up: the keys of a poll that was still ahead of the run
    // when its first key came up are placed there (those of a screen that
    // counts no polls are not).
    void Comes(const ScriptedKey& key) {
        seen_ = true;
        if (key.poll == placingPoll_) return;
        placingPoll_ = key.poll;
        placing_ = key.poll > Polls();
    }
    // A key's poll is reached by the poll now being made.
    bool Reached(const ScriptedKey& key) const { return key.poll <= Polls() + 1; }
    int64_t Target(const ScriptedKey& key) const { return std::max(key.poll, nextTarget_); }
    int64_t Lead() const { return lockstep_ != nullptr ? lockstep_->OwnKeyLead() : 1; }
    // The poll a key handed over now is read at.
    int64_t Lands() const { return Polls() + Lead(); }

    // The window's pace of the duel's polls, for figures of a real duel: a
    // schedule that starts afresh after a stretch without polls (a screen
    // that waits for keys).
    void Pace() {
        using namespace std::chrono;
        if (++unpaced_ < 90) return;
        unpaced_ = 0;
        const auto now = steady_clock::now();
        scheduled_ += nanoseconds(1000000);
        if (now - scheduled_ > milliseconds(5)) scheduled_ = now;
        if (scheduled_ > now) std::this_thread::sleep_until(scheduled_);
    }

    KeyScriptReader& script_;
    bool paced_;
    const LockstepPlatform* lockstep_ = nullptr;
    int64_t nextTarget_ = 0;
    bool afterPrefix_ = false;
    bool seen_ = false;  // the next key has come up
    int64_t placingPoll_ = -1;
    bool placing_ = false;  // the keys of placingPoll_ are placed at it
    int64_t lateKeys_ = 0;
    int64_t mostLate_ = 0;
    int unpaced_ = 0;
    std::chrono::steady_clock::time_point scheduled_{};
    std::optional<std::chrono::steady_clock::time_point> due_;
    std::pair<int64_t, int64_t> dueKey_{-1, -1};
};

double MedianMs(std::vector<double> ms) {
    if (ms.empty()) return 0;
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

int Say(const std::string& line, int status) {
    std::cerr << "spaceduel-net-side: " << line << "\n";
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"spaceduel-net-side: one headless machine of a network duel."};
    std::optional<int> hostPort;
    std::string join, keys, streamFile, codeText, publishTo;
    std::optional<std::string> state, screen, sound;
    int64_t divergeAt = -1;
    int connectTimeoutMs = 10000;
    int rollbackTicks = 0;
    bool paced = false;
    bool justConnect = false;
    app.add_option("--host", hostPort, "Play player 1, waiting for the other machine on PORT")->type_name("PORT");
    app.add_option("--join", join, "Play player 2 with the machine at HOST:PORT")->type_name("HOST:PORT");
    app.add_option("--code", codeText, "The duel's code (the host draws one when none is given)")->type_name("CODE");
    std::string server, room;
    bool relayOnly = false;
    app.add_option("--server", server, "Meet the other machine in a room of the room server at HOST:PORT: player 1 "
                                       "makes the room, player 2 joins it with --room")
        ->type_name("HOST:PORT");
    app.add_option("--room", room, "Play player 2 in the room CODE of the --server")->type_name("CODE");
    std::optional<int> wsPort;
    app.add_option("--ws-port", wsPort, "The --server's WebSocket port, where a page in the other seat is met (its "
                                        "UDP port + 1 when not given)")->type_name("PORT");
    std::string webSocketText, webSocketCa;
    app.add_option("--web-socket", webSocketText, "The --server's WebSocket as ws[s]://HOST[:PORT]/PATH, where a page "
                                                  "in the other seat is met (instead of --ws-port)")
        ->type_name("URL");
    app.add_option("--web-socket-ca", webSocketCa, "Trust the CA certificates in FILE too for a wss:// --web-socket")
        ->type_name("FILE");
    app.add_flag("--relay-only", relayOnly, "In a room, send nothing directly: the duel goes through the relay");
    app.add_option("--keys", keys, "This machine's player's keys, a key script")->required();
    app.add_option("--stream", streamFile, "Write the agreed stream here, as a key script")->required();
    app.add_option("--state", state, "Write the final game state here, as JSON");
    app.add_option("--screen", screen, "Write the final screen here, as PNG");
    app.add_option("--sound", sound, "Write the tone log here");
    app.add_option("--diverge-at-poll", divergeAt, "Draw one extra random number at the first key from poll N on");
    app.add_option("--connect-timeout", connectTimeoutMs, "Give up waiting for the other machine after MS");
    app.add_option("--publish", publishTo,
                   "Make a room for watchers on the room server at HOST:PORT and send it the agreed stream (the host)")
        ->type_name("HOST:PORT");
    app.add_option("--rollback", rollbackTicks,
                   "In the duel, play up to TICKS ticks ahead of the other machine's keys and correct (0: lockstep)")
        ->type_name("TICKS")
        ->check(CLI::Range(0, kMostRollbackTicks));
    std::string recordTo;
    app.add_option("--record", recordTo, "Record the run here, as the window records a network duel (not with --publish)")
        ->type_name("FILE");
    app.add_flag("--paced", paced, "Poll at the window's pace, 90000 polls a second, instead of at full speed");
    app.add_flag("--just-connect", justConnect,
                 "Connect, say the round trip, poll a second in step with the other machine and leave, playing nothing");
    CLI11_PARSE(app, argc, argv);
    const bool inRoom = !server.empty();
    if (inRoom && (hostPort || !join.empty())) return Say("--server goes without --host and --join", 2);
    if (!inRoom && hostPort.has_value() == !join.empty()) return Say("give one of --host PORT and --join HOST:PORT", 2);
    if (!room.empty() && !inRoom) return Say("--room needs --server", 2);
    const bool hosting = inRoom ? room.empty() : hostPort.has_value();
    if (!recordTo.empty() && !publishTo.empty()) return Say("--record goes without --publish", 2);

    std::ifstream keyFile(keys);
    if (!keyFile) return Say("cannot read the key script " + PrintableQuote(keys), 2);
    KeyScriptReader script(keyFile);
    HeadlessPlatform local;
    PacedScript player(local, script, paced);

    std::string code = NewDuelCode();
    if (!codeText.empty()) {
        const std::optional<std::string> typed = DuelCodeFrom(codeText);
        if (!typed) return Say("--code wants six letters and digits such as K7Q-4MZ", 2);
        code = *typed;
    } else if (!hosting) {
        return Say("--join needs --code", 2);
    }
    if (hosting) std::cerr << "spaceduel-net-side: the duel's code is " << code << "\n";

    std::string error;
    // The host's stream for its room's watchers; it outlives the link.
    std::unique_ptr<RoomStreamSender> toWatchers;
    std::unique_ptr<NetLink> link;
    const uint32_t build = BuildTag(SPACEDUEL_VERSION);
    RoomSeatLink* meeting = nullptr;
    if (inRoom) {
        const std::optional<HostPort> where = ParseHostPort(server, 0, error);
        if (!where || where->port == 0) return Say("--server needs HOST:PORT or [ADDRESS]:PORT", 2);
        std::unique_ptr<RoomCarrier> carrier =
            hosting ? RoomCarrier::MakeRoom(where->host, where->port, !relayOnly, 5000, error)
                    : RoomCarrier::JoinRoom(where->host, where->port, room, !relayOnly, 5000, error);
        if (!carrier) return Say(error, kDuelNotConnected);
        if (hosting) std::cerr << "spaceduel-net-side: the room is " << carrier->Code() << "\n";
        if (wsPort && (*wsPort < 1 || *wsPort > 65535)) return Say("--ws-port needs a port from 1 to 65535", 2);
        const int webSocketPort = wsPort.value_or(where->port + kDefaultRoomWebSocketPort - kDefaultRoomPort);
        std::optional<WebSocketAddress> webSocket =
            WebSocketAddress{false, where->host, static_cast<uint16_t>(webSocketPort), "/"};
        if (!webSocketText.empty()) webSocket = ParseWebSocketAddress(webSocketText, error);
        if (!webSocket) return Say("--web-socket: " + error, 2);
        auto seat = RoomSeatLink::Over(std::move(carrier), hosting, build, *webSocket, webSocketCa, error);
        meeting = seat.get();
        link = std::move(seat);
    } else if (hostPort) {
        if (*hostPort < 1 || *hostPort > 65535) return Say("--host needs a port from 1 to 65535", 2);
        link = EnetLink::Listen(static_cast<uint16_t>(*hostPort), build, error);
    } else {
        const std::optional<HostPort> where = ParseHostPort(join, 0, error);
        if (!where || where->port == 0) return Say("--join needs HOST:PORT or [ADDRESS]:PORT", 2);
        link = EnetLink::Join(where->host, where->port, build, error);
    }
    if (!link) return Say(error, kDuelNotConnected);
    RoomPublisher publisher;
    if (!publishTo.empty() && (!hosting || !publisher.Open(publishTo, error)))
        return Say(hosting ? error : "--publish is the host's", 2);
    SecureLink secure(*link, code, hosting);
    // The goodbye goes sealed, as everything after the greeting does.
    GoodbyeLink parting(secure);

    LockstepOptions options;
    options.seat = hosting ? 1 : 2;
    options.escCancels = false;
    options.connectTimeoutMs = connectTimeoutMs;
    options.rollbackTicks = rollbackTicks;
    options.say = [](const std::string& line) {
        if (!line.empty()) std::cerr << "spaceduel-net-side: " << line << "\n";
    };
    LockstepPlatform lockstep(player, parting, options);
    player.HandAheadOf(lockstep);

    std::ofstream stream(streamFile, std::ios::trunc);
    if (!stream) return Say("cannot write the stream file " + PrintableQuote(streamFile), 1);
    StreamWriter writer(stream, divergeAt);

    RunOutputs outputs;
    std::FILE* stateOut = state ? outputs.Add("state file", *state) : nullptr;
    std::FILE* screenOut = screen ? outputs.Add("screen file", *screen) : nullptr;
    std::FILE* soundOut = sound ? outputs.Add("sound file", *sound) : nullptr;
    if ((state && !stateOut) || (screen && !screenOut) || (sound && !soundOut)) return Say(outputs.Failure(), 1);
    // A stop signal says goodbye to the other machine, and leaves no
    // half-written file.
    EndProgramOnSignals();
    const AtProgramEnd dropTemps([] { RemoveRunTemps(); });
    std::optional<ToneLogWriter> tones;
    DroppedTones dropped;
    local.SendTonesTo(soundOut != nullptr ? static_cast<ToneSink*>(&tones.emplace(soundOut)) : &dropped);

    int status = kDuelPlayed;
    bool started = false;
    ResetGameData();
    {
        PlatformInstall install(lockstep);
        lockstep.ListenToKeys(&writer);
        std::unique_ptr<Recorder> copy;
        const AtProgramEnd finishCopy([&] {
            if (copy) copy->Finish(lockstep.Polls());
        });
        try {
            if (!lockstep.Connect()) {
                if (meeting != nullptr) meeting->Bye();
                return Say("cancelled", kDuelNotConnected);
            }
            started = true;
            std::cerr << "spaceduel-net-side: round trip " << lockstep.RoundTripMs() << " ms, input delay "
                      << lockstep.InputDelay() << " polls\n";
            if (!recordTo.empty()) {
                copy = Recorder::Open(recordTo, [&lockstep] { return lockstep.LastKeyMs(); }, error,
                                      std::time_t(lockstep.StartTime()));
                if (!copy) return Say(error, 1);
                writer.Also(copy.get());
            }
            // Both seats of a room mark the same polls, so the recordings
            // stay the same file; the host's goes to the room's watchers.
            if (!publishTo.empty() || meeting != nullptr) lockstep.MarkPollsEvery(kRecordingMarkPolls);
            if (!publishTo.empty() || (meeting != nullptr && hosting)) {
                if (!copy) {
                    copy = Recorder::OpenCopyOnly([&lockstep] { return lockstep.LastKeyMs(); }, lockstep.StartTime());
                    writer.Also(copy.get());
                }
                if (!publishTo.empty()) {
                    publisher.Start(*copy);
                } else {
                    toWatchers = std::make_unique<RoomStreamSender>();
                    copy->CopyTo(toWatchers.get());
                    meeting->StreamTo(toWatchers.get());
                }
            }
            if (justConnect) {
                // A second of polls in step with the other machine: both
                // are in the game, and each has heard the other there.
                for (int64_t i = 0; i < kDuelPollsPerSecond; ++i) lockstep.KeyWaiting();
                lockstep.Leave();
                if (meeting != nullptr) meeting->Bye();
                return 0;
            }
            RunMatch();
            lockstep.Leave();
        } catch (const NetDuelOver& over) {
            std::cerr << "spaceduel-net-side: " << over.message << " (at poll " << lockstep.Polls() << ")\n";
            status = DuelExitStatus(over.why, started);
        }
        if (copy) copy->Finish(lockstep.Polls());
        publisher.Stop();
        if (toWatchers) meeting->SendStreamOut(5000);
        // The seat goes at once: the server need not hold it for a return.
        if (meeting != nullptr) meeting->Bye();
        if (secure.Rejected() > 0)
            std::cerr << "spaceduel-net-side: " << secure.Rejected() << " messages failed the duel's check\n";
        if (meeting != nullptr) std::cerr << "spaceduel-net-side: the path was " << meeting->PathText() << "\n";
        const NetFigures f = lockstep.Figures();
        std::cerr << "spaceduel-net-side: " << lockstep.Polls() << " polls, " << lockstep.Waits() << " polls waited for the other machine, "
                  << lockstep.WaitedMs() << " ms in all\n";
        std::cerr << "spaceduel-net-side: own keys to the duel, median " << MedianMs(lockstep.OwnKeyDelaysMs())
                  << " ms of " << lockstep.OwnKeyDelaysMs().size() << "; held back " << f.holds << " times, " << f.heldMs
                  << " ms; input delay " << f.inputDelay << " polls at the end, changed " << f.delayChanges
                  << " times; round trip " << f.roundTripMs << " ms; " << f.lossPercent << " % of keys messages lost\n";
        if (rollbackTicks > 0)
            std::cerr << "spaceduel-net-side: played ahead by up to " << rollbackTicks << " ticks: " << f.corrections
                      << " corrections, " << f.correctedPolls << " polls played again; the other's keys to this game, median "
                      << MedianMs(lockstep.OtherKeyDelaysMs()) << " ms of " << lockstep.OtherKeyDelaysMs().size() << "\n";
        if (player.LateKeys() > 0)
            std::cerr << "spaceduel-net-side: " << player.LateKeys() << " keys of the script came after the polls it names, by up to "
                      << player.MostLate() << " polls\n";
    }
    stream.flush();
    if (script.Fault()) status = Say("bad key script, line " + std::to_string(script.Fault()->line) + ": " + script.Fault()->message, 2);
    lockstep.TellPollsBehind();
    player.TellPollsBehind();
    if (stateOut != nullptr) {
        const std::string json = StateJson(local);
        if (std::fwrite(json.data(), 1, json.size(), stateOut) != json.size()) outputs.WriteFailed(stateOut, errno);
    }
    if (screenOut != nullptr && !WriteScreenPng(local, screenOut)) outputs.WriteFailed(screenOut, errno);
    if (tones && tones->Failure() != 0) outputs.WriteFailed(soundOut, tones->Failure());
    if (!outputs.Commit()) return Say(outputs.Failure(), 1);
    return status;
}
