// spaceduel-key-fuzz SEED [ROUNDS]: writes a random but plausible key script
// for spaceduel-replay to standard output. The seed alone decides every byte,
// on every machine, so a script that shows a difference between two builds
// can be made again from its seed.
//
// The script plays whole rounds: both selections, a shop walk that ends with
// both cursors on "Done", Esc on the controls screen, a duel of both players
// at rising polls and Esc after it. The hangar screens read keys in order
// whatever their poll, so the hangar keys are laid out to leave the game
// where the next screen expects it; the duel's outcome is not known here, so
// everything after a duel is chosen to be harmless on the screens it may land
// on.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/duel_pace.h"
#include "core/game_data.h"
#include "core/game_state.h"
#include "core/key_codes.h"
#include "core/default_keys.h"
#include "core/printable_text.h"
#include "platform/key_script.h"

namespace {

using spaceduel::Action;

constexpr const char* kUsage = "usage: spaceduel-key-fuzz SEED [ROUNDS]   (SEED 0..18446744073709551615, ROUNDS 1..20)";

// Only the generator's raw output is used: the library's distributions give
// different numbers with different standard libraries.
class Dice {
public:
    explicit Dice(uint64_t seed) : gen_(seed) {}

    // 0..n-1, unbiased: raw values from the incomplete last block are drawn again.
    uint64_t Below(uint64_t n) {
        const uint64_t limit = UINT64_MAX - UINT64_MAX % n;
        for (;;) {
            const uint64_t v = gen_();
            if (v < limit) return v % n;
        }
    }

    int Between(int lo, int hi) { return lo + static_cast<int>(Below(static_cast<uint64_t>(hi - lo + 1))); }
    bool Percent(int p) { return Below(100) < static_cast<uint64_t>(p); }

    template <typename T, size_t N>
    const T& Pick(const T (&items)[N]) {
        return items[Below(N)];
    }

private:
    std::mt19937_64 gen_;
};

using Tokens = std::vector<std::string>;

// One key, written the ways a script may write it. Each way gives the game
// the same codes as far as every screen is concerned: the 0 in front of a
// scan code is read and dropped by all of them.
struct Key {
    const char* name;  // the script's name of it, or nullptr for a plain character key
    uint8_t code;      // scan code for the cursor block, else the character's code
    bool extended;     // the name gives 0 and then the code
};

Key KeyOf(const spaceduel::KeyCodes& k) {
    const bool extended = k.count == 2;
    const uint8_t code = k.code[extended ? 1 : 0];
    return {spaceduel::KeyScriptName(code, extended), code, extended};
}

// `player` (0 or 1)'s key for `action`, as the game reads it.
Key PlayerKey(int player, Action action) { return KeyOf(spaceduel::DefaultKeyCodes(player + 1, action)); }

const Key kEsc = KeyOf(spaceduel::KeyCodes::Plain(spaceduel::kEsc));
const Key kCtrlQ = KeyOf(spaceduel::KeyCodes::Plain(spaceduel::kCtrlQ));

// Codes no screen acts on: not a selection, shop, duel or quit key, not Esc.
// A digit is a code, the rest are characters.
constexpr const char* kStrays[] = {"0", "b", "f", "g", "j", "n", "y", "!", "#", "?", "~",
                                   "A", "J", "L", "N", "Z", "t", "1", "9", "0", "5", "8"};
constexpr const char* kStrayCodes[] = {"200", "255", "065", "009", "126"};

class Writer {
public:
    explicit Writer(Dice& dice) : dice_(dice) {}

    uint64_t Poll() const { return poll_; }
    const std::string& Text() const { return text_; }

    // The key as one or two tokens, now by name, now by code.
    Tokens Spell(const Key& k) {
        const std::string code = std::to_string(k.code);
        const uint64_t way = dice_.Below(100);
        if (k.extended) {
            if (way < 70) return {k.name};
            if (way < 80) return {"0", code};
            if (way < 92) return {std::string(1, static_cast<char>(k.code))};  // G H I K M O P Q
            if (way < 97) return {code};
            return {"0", "0" + code};
        }
        if (k.name == nullptr) {
            if (way < 85) return {std::string(1, static_cast<char>(k.code))};
            if (way < 95) return {code};
            return {"00" + code};
        }
        if (way < 80) return {k.name};
        if (way < 95) return {code};
        return {"0" + code};
    }

    void Add(Tokens& into, const Key& k) {
        for (auto& t : Spell(k)) into.push_back(std::move(t));
    }

