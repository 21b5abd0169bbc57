// spaceduel-tournament: the computer against itself and against fixed ways
// of playing, over many seeded matches headless, for every pair of classes
// (or the class a way of playing needs). Every match has seeds of its own.
// Prints a table per level: wins, losses and draws of the computer, how long
// its duels last in game time and how many of them were distinct; for the
// computer against itself, how far apart and how fast the ships are through
// the duel; then how fast the matches ran.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "computer/computer_options.h"
#include "computer/computer_pilot.h"
#include "computer/computer_platform.h"
#include "computer/duel_sight.h"
#include "computer/fixed_pilots.h"
#include "core/duel_pace.h"
#include "core/game_state.h"
#include "match/match_loop.h"
#include "platform/headless/headless_platform.h"

using namespace spaceduel;

namespace {

// Each duel is judged when the wait after it begins; a match ends after its
// duels, or when a duel outlasts the cap (then a draw).
class Referee : public ForwardingPlatform {
public:
    // A duel that hits the cap is stored with winner 0 and `capped` set, so PlayMatch counts it as
    // a draw and as capped.
    struct Duel {
        int winner = 0;  // 1, 2, or 0 for both down or the cap
        double seconds = 0;
        bool capped = false;
        uint64_t keys = 0;  // a hash of the duel's keys and their polls: equal duels, equal hashes
    };
    // The ships' distance (the short way) and mean speed, summed per stretch
    // of kStretchSeconds of duel time over every duel that lasted into it.
    static constexpr int kStretchSeconds = 10, kStretches = 8;
    // These are sums, so motions of several matches can be added field by field; PrintMotion
    // divides by `samples` to get the means.
    struct Motion {
        double distance[kStretches] = {}, speed[kStretches] = {};
        int samples[kStretches] = {};
    };

    // `clock` is the headless platform at the bottom of the stack, asked for its milliseconds
    // alone, while every forwarded call goes to `front`. It is held by reference, so it must
    // outlive the referee.
    Referee(Platform& front, HeadlessPlatform& clock, int duels, int64_t capPolls)
        : ForwardingPlatform(front), clock_(clock), duels_(duels), capPolls_(capPolls) {}

