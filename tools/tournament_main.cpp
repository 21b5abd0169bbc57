// spaceduel-tournament: the computer against itself and against fixed ways
// of playing, over many seeded matches headless, for every pair of classes.
// Prints a table per level: wins, losses and draws of the computer, and how
// long its duels last in game time; then how fast the matches ran.

#include <CLI/CLI.hpp>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "computer/computer_options.h"
#include "computer/computer_pilot.h"
#include "computer/computer_platform.h"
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
    struct Duel {
        int winner = 0;  // 1, 2, or 0 for both down or the cap
        double seconds = 0;
        bool capped = false;
    };

    // `clock` is the headless platform at the bottom of the same stack as `front`, needed here for
    // its milliseconds. Both are held by reference and must outlive the referee.
    Referee(Platform& front, HeadlessPlatform& clock, int duels, int64_t capPolls)
        : ForwardingPlatform(front), clock_(clock), duels_(duels), capPolls_(capPolls) {}

    const std::vector<Duel>& Duels() const { return judged_; }
    bool trace_ = false;  // the ships twice a second of game time

protected:
    bool KeyWaitingAt(int64_t poll) override {
        // The first Battle poll that carries a new round number starts that duel's clock; later
        // polls of the round leave it alone.
        if (game.runStatus.phase == Phase::Battle && round_ != game.runStatus.round) {
            round_ = game.runStatus.round;
            // One less, so that the poll in hand already counts: if the duel opens at poll 101,
            // startPoll_ is 100 and one poll has passed.
            startPoll_ = poll - 1;
            startMs_ = clock_.NowMs();
        }
        if (trace_ && game.runStatus.phase == Phase::Battle && (poll - startPoll_) % (kDuelPollsPerSecond / 2) == 0) {
            for (int p = 1; p <= 2; ++p) {
                const Ship& s = game.Players[p];
                std::printf("%s%d: c%d w%d%d (%4.0f,%4.0f) h%3d v%d hull%4d en%4d mode%d", p == 1 ? "" : "   ", p,
                            s.shipClass, s.rightWeapon, s.leftWeapon, s.exactX, s.exactY, s.heading, s.speed, s.hull,
                            s.energy, s.mode);
            }
            std::printf("  t=%.1f\n", Seconds(poll));
        }
        // The cap itself is still allowed. With startPoll_ 100 and a cap of 6000, poll 6100 goes
        // through and poll 6101 records a draw and ends the match by throwing out of RunMatch.
        if (poll - startPoll_ > capPolls_) {
            judged_.push_back({0, Seconds(poll), true});
            throw RunStopped{RunStopped::Reason::PollLimit};
        }
        return BehindKeyWaitingAt(poll);
    }
    uint8_t NextKey() override {
        // Several keys may be asked for in one wait, so judgedRound_ makes sure a round is judged
        // once.
        if (game.runStatus.phase == Phase::BetweenRounds && judgedRound_ != game.runStatus.round) {
            judgedRound_ = game.runStatus.round;
            const bool oneDown = game.Players[1].hull <= 0, twoDown = game.Players[2].hull <= 0;
            // Equal flags give 0; otherwise the seat still standing wins. Hulls of 0 and 35 make
            // oneDown true and twoDown false, so the winner is 2.
            judged_.push_back({oneDown == twoDown ? 0 : oneDown ? 2 : 1, Seconds(Polls()), false});
            // The duel is recorded before the throw, so the last one is counted too.
            if (static_cast<int>(judged_.size()) >= duels_) throw RunStopped{RunStopped::Reason::KeysUsedUp};
        }
        return BehindNextKey();
    }
    // Shortens a quiet stretch so that it cannot carry a duel past its cap unseen. With startPoll_
    // 100, a cap of 6000 and Polls() at 6050, at most 50 are passed on.
    int64_t QuietPolls(int64_t most) override {
        // Until KeyWaitingAt has noted the new round, startPoll_ still belongs to the duel before,
        // so no limit is worked out from it.
        if (game.runStatus.phase == Phase::Battle && round_ == game.runStatus.round)
            most = std::min(most, startPoll_ + capPolls_ - Polls());
        return most > 0 ? BehindQuietPolls(most) : 0;
    }