    void AddStray(Tokens& into) {
        if (dice_.Percent(20))
            into.emplace_back(dice_.Pick(kStrayCodes));
        else
            into.emplace_back(dice_.Pick(kStrays));
    }

    // Writes keys meant for the blocking screens, a few to a line. Their poll
    // does not matter to those screens, so it is now and then raised a little
    // to show that; it never matters less than for the duel that follows.
    void Flush(const Tokens& tokens) {
        size_t i = 0;
        while (i < tokens.size()) {
            const size_t n = std::min(tokens.size() - i, static_cast<size_t>(dice_.Between(1, 7)));
            if (dice_.Percent(10)) poll_ += dice_.Below(3000);
            Line(poll_, Tokens(tokens.begin() + static_cast<long>(i), tokens.begin() + static_cast<long>(i + n)));
            i += n;
        }
    }

    void Line(uint64_t poll, const Tokens& tokens) {
        if (poll < poll_) poll = poll_;
        poll_ = poll;
        Decorate();
        if (dice_.Percent(4)) text_ += dice_.Percent(50) ? " " : "   ";
        text_ += std::to_string(poll);
        for (const auto& t : tokens) {
            text_ += dice_.Percent(5) ? "  " : " ";
            text_ += t;
        }
        if (dice_.Percent(3)) text_ += " ";
        text_ += '\n';
    }

    void Comment(std::string_view what) {
        if (dice_.Percent(60)) return;
        if (dice_.Percent(20)) text_ += "  ";
        text_ += "# ";
        text_ += what;
        text_ += '\n';
    }

private:
    // Blank lines, blank-looking lines and stray notes between entries.
    void Decorate() {
        const uint64_t r = dice_.Below(100);
        if (r == 0)
            text_ += "\n";
        else if (r == 1)
            text_ += "   \n";
        else if (r == 2)
            text_ += "#\n";
        else if (r == 3)
            text_ += " #12 Up Esc -- a note, not keys\n";
    }

    Dice& dice_;
    std::string text_;
    uint64_t poll_ = 0;
};

// Both selections. Whether a player's ship survived the last duel is not
// known here, so both players always walk and confirm: a kept ship's keys are
// dropped by the selection, and whatever follows the last needed confirm
// reaches the shop, where a selection key moves no cursor.
// `walked` gets the class each player's walk ends on, from class 1.
void Selection(Dice& dice, Writer& w, Tokens& out, int (&walked)[2]) {
    Tokens p1, p2;
    Tokens* into[2] = {&p1, &p2};
    for (int p = 0; p < 2; ++p) {
        // The turns walk through the classes.
        const Key previous = PlayerKey(p, Action::TurnLeft), next = PlayerKey(p, Action::TurnRight);
        const Key confirm = PlayerKey(p, Action::Confirm);
        // A walk to some class, both ways, sometimes round the ends.
        const int steps = dice.Percent(25) ? 0 : dice.Between(1, 6);
        int cls = 1;
        for (int i = 0; i < steps; ++i) {
            const bool forward = dice.Percent(55);
            w.Add(*into[p], forward ? next : previous);
            cls = (cls - 1 + (forward ? 1 : 3)) % spaceduel::kClassCount + 1;
        }
        walked[p] = cls;
        w.Add(*into[p], confirm);
        // A second confirm: dropped now the choice is made, or bought nothing
        // in the shop.
        if (dice.Percent(10)) w.Add(*into[p], confirm);
    }
    // The two players type at once: merge the walks, each in its own order.
    size_t i = 0, j = 0;
    while (i < p1.size() || j < p2.size()) {
        if (dice.Percent(4)) {
            if (dice.Percent(30))
                w.Add(out, kEsc);  // the selection drops Esc too
            else
                w.AddStray(out);
        }
        const bool first = j == p2.size() || (i < p1.size() && dice.Percent(50));
        out.push_back(first ? p1[i++] : p2[j++]);
    }
}

// The shop walk. The shop closes the moment both cursors are on "Done", so
// both cursors are followed here and that happens only with the last move.
class Shop {
public:
    static constexpr int kLines = spaceduel::kShopItems;
    static constexpr int kDone = spaceduel::ItemDone;

    // A steady shop buys nothing on the handling lines (engine speed to
    // brakes); `tuned` notes each player who may have bought handling.
    Shop(Dice& dice, Writer& w, Tokens& out, bool steady, bool (&tuned)[2])
        : dice_(dice), w_(w), out_(out), steady_(steady), tuned_(tuned) {}