    const std::vector<Duel>& Duels() const { return judged_; }
    const Motion& Moving() const { return motion_; }
    bool trace_ = false;  // the ships twice a second of game time

protected:
    // The duel's bookkeeping hangs on this call because it brings the poll's number: the start of
    // a duel, the motion samples, the trace and the cap are handled here before the question goes
    // on to the platform behind.
    bool KeyWaitingAt(int64_t poll) override {
        // `round_` still holds the round before on a duel's first battle poll, so this block runs
        // once per round and resets what is measured from the duel's start.
        if (game.runStatus.phase == Phase::Battle && round_ != game.runStatus.round) {
            round_ = game.runStatus.round;
            // One less than the current poll, so the first battle poll counts as number 1 of the
            // duel.
            startPoll_ = poll - 1;
            startMs_ = clock_.NowMs();
            nextSample_ = startPoll_;
            // The hash starts from both classes, so duels of different pairs do not begin alike
            // even when their keys match. Classes 2 and 3 mix in 2 * 8 + 3 = 19.
            keys_ = 1469598103934665603ull ^ uint64_t(game.Players[1].shipClass * 8 + game.Players[2].shipClass);
        }
        // One sample at most per game tick, however often the game polls in between; the first
        // falls on the duel's first poll.
        if (game.runStatus.phase == Phase::Battle && poll >= nextSample_) {
            nextSample_ = poll + kPollsPerTick;
            // Whole stretches since the duel began: 25 seconds' worth of polls gives 25 / 10 = 2,
            // the third stretch. From 80 seconds on, the index reaches kStretches and nothing more
            // is summed.
            const int stretch = static_cast<int>((poll - startPoll_) / (kStretchSeconds * kDuelPollsPerSecond));
            if (stretch < kStretches) {
                const Ship &a = game.Players[1], &b = game.Players[2];
                motion_.distance[stretch] += WrappedDistance({a.exactX, a.exactY}, {b.exactX, b.exactY});
                // The sign of a speed is dropped, so a ship flying backwards does not cancel one
                // flying forwards: speeds 3 and -5 average 4.
                motion_.speed[stretch] += (std::abs(a.speed) + std::abs(b.speed)) / 2.0;
                ++motion_.samples[stretch];
            }
        }
        if (trace_ && game.runStatus.phase == Phase::Battle && (poll - startPoll_) % (kDuelPollsPerSecond / 2) == 0) {
            for (int p = 1; p <= 2; ++p) {
                const Ship& s = game.Players[p];
                std::printf("%s%d: c%d w%d%d r%d rc%d (%4.0f,%4.0f) h%3d v%d hull%4d en%4d mode%d", p == 1 ? "" : "   ",
                            p, s.shipClass, s.rightWeapon, s.leftWeapon, s.weaponRange, s.recharge, s.exactX, s.exactY,
                            s.heading, s.speed, s.hull, s.energy, s.mode);
            }
            std::printf("  t=%.1f\n", Seconds(poll));
        }
        // The capped duel is stored before the throw, as nothing after it runs in this match and
        // Duels() is read once the run has stopped.
        if (poll - startPoll_ > capPolls_) {
            judged_.push_back({0, Seconds(poll), true, keys_});
            throw RunStopped{RunStopped::Reason::PollLimit};
        }
        return BehindKeyWaitingAt(poll);
    }
    uint8_t NextKey() override {
        // Several keys may be asked for while the game waits between rounds; `judgedRound_` lets
        // the first of them judge the duel and the rest pass.
        if (game.runStatus.phase == Phase::BetweenRounds && judgedRound_ != game.runStatus.round) {
            judgedRound_ = game.runStatus.round;
            const bool oneDown = game.Players[1].hull <= 0, twoDown = game.Players[2].hull <= 0;
            // Equal states, both down or neither, give 0; otherwise the ship still flying wins.
            // Hulls of 0 and 35 give winner 2.
            judged_.push_back({oneDown == twoDown ? 0 : oneDown ? 2 : 1, Seconds(Polls()), false, keys_});
            // The last duel ends the match here, before a key is fetched, so the game does not go
            // on to another round. PlayMatch catches the throw.
            if (static_cast<int>(judged_.size()) >= duels_) throw RunStopped{RunStopped::Reason::KeysUsedUp};
        }
        const uint8_t code = BehindNextKey();
        // The key's poll is counted from the duel's start, so the same duel hashes alike wherever
        // in the match it falls. The offset sits above the key's byte: code 27 at offset 300 mixes
        // in 300 * 256 + 27 = 76827.
        if (game.runStatus.phase == Phase::Battle)
            keys_ = (keys_ ^ (uint64_t(Polls() - startPoll_) << 8 ^ code)) * 1099511628211ull;
        return code;
    }
    int64_t QuietPolls(int64_t most) override {
        // A quiet stretch may not jump over the cap, which is checked in KeyWaitingAt. With a
        // start of 1000, a cap of 5000 and 5900 polls done, a request for 400 is cut to 100. The
        // round is compared because `startPoll_` belongs to the duel before until the new one has
        // been noticed.
        if (game.runStatus.phase == Phase::Battle && round_ == game.runStatus.round)
            most = std::min(most, startPoll_ + capPolls_ - Polls());
        return most > 0 ? BehindQuietPolls(most) : 0;
    }

private:
    // Game time has two parts: the polls at the duel's rate, and the milliseconds the headless
    // clock has moved since the start. Polls worth 30 s and 1500 ms on the clock make 31.5 s.
    double Seconds(int64_t poll) const {
        return double(poll - startPoll_) / kDuelPollsPerSecond + double(clock_.NowMs() - startMs_) / 1000.0;
    }