private:
    // Game time has two parts: polls, turned into seconds by their fixed rate, and the
    // milliseconds the headless clock has moved on. Three seconds' worth of polls and 500 ms make
    // 3.5.
    double Seconds(int64_t poll) const {
        return double(poll - startPoll_) / kDuelPollsPerSecond + double(clock_.NowMs() - startMs_) / 1000.0;
    }

    HeadlessPlatform& clock_;
    int duels_;
    int64_t capPolls_;
    // The rounds last started and last judged; 0 means none so far.
    int round_ = 0, judgedRound_ = 0;
    int64_t startPoll_ = 0, startMs_ = 0;
    std::vector<Duel> judged_;
};

// Who sits opposite the computer.
struct Rival {
    std::string name;
    std::optional<Strategy> strategy;  // none: the computer at the same level
};

// Counted from the computer's side. A capped duel is also a draw, so wins, losses and draws add up
// to duels, and capped is not added to them.
struct Tally {
    int wins = 0, losses = 0, draws = 0, capped = 0;
    double seconds = 0;
    int duels = 0;
    void Add(const Tally& t) {
        wins += t.wins, losses += t.losses, draws += t.draws, capped += t.capped;
        seconds += t.seconds, duels += t.duels;
    }
};

// Indexed by class number, which starts at 1, so slot 0 is a filler. It needs a name for every
// class up to kClassCount.
const char* kClassNames[] = {"", "fighter", "voyager", "battler", "spider"};

// Sums over every match of the program's run. wallSeconds is set once, at the end of main.
struct Totals {
    double gameSeconds = 0;
    double wallSeconds = 0;
    int stuck = 0;
};

// One match: the computer (at `level`, class `mine`) against `opponent`
// (class `theirs`) in the seat given; its duels as the computer sees them.
Tally PlayMatch(Level level, const Rival& opponent, int mine, int theirs, int computerSeat, uint32_t seed,
                int duels, int64_t capPolls, Totals& totals, bool trace) {
    // The game data is global, so without this a match would begin with what the last one left.
    ResetGameData();
    // No scripted keys, and a poll limit far beyond any cap the options allow, so the referee is
    // what stops the match.
    HeadlessPlatform headless({}, std::numeric_limits<int64_t>::max() / 2);
    ComputerPlatform seats(headless);
    auto computer = std::make_unique<ComputerPilot>(computerSeat, level, seed);
    computer->WantClass(mine);
    seats.Seat(std::move(computer));
    // The other of seats 1 and 2: 3 - 1 = 2 and 3 - 2 = 1.
    const int otherSeat = 3 - computerSeat;
    std::unique_ptr<Pilot> other;
    if (opponent.strategy) {
        // The offset, used in both branches, gives the two pilots different seeds, so equal
        // computers do not start from the same one.
        other = std::make_unique<FixedPilot>(otherSeat, *opponent.strategy, seed + 7777);
    } else {
        other = std::make_unique<ComputerPilot>(otherSeat, level, seed + 7777);
    }
    other->WantClass(theirs);
    seats.Seat(std::move(other));
    // The game's calls meet the referee first, then the seated pilots, then the headless platform.
    Referee referee(seats, headless, duels, capPolls);
    referee.trace_ = trace;
    {
        PlatformInstall install(referee);
        try {
            // The referee's throw is the usual way out. The catch has nothing to do because the
            // results are already in Duels().
            RunMatch();
        } catch (const RunStopped&) {
        }
    }
    Tally t;
    for (const Referee::Duel& d : referee.Duels()) {
        ++t.duels;
        t.seconds += d.seconds;
        totals.gameSeconds += d.seconds;
        if (d.capped) ++t.capped;
        // `winner` is a seat number, so it is compared with the computer's seat: winner 2 is a win
        // when the computer sits in seat 2 and a loss when it sits in seat 1.
        if (d.winner == 0) {
            ++t.draws;
        } else if (d.winner == computerSeat) {
            ++t.wins;
        } else {
            ++t.losses;
        }
    }
    // Too few duels is expected after a cap, which ends the match early. With two wanted, one
    // capped duel is not stuck, but one ordinary duel, or none, is.
    if (static_cast<int>(referee.Duels().size()) < duels && (referee.Duels().empty() || !referee.Duels().back().capped))
        ++totals.stuck;
    return t;
}