    void Walk() {
        const int actions = dice_.Percent(15) ? 0 : dice_.Between(1, 30);
        for (int a = 0; a < actions; ++a) {
            if (dice_.Percent(5)) {
                w_.AddStray(out_);
                continue;
            }
            const int p = static_cast<int>(dice_.Below(2));
            Seat& s = seats_[p];
            if (s.target == 0 || s.cursor == s.target) {
                if (s.target != 0 && s.buys > 0) {
                    Buy(p);
                    --s.buys;
                } else {
                    Aim(s);
                }
                continue;
            }
            Seat& other = seats_[1 - p];
            if (Wrap(s.cursor + s.step) == kDone && other.cursor == kDone) {
                // That step would close the shop too early: the other player,
                // only passing through "Done" on a walk, moves on first.
                Move(1 - p, other.step);
            } else {
                Move(p, s.step);
            }
        }
        Finish();
    }

private:
    struct Seat {
        int cursor = 1;
        int target = 0;  // 0: no aim yet
        int step = 1;
        int buys = 0;
    };

    static int Wrap(int line) { return line < 1 ? kLines : line > kLines ? 1 : line; }

    // Lines worth walking to, the weapons most of all: homing launchers and
    // futons make a duel end sooner.
    void Aim(Seat& s) {
        using namespace spaceduel;
        static constexpr int kWanted[] = {ItemRightLauncher, ItemRightLauncher, ItemLeftLauncher, ItemLeftLauncher,
                                          ItemRightFuton,    ItemLeftFuton,     ItemRightLaser,   ItemLeftLaser,
                                          ItemMaxHull,       ItemMaxHull,       ItemMaxEnergy,    ItemRecharge,
                                          ItemWeaponRange,   ItemEngineSpeed,   ItemTurningSpeed, ItemAcceleration,
                                          ItemBreaksSpeed,   ItemFirstColour,   ItemSecondColour, ItemWeaponColour};
        do {
            s.target = dice_.Pick(kWanted);
        } while (s.target == s.cursor || (steady_ && IsHandling(s.target)));
        s.step = ShortWay(s.cursor, s.target);
        if (dice_.Percent(15)) s.step = -s.step;  // the long way round
        s.buys = dice_.Between(0, 3);
    }

    static int ShortWay(int from, int to) {
        const int down = ((to - from) % kLines + kLines) % kLines;
        return down <= kLines / 2 ? 1 : -1;
    }

    // Thrust steps the cursor up, brake down.
    void Move(int p, int step) {
        seats_[p].cursor = Wrap(seats_[p].cursor + step);
        w_.Add(out_, PlayerKey(p, step < 0 ? Action::Thrust : Action::Brake));
    }

    static bool IsHandling(int line) {
        return line >= spaceduel::ItemEngineSpeed && line <= spaceduel::ItemBreaksSpeed;
    }

    void Buy(int p) {
        if (IsHandling(seats_[p].cursor)) {
            if (steady_) return;
            tuned_[p] = true;
        }
        w_.Add(out_, PlayerKey(p, dice_.Percent(50) ? Action::TurnLeft : Action::TurnRight));
    }

    // Both to "Done": first one (any way round; the other is not there, so the
    // shop stays open), then the other, whose arrival closes it.
    void Finish() {
        int first = static_cast<int>(dice_.Below(2));
        if (seats_[0].cursor == kDone) first = 0;
        if (seats_[1].cursor == kDone) first = 1;
        for (int p : {first, 1 - first}) {
            Seat& s = seats_[p];
            int step = ShortWay(s.cursor, kDone);
            if (dice_.Percent(10)) step = -step;
            while (s.cursor != kDone) {
                if (dice_.Percent(8)) Buy(static_cast<int>(dice_.Below(2)));  // a buy moves nothing
                if (dice_.Percent(3)) w_.AddStray(out_);
                Move(p, step);
            }
        }
    }