    HeadlessPlatform& clock_;
    int duels_;
    int64_t capPolls_;
    // The round last seen beginning and the round last judged, kept apart because the two events
    // come at different calls.
    int round_ = 0, judgedRound_ = 0;
    int64_t startPoll_ = 0, startMs_ = 0, nextSample_ = 0;
    uint64_t keys_ = 0;
    std::vector<Duel> judged_;
    Motion motion_;
};

// Who sits opposite the computer.
struct Rival {
    // Compared as it stands with --against and --only, and it also opens the row labels.
    std::string name;
    std::optional<Strategy> strategy;  // none: the computer at the same level
};

struct Tally {
    // Wins, losses and draws add up to `duels`; `capped` is a part of the draws, not a fourth
    // outcome.
    int wins = 0, losses = 0, draws = 0, capped = 0;
    double seconds = 0;
    int duels = 0;
    std::set<uint64_t> distinct;
    Referee::Motion motion;
    void Add(const Tally& t) {
        wins += t.wins, losses += t.losses, draws += t.draws, capped += t.capped;
        seconds += t.seconds, duels += t.duels;
        // A union, not a sum, so a duel that came out the same in two matches counts once: {a, b}
        // and {b, c} make 3.
        distinct.insert(t.distinct.begin(), t.distinct.end());
        for (int i = 0; i < Referee::kStretches; ++i) {
            motion.distance[i] += t.motion.distance[i];
            motion.speed[i] += t.motion.speed[i];
            motion.samples[i] += t.motion.samples[i];
        }
    }
};

// Indexed by class number, so the order must follow the classes' numbers. The first name labels a
// computer left to choose for itself.
const char* kClassNames[] = {"own", "fighter", "voyager", "battler", "spider"};

// Gathered over all levels and opponents of the run, for the closing line.
struct Totals {
    double gameSeconds = 0;
    double wallSeconds = 0;
    int stuck = 0;
};

// One match: the computer (at `level`, class `mine`) against `opponent`
// (class `theirs`) in the seat given; its duels as the computer sees them.
Tally PlayMatch(Level level, const Rival& opponent, int mine, int theirs, int computerSeat, uint32_t seed, int duels,
                int64_t capPolls, Totals& totals, bool trace) {
    // The game's state is global, so without this a match would start from the hulls and rounds
    // the last one left.
    ResetGameData();
    // The poll limit is set out of reach, so that it is the referee who stops the match.
    HeadlessPlatform headless({}, std::numeric_limits<int64_t>::max() / 2);
    ComputerPlatform seats(headless);
    auto computer = std::make_unique<ComputerPilot>(computerSeat, level, seed);
    computer->WantClass(mine);
    seats.Seat(std::move(computer));
    // Seat 1 gives 2 and seat 2 gives 1.
    const int otherSeat = 3 - computerSeat;
    std::unique_ptr<Pilot> other;
    if (opponent.strategy) {
        // The offset gives the two pilots different seeds; with the same one, two computers would
        // draw alike.
        other = std::make_unique<FixedPilot>(otherSeat, *opponent.strategy, seed + 7777);
    } else {
        other = std::make_unique<ComputerPilot>(otherSeat, level, seed + 7777);
    }
    if (theirs != ClassNone) other->WantClass(theirs);
    seats.Seat(std::move(other));
    // The referee wraps the seats, which wrap the headless platform, so the keys it hashes include
    // the computer's presses.
    Referee referee(seats, headless, duels, capPolls);
    referee.trace_ = trace;
    {
        PlatformInstall install(referee);
        try {
            RunMatch();
        } catch (const RunStopped&) {}
    }
    Tally t;
    t.motion = referee.Moving();
    for (const Referee::Duel& d : referee.Duels()) {
        ++t.duels;
        t.distinct.insert(d.keys);
        t.seconds += d.seconds;
        totals.gameSeconds += d.seconds;
        if (d.capped) ++t.capped;
        if (d.winner == 0) {
            ++t.draws;
        } else if (d.winner == computerSeat) {
            ++t.wins;
        } else {
            ++t.losses;
        }
    }
    // A match short of its duels counts as stuck unless a capped duel ended it. With two duels
    // asked for, one capped duel is a regular end, while one judged normally and then nothing is
    // stuck.
    if (static_cast<int>(referee.Duels().size()) < duels && (referee.Duels().empty() || !referee.Duels().back().capped))
        ++totals.stuck;
    return t;
}

void PrintRow(const char* label, const Tally& t) {
    // At least 1, so a tally without duels prints zeros instead of dividing by zero. 5 wins and 2
    // draws in 8 duels print as 62.5% and 25.0%.
    const double n = std::max(t.duels, 1);
    std::printf("  %-33s %5d %6d %6d %6d %6.1f%% %6.1f%% %7.1f %8zu\n", label, t.wins, t.losses, t.draws, t.capped,
                100.0 * t.wins / n, 100.0 * t.draws / n, t.seconds / n, t.distinct.size());
}

// How the ships move through the duel: per stretch, mean distance and speed.
void PrintMotion(const Tally& t) {
    std::printf("  %-33s", "  distance / speed by 10 s");
    for (int i = 0; i < Referee::kStretches; ++i) {
        // Ends the row at the first stretch no duel lasted into, which also keeps the divisions
        // below from a zero.
        if (t.motion.samples[i] == 0) break;
        std::printf(" %3.0f/%.1f", t.motion.distance[i] / t.motion.samples[i], t.motion.speed[i] / t.motion.samples[i]);
    }
    std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Plays the computer against itself and fixed strategies, headless, and prints the tally.",
                 "spaceduel-tournament"};
    int matches = 4;
    int duels = 2;
    double capMinutes = 10;
    std::vector<std::string> levels{"easy", "normal", "hard"};
    bool perClass = true;
    bool ownClass = false;
    bool trace = false;
    std::string only;
    std::vector<std::string> against;
    uint32_t seedBase = 1;
    app.add_option("--matches", matches, "Matches per pair of classes and opponent")->check(CLI::Range(1, 100000));
    app.add_option("--duels", duels, "Duels per match")->check(CLI::Range(1, 1000));
    app.add_option("--cap-minutes", capMinutes, "A duel longer than this in game time is stopped as a draw")
        ->check(CLI::Range(0.1, 1000.0));
    app.add_option("--levels", levels, "The levels to measure")
        ->delimiter(',')
        ->check(CLI::IsMember({"easy", "normal", "hard"}));
    // The leading "!" makes the flag store false, so `perClass` stays true unless --no-classes is
    // given.
    app.add_flag("!--no-classes", perClass, "Print only each opponent's total, not every pair of classes");
    app.add_flag("--own-class", ownClass,
                 "The computer chooses its own class in each hangar, as in a game, rather than playing every class");
    app.add_flag("--trace", trace, "Print the ships twice a second of every duel");
    // An empty string from the check means the name is accepted; other text is the error shown.
    app.add_option("--against", against, "Only these opponents")->delimiter(',')->check([](const std::string& name) {
        return name == "computer" || StrategyNamed(name) ? std::string() : "no opponent " + name;
    });
    app.add_option("--seed", seedBase, "The first of the matches' seeds; each match takes its own from there");
    app.add_option("--only", only, "Only this opponent and pair of classes, as OPPONENT:MINE:THEIRS (classes 1..4)");
    CLI11_PARSE(app, argc, argv);