// Draws count in the share's divisor: 2 wins, 1 loss and 1 draw give 50.0%. An empty tally prints
// zeros instead of dividing by zero.
void PrintRow(const char* label, const Tally& t) {
    const double share = t.duels > 0 ? 100.0 * t.wins / t.duels : 0;
    std::printf("  %-33s %5d %6d %6d %6d %6.1f%% %7.1f\n", label, t.wins, t.losses, t.draws, t.capped, share,
                t.duels > 0 ? t.seconds / t.duels : 0.0);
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
    bool trace = false;
    std::string only;
    std::vector<std::string> against;
    app.add_option("--matches", matches, "Matches per pair of classes and opponent")->check(CLI::Range(1, 100000));
    app.add_option("--duels", duels, "Duels per match")->check(CLI::Range(1, 1000));
    app.add_option("--cap-minutes", capMinutes, "A duel longer than this in game time is stopped as a draw")
        ->check(CLI::Range(0.1, 1000.0));
    app.add_option("--levels", levels, "The levels to measure")->delimiter(',')->check(CLI::IsMember({"easy", "normal", "hard"}));
    // The leading "!" makes CLI11 store false when the flag is given.
    app.add_flag("!--no-classes", perClass, "Print only each opponent's total, not every pair of classes");
    app.add_flag("--trace", trace, "Print the ships twice a second of every duel");
    app.add_option("--against", against, "Only these opponents")
        ->delimiter(',')
        ->check(CLI::IsMember({"computer", "duck", "turn-and-fire", "fly-and-missiles"}));
    app.add_option("--only", only, "Only this opponent and pair of classes, as OPPONENT:MINE:THEIRS (classes 1..4)");
    // Returns from main on --help or a bad option, so the code below sees only checked values.
    CLI11_PARSE(app, argc, argv);

    // The names must match the --against list above, since opponents are picked by comparing them.
    const std::vector<Rival> opponents = {{"computer", std::nullopt},
                                             {"duck", Strategy::SittingDuck},
                                             {"turn-and-fire", Strategy::TurnAndFire},
                                             {"fly-and-missiles", Strategy::FlyAndMissiles}};
    const int64_t capPolls = static_cast<int64_t>(capMinutes * 60 * kDuelPollsPerSecond);
    Totals totals;
    const auto wallStart = std::chrono::steady_clock::now();
    for (const std::string& levelName : levels) {
        // Dereferenced without a test because the option check admits only these three names. A
        // level added there must be known to LevelNamed too.
        const Level level = *LevelNamed(levelName);
        std::printf("level %s: %d matches of %d duels per pair of classes, the computer's class first\n",
                    levelName.c_str(), matches, duels);
        std::printf("  %-33s %5s %6s %6s %6s %7s %7s\n", "against, classes", "wins", "losses", "draws", "capped", "won",
                    "mean s");
        for (const Rival& opponent : opponents) {
            if (!against.empty() && std::find(against.begin(), against.end(), opponent.name) == against.end()) continue;
            Tally all;
            for (int mine = 1; mine <= kClassCount; ++mine) {
                for (int theirs = 1; theirs <= kClassCount; ++theirs) {
                    // "duck:2:3" leaves only the duck with the computer in class 2 and the duck in
                    // class 3.
                    if (!only.empty() && only != opponent.name + ":" + std::to_string(mine) + ":" + std::to_string(theirs))
                        continue;
                    Tally pair;
                    for (int m = 0; m < matches; ++m) {
                        // Classes 2 and 3 with m = 1 give 2301. Level and opponent play no part,
                        // so each of them is measured on the same seeds.
                        const uint32_t seed = static_cast<uint32_t>(1000 * mine + 100 * theirs + m);
                        // The computer's seat alternates, 1 for even m and 2 for odd, so an even
                        // number of matches shares the seats equally.
                        pair.Add(PlayMatch(level, opponent, mine, theirs, 1 + m % 2, seed, duels, capPolls, totals, trace));
                    }
                    if (perClass) {
                        const std::string label =
                            opponent.name + " " + kClassNames[mine] + "-" + kClassNames[theirs];
                        PrintRow(label.c_str(), pair);
                    }
                    all.Add(pair);
                }
            }
            PrintRow((opponent.name + " (all)").c_str(), all);
        }
        std::printf("\n");
    }
    totals.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
    // The floor of 1e-9 keeps the division from meeting a zero time.
    std::printf("game time %.0f s in %.2f s: %.0f times real time; %d matches stopped short\n", totals.gameSeconds,
                totals.wallSeconds, totals.gameSeconds / std::max(totals.wallSeconds, 1e-9), totals.stuck);
    return 0;
}