    Dice& dice_;
    Writer& w_;
    Tokens& out_;
    bool steady_;
    bool (&tuned_)[2];
    Seat seats_[2];
};

// The controls screen reads everything up to Esc.
void Controls(Dice& dice, Writer& w, Tokens& out) {
    while (dice.Percent(15)) w.AddStray(out);
    w.Add(out, kEsc);
    // An Esc too many goes to the duel, which has no use for it.
    if (dice.Percent(10)) w.Add(out, kEsc);
}

// How a duel is played this round. A joust is one player flying to point
// blank range of the other, who stays where the duel put it, and shooting:
// it only works with the handling the attacker's class starts with, so only
// a player who never bought handling jousts.
enum class Style { Mixed, Firefight, Cruise, Joust };

// The duel's actions in the order of the weights below.
constexpr Action kDrawnActions[8] = {Action::TurnRight,   Action::TurnLeft,   Action::Thrust,   Action::Brake,
                                     Action::RightWeapon, Action::LeftWeapon, Action::Special1, Action::Special2};

Action DuelAction(Dice& dice, Style style) {
    static constexpr int kWeights[4][8] = {
        {16, 14, 18, 6, 16, 12, 9, 9},  // mixed
        {8, 8, 8, 2, 34, 28, 6, 6},     // firefight
        {22, 22, 30, 10, 5, 3, 4, 4},   // cruise
        {25, 25, 0, 0, 30, 20, 0, 0},   // the joust's target: it turns and shoots, but stays put
    };
    const int* wts = kWeights[static_cast<int>(style)];
    int total = 0;
    for (int i = 0; i < 8; ++i) total += wts[i];
    int r = static_cast<int>(dice.Below(static_cast<uint64_t>(total)));
    int a = 0;
    while (r >= wts[a]) r -= wts[a++];
    return kDrawnActions[a];
}

// A gap between duel keys, in polls (a tick every 3000): mostly short, now and
// then seconds of nothing.
uint64_t DuelGap(Dice& dice) {
    const uint64_t r = dice.Below(100);
    if (r < 30) return dice.Below(300);
    if (r < 70) return 300 + dice.Below(4700);
    if (r < 93) return 5000 + dice.Below(25000);
    return 30000 + dice.Below(70000);
}

constexpr uint64_t kPollsPerTick = spaceduel::kPollsPerTick;

// The duel's keys, gathered by poll before they are written, so the two
// players' keys can be planned one after the other.
class Duel {
public:
    Duel(Dice& dice, Writer& w) : dice_(dice), w_(w), start_(w.Poll() + dice.Below(20000)) {}

    void Press(uint64_t poll, int p, Action a, int times = 1) {
        Tokens t;
        for (int i = 0; i < times; ++i) w_.Add(t, PlayerKey(p, a));
        events_.push_back({poll, std::move(t)});
    }

    // Keys of `players` (1, 2 or both: 3) in the given style from `from` for
    // about `length` polls.
    void Random(uint64_t from, uint64_t length, Style style, int players) {
        const uint64_t end = from + length;
        auto who = [&] { return players == 3 ? static_cast<int>(dice_.Below(2)) : players - 1; };
        uint64_t t = from;
        while (t < end) {
            const uint64_t kind = dice_.Below(100);
            if (kind < 55) {
                // One player holds a key: it repeats about once a tick.
                const int p = who();
                const Action a = DuelAction(dice_, style);
                const int repeats = dice_.Percent(60) ? 1 : dice_.Between(2, 10);
                for (int i = 0; i < repeats; ++i) {
                    Press(t, p, a);
                    t += 2500 + dice_.Below(1000);
                }
            } else if (kind < 85) {
                // Keys of both at once: a burst on one poll.
                Tokens burst;
                const int n = dice_.Between(2, 8);
                for (int i = 0; i < n; ++i) {
                    const int p = who();
                    w_.Add(burst, PlayerKey(p, DuelAction(dice_, style)));
                }
                events_.push_back({t, std::move(burst)});
            } else if (kind < 92) {
                // Several lines on the same poll.
                const int n = dice_.Between(2, 4);
                for (int i = 0; i < n; ++i) {
                    const int p = who();  // apart: the order of a call's arguments is the compiler's
                    Press(t, p, DuelAction(dice_, style));
                }
            } else if (kind < 97 && style != Style::Joust) {
                // A volley: both weapons of one player, then both specials.
                const int p = who();
                Tokens v;
                for (Action a :
                     {Action::RightWeapon, Action::LeftWeapon, Action::Special1, Action::Special2})
                    w_.Add(v, PlayerKey(p, a));
                events_.push_back({t, std::move(v)});
            } else {
                Tokens s;
                w_.AddStray(s);
                events_.push_back({t, std::move(s)});
            }
            t += DuelGap(dice_);
        }
    }