    std::vector<Rival> opponents = {{"computer", std::nullopt}};
    for (Strategy s : kStrategies) opponents.push_back({StrategyName(s), s});
    // The cap counts polls alone, while Seconds adds the clock's milliseconds, so a capped duel
    // can be listed as longer than the cap.
    const int64_t capPolls = static_cast<int64_t>(capMinutes * 60 * kDuelPollsPerSecond);
    Totals totals;
    const auto wallStart = std::chrono::steady_clock::now();
    for (const std::string& levelName : levels) {
        // Dereferenced without a test because the check on --levels has let through just the three
        // names.
        const Level level = *LevelNamed(levelName);
        std::printf("level %s: %d matches of %d duels per pair of classes, the computer's class first\n",
                    levelName.c_str(), matches, duels);
        std::printf("  %-33s %5s %6s %6s %6s %7s %7s %7s %8s\n", "against, classes", "wins", "losses", "draws",
                    "capped", "won", "drawn", "mean s", "distinct");
        for (const Rival& opponent : opponents) {
            if (!against.empty() && std::find(against.begin(), against.end(), opponent.name) == against.end()) continue;
            Tally all;
            const int needed = opponent.strategy ? StrategyClass(*opponent.strategy) : ClassNone;
            // With --own-class the loop runs once, with ClassNone; the loop below likewise runs
            // once when the opponent's strategy needs a certain class.
            for (int mine = ownClass ? ClassNone : 1; mine <= (ownClass ? ClassNone : kClassCount); ++mine) {
                for (int theirs = needed != ClassNone ? needed : 1;
                     theirs <= (needed != ClassNone ? needed : kClassCount); ++theirs) {
                    // Skipped pairs add nothing, so an opponent without a matching pair still gets
                    // its total row, all zeros.
                    if (!only.empty() &&
                        only != opponent.name + ":" + std::to_string(mine) + ":" + std::to_string(theirs))
                        continue;
                    Tally pair;
                    for (int m = 0; m < matches; ++m) {
                        // Made from the match's number and the two classes: m 1, classes 2 and 3
                        // give (1 * 5 + 2) * 5 + 3 = 38, times 7919 is 300922, plus the base.
                        // Level and opponent have no part in it, so each of them meets a pair of
                        // classes with the same seeds.
                        const uint32_t seed = seedBase + static_cast<uint32_t>(((m * 5 + mine) * 5 + theirs) * 7919);
                        // The computer changes seats from match to match, so an even number of
                        // matches gives it both seats equally often.
                        pair.Add(
                            PlayMatch(level, opponent, mine, theirs, 1 + m % 2, seed, duels, capPolls, totals, trace));
                    }
                    if (perClass) {
                        const std::string label = opponent.name + " " + kClassNames[mine] + "-" + kClassNames[theirs];
                        PrintRow(label.c_str(), pair);
                    }
                    all.Add(pair);
                }
            }
            PrintRow((opponent.name + " (all)").c_str(), all);
            if (!opponent.strategy) PrintMotion(all);
        }
        std::printf("\n");
    }
    totals.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    // The floor under the wall time keeps the ratio finite.
    std::printf("game time %.0f s in %.2f s: %.0f times real time; %d matches stopped short\n", totals.gameSeconds,
                totals.wallSeconds, totals.gameSeconds / std::max(totals.wallSeconds, 1e-9), totals.stuck);
    return 0;
}