    // The duel starts each ship in its own corner, player 1 at (500, 300)
    // nose up, player 2 at (100, 100) nose down. Four turns to the left
    // point the attacker nearly at the other's corner; 400 pixels on, the
    // other ship sits straight to its left (player 1) or right (player 2),
    // about 54 pixels off: two more turns to the left, and the laser's
    // samples land on it.
    void Joust(int attacker, int engineSpeed) {
        const int victim = 1 - attacker;
        uint64_t t = start_;
        for (int i = 0; i < 4; ++i) {
            Press(t, attacker, Action::TurnLeft);
            t += dice_.Below(4000);
        }
        // Every press adds one to the speed, up to the engine's speed.
        const uint64_t thrustAt = t + dice_.Below(5000);
        Press(thrustAt, attacker, Action::Thrust, engineSpeed);
        const uint64_t ticks = (400 + static_cast<uint64_t>(engineSpeed) / 2) / static_cast<uint64_t>(engineSpeed);
        const uint64_t arrive = thrustAt + ticks * kPollsPerTick;
        Press(arrive, attacker, Action::Brake, engineSpeed);
        Press(arrive + dice_.Below(2000), attacker, Action::TurnLeft, 2);
        // The whole store of energy at once, then a shot now and then as it
        // comes back; a destroyed ship's duel ends at the next key.
        uint64_t fire = arrive + 2000 + dice_.Below(3000);
        Press(fire, attacker, Action::RightWeapon, dice_.Between(6, 10));
        const int more = dice_.Between(4, 12);
        for (int i = 0; i < more; ++i) {
            fire += 25000 + dice_.Below(20000);
            Press(fire, attacker, dice_.Percent(80) ? Action::RightWeapon : Action::LeftWeapon);
        }
        if (dice_.Percent(70)) Random(start_, fire - start_, Style::Joust, victim + 1);
    }

    // Ctrl-Q at `poll`; the keys after it are never read and now and then
    // left out.
    void Quit(uint64_t poll) {
        if (dice_.Percent(50))
            events_.erase(std::remove_if(events_.begin(), events_.end(), [&](const Event& e) { return e.poll > poll; }),
                          events_.end());
        Tokens q;
        w_.Add(q, kCtrlQ);
        events_.push_back({poll, std::move(q)});
    }

    uint64_t Start() const { return start_; }
    uint64_t Last() const {
        uint64_t last = start_;
        for (const auto& e : events_) last = std::max(last, e.poll);
        return last;
    }

    void Write() {
        std::stable_sort(events_.begin(), events_.end(),
                         [](const Event& a, const Event& b) { return a.poll < b.poll; });
        for (const auto& e : events_) w_.Line(e.poll, e.keys);
    }

private:
    struct Event {
        uint64_t poll;
        Tokens keys;
    };

    Dice& dice_;
    Writer& w_;
    uint64_t start_;
    std::vector<Event> events_;
};

// After the duel: the settlement waits for Esc. The duel may still be on when
// these arrive (a ship is destroyed only by hits), so they come a while later
// and are keys the duel ignores.
void AfterDuel(Dice& dice, Writer& w) {
    Tokens t;
    while (dice.Percent(20)) w.AddStray(t);
    w.Add(t, kEsc);
    // The next selection drops an Esc too many.
    while (dice.Percent(15)) w.Add(t, kEsc);
    w.Line(w.Poll() + 1000 + dice.Below(30000), t);
}

uint64_t DuelLength(Dice& dice) {
    const uint64_t r = dice.Below(100);
    if (r < 15) return 20000 + dice.Below(80000);
    if (r < 85) return 100000 + dice.Below(250000);
    return 350000 + dice.Below(250000);  // a long fight
}

// The engine speed a ship of `shipClass` (1..4) starts with, for the joust's timing.
int StartingEngineSpeed(int shipClass) {
    spaceduel::FillShipClasses();
    return spaceduel::game.ShipClasses[shipClass].engineSpeed.base;
}

std::string MakeScript(uint64_t seed, int rounds) {
    Dice dice(seed);
    Writer w(dice);
    if (rounds == 0) rounds = dice.Between(1, 4);
    // Some scripts never buy handling, so their ships can joust in every
    // round; in the others a player jousts only until buying some.
    const bool steady = dice.Percent(40);
    bool tuned[2] = {false, false};
    // How the last round ends: out of keys in the hangar, in the duel, after
    // it, or with Ctrl-Q in the duel or at its end.
    enum { EndInHangar, EndInDuel, EndAfterDuel, EndQuitMidDuel, EndQuitAfterDuel };
    const uint64_t r = dice.Below(100);
    const int ending = r < 12   ? EndInHangar
                       : r < 35 ? EndInDuel
                       : r < 50 ? EndAfterDuel
                       : r < 75 ? EndQuitMidDuel
                                : EndQuitAfterDuel;

    // Each ship's class as far as the script can tell (0: not known), and
    // which player should keep a ship after the last duel (-1: not known).
    int known[2] = {0, 0};
    int keeper = -1;

    for (int round = 1; round <= rounds; ++round) {
        const bool last = round == rounds;
        w.Comment("round " + std::to_string(round) + ": choose a ship");
        Tokens hangar;
        int walked[2];
        Selection(dice, w, hangar, walked);
        for (int p = 0; p < 2; ++p) {
            if (round == 1 || keeper == 1 - p)
                known[p] = walked[p];
            else if (keeper == -1 && known[p] != walked[p])
                known[p] = 0;  // kept or chosen anew, who knows
        }
        const size_t shopFrom = hangar.size();
        Shop(dice, w, hangar, steady, tuned).Walk();
        Controls(dice, w, hangar);
        if (last && ending == EndInHangar) {
            // Cut somewhere from the selection to the controls screen.
            hangar.resize(dice.Below(hangar.size() + 1));
            w.Flush(hangar);
            break;
        }
        Tokens selection(hangar.begin(), hangar.begin() + static_cast<long>(shopFrom));
        Tokens rest(hangar.begin() + static_cast<long>(shopFrom), hangar.end());
        w.Flush(selection);
        w.Comment("shop, then the controls");
        w.Flush(rest);

        Duel duel(dice, w);
        keeper = -1;
        const int attacker = static_cast<int>(dice.Below(2));
        if (!tuned[attacker] && dice.Percent(65)) {
            w.Comment("duel: player " + std::to_string(attacker + 1) + " flies in close and shoots");
            duel.Joust(attacker, known[attacker] != 0 ? StartingEngineSpeed(known[attacker]) : 2);
            keeper = attacker;
        } else {
            static constexpr Style kStyles[] = {Style::Mixed, Style::Mixed, Style::Firefight, Style::Firefight,
                                                Style::Cruise};
            w.Comment("duel");
            const Style style = dice.Pick(kStyles);
            duel.Random(duel.Start(), DuelLength(dice), style, 3);
        }
        if (last && ending == EndQuitMidDuel)
            duel.Quit(duel.Start() + dice.Below(duel.Last() - duel.Start() + 1));
        else if (last && ending == EndQuitAfterDuel)
            duel.Quit(duel.Last() + dice.Below(20000));
        duel.Write();
        if (last && ending != EndAfterDuel) break;
        w.Comment("settlement");
        AfterDuel(dice, w);
    }
    return w.Text();
}

bool ParseWhole(const char* s, uint64_t max, uint64_t& value) {
    if (*s == '\0') return false;
    uint64_t v = 0;
    for (; *s != '\0'; ++s) {
        if (*s < '0' || *s > '9') return false;
        const uint64_t d = static_cast<uint64_t>(*s - '0');
        if (v > (max - d) / 10) return false;
        v = v * 10 + d;
    }
    value = v;
    return true;
}

int Refuse(const std::string& message) {
    std::fprintf(stderr, "spaceduel-key-fuzz: %s\n", message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--help") {
            std::printf(
                "%s\nWrites a random key script for spaceduel-replay, the same for the same seed.\n"
                "Without ROUNDS the seed picks 1 to 4 rounds.\n",
                kUsage);
            return 0;
        }
    }
    if (argc < 2 || argc > 3)
        return Refuse(std::string(argc < 2 ? "no SEED given; " : "too many arguments; ") + kUsage);
    uint64_t seed = 0;
    if (!ParseWhole(argv[1], UINT64_MAX, seed))
        return Refuse("SEED " + spaceduel::PrintableQuote(argv[1]) + " is not a whole number 0..18446744073709551615");
    uint64_t rounds = 0;
    if (argc == 3 && (!ParseWhole(argv[2], 20, rounds) || rounds == 0))
        return Refuse("ROUNDS " + spaceduel::PrintableQuote(argv[2]) + " is not a whole number 1..20");

    const std::string text = MakeScript(seed, static_cast<int>(rounds));
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        return Refuse("cannot write the script to standard output");
    return 0;
}
