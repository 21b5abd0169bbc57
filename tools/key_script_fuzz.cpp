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

namespace {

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
    const char* name;  // script name, or nullptr for a plain character key
    uint8_t code;      // scan code for the cursor block, else the character's code
    bool extended;     // the name gives 0 and then the code
};

constexpr Key kUp{"Up", 72, true}, kDown{"Down", 80, true}, kLeft{"Left", 75, true}, kRight{"Right", 77, true};
constexpr Key kHome{"Home", 71, true}, kEnd{"End", 79, true}, kPgUp{"PgUp", 73, true}, kPgDn{"PgDn", 81, true};
constexpr Key kEnter{"Enter", 13, false}, kEsc{"Esc", 27, false}, kSpace{"Space", 32, false};
constexpr Key kCtrlQ{"Ctrl-Q", 17, false};

constexpr Key Char(char c) { return Key{nullptr, static_cast<uint8_t>(c), false}; }

// Codes no screen acts on: not a selection, shop, duel or quit key, not Esc.
constexpr const char* kStrays[] = {"0", "b", "f", "g", "j", "n", "y", "!", "#", "?", "~", "A",
                                   "J", "L", "N", "Z", "1", "9", "200", "255", "065", "0", "t"};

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

    void AddStray(Tokens& into) { into.emplace_back(dice_.Pick(kStrays)); }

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
void Selection(Dice& dice, Writer& w, Tokens& out) {
    Tokens p1, p2;
    struct Seat {
        Tokens* into;
        Key previous, next, confirm;
    };
    const Seat seats[2] = {{&p1, kLeft, kRight, kEnter}, {&p2, Char('a'), Char('d'), kSpace}};
    for (const Seat& s : seats) {
        // A walk to some class, both ways, sometimes round the ends.
        const int steps = dice.Percent(25) ? 0 : dice.Between(1, 6);
        for (int i = 0; i < steps; ++i) w.Add(*s.into, dice.Percent(55) ? s.next : s.previous);
        w.Add(*s.into, s.confirm);
        // A second confirm: dropped now the choice is made, or bought nothing
        // in the shop.
        if (dice.Percent(10)) w.Add(*s.into, s.confirm);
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

// The shop walk. The shop closes the moment both cursors are on line 18, so
// both cursors are followed here and that happens only with the last move.
class Shop {
public:
    static constexpr int kLines = 18;
    static constexpr int kDone = 18;

    Shop(Dice& dice, Writer& w, Tokens& out) : dice_(dice), w_(w), out_(out) {}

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
        static constexpr int kWanted[] = {14, 14, 15, 15, 16, 17, 12, 13, 4, 4, 5, 6, 7, 8, 9, 10, 11, 1, 2, 3};
        do {
            s.target = dice_.Pick(kWanted);
        } while (s.target == s.cursor);
        s.step = ShortWay(s.cursor, s.target);
        if (dice_.Percent(15)) s.step = -s.step;  // the long way round
        s.buys = dice_.Between(0, 3);
    }

    static int ShortWay(int from, int to) {
        const int down = ((to - from) % kLines + kLines) % kLines;
        return down <= kLines / 2 ? 1 : -1;
    }

    void Move(int p, int step) {
        seats_[p].cursor = Wrap(seats_[p].cursor + step);
        if (p == 0)
            w_.Add(out_, step < 0 ? kUp : kDown);
        else
            w_.Add(out_, Char(step < 0 ? 'w' : 'x'));
    }

    void Buy(int p) {
        if (p == 0)
            w_.Add(out_, dice_.Percent(50) ? kLeft : kRight);
        else
            w_.Add(out_, Char(dice_.Percent(50) ? 'a' : 'd'));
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
    Seat seats_[2];
};

// The controls screen reads everything up to Esc.
void Controls(Dice& dice, Writer& w, Tokens& out) {
    while (dice.Percent(15)) w.AddStray(out);
    w.Add(out, kEsc);
    // An Esc too many goes to the duel, which has no use for it.
    if (dice.Percent(10)) w.Add(out, kEsc);
}

// How a duel is played this round.
enum class Style { Mixed, Firefight, Cruise };

// One player's duel keys, in the order turn right, turn left, thrust, brake,
// fire right, fire left, special 1, special 2.
struct DuelKeys {
    Key keys[8];
};
const DuelKeys kDuelKeys[2] = {
    {{kRight, kLeft, kUp, kDown, kPgUp, kHome, kPgDn, kEnd}},
    {{Char('d'), Char('a'), Char('w'), Char('x'), Char('e'), Char('q'), Char('c'), Char('z')}},
};

const Key& DuelKey(Dice& dice, Style style, int p) {
    // Weights of the eight actions above.
    static constexpr int kWeights[3][8] = {
        {16, 14, 18, 6, 16, 12, 9, 9},  // mixed
        {8, 8, 8, 2, 34, 28, 6, 6},     // firefight
        {22, 22, 30, 10, 5, 3, 4, 4},   // cruise
    };
    const int* wts = kWeights[static_cast<int>(style)];
    int total = 0;
    for (int i = 0; i < 8; ++i) total += wts[i];
    int r = static_cast<int>(dice.Below(static_cast<uint64_t>(total)));
    int a = 0;
    while (r >= wts[a]) r -= wts[a++];
    return kDuelKeys[p].keys[a];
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

// The duel's keys from the writer's poll on, for about `length` polls. With
// `quitAt` set, Ctrl-Q comes at that share of the way (percent) and the
// duel's keys stop there or a little later.
void Duel(Dice& dice, Writer& w, uint64_t length, Style style, int quitAt) {
    const uint64_t start = w.Poll() + dice.Below(20000);
    const uint64_t end = start + length;
    const uint64_t quitPoll = quitAt >= 0 ? start + length * static_cast<uint64_t>(quitAt) / 100 : UINT64_MAX;
    bool quitted = false;
    uint64_t t = start;
    while (t < end) {
        if (!quitted && t >= quitPoll) {
            Tokens q;
            w.Add(q, kCtrlQ);
            w.Line(t, q);
            quitted = true;
            // Keys after the quit are never read; a few of them say so.
            if (dice.Percent(50)) return;
        }
        const uint64_t kind = dice.Below(100);
        if (kind < 55) {
            // One player holds a key: it repeats about once a tick.
            const int p = static_cast<int>(dice.Below(2));
            const Key& k = DuelKey(dice, style, p);
            const int repeats = dice.Percent(60) ? 1 : dice.Between(2, 10);
            for (int i = 0; i < repeats; ++i) {
                Tokens one;
                w.Add(one, k);
                w.Line(t, one);
                t += 2500 + dice.Below(1000);
            }
        } else if (kind < 85) {
            // Both players at once: a burst on one poll.
            Tokens burst;
            const int n = dice.Between(2, 8);
            for (int i = 0; i < n; ++i) w.Add(burst, DuelKey(dice, style, static_cast<int>(dice.Below(2))));
            w.Line(t, burst);
        } else if (kind < 92) {
            // Several lines on the same poll.
            const int n = dice.Between(2, 4);
            for (int i = 0; i < n; ++i) {
                Tokens one;
                w.Add(one, DuelKey(dice, style, static_cast<int>(dice.Below(2))));
                w.Line(t, one);
            }
        } else if (kind < 97) {
            // A volley: every weapon of one player, then both specials.
            const int p = static_cast<int>(dice.Below(2));
            Tokens v;
            for (int a = 4; a < 8; ++a) w.Add(v, kDuelKeys[p].keys[a]);
            w.Line(t, v);
        } else {
            Tokens s;
            w.AddStray(s);
            w.Line(t, s);
        }
        t += DuelGap(dice);
    }
    if (quitAt >= 0 && !quitted) {
        Tokens q;
        w.Add(q, kCtrlQ);
        w.Line(end, q);
    }
}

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
    if (r < 80) return 100000 + dice.Below(250000);
    return 350000 + dice.Below(350000);  // a long fight, so a ship may go down
}

std::string MakeScript(uint64_t seed, int rounds) {
    Dice dice(seed);
    Writer w(dice);
    if (rounds == 0) rounds = dice.Between(1, 4);
    // How the last round ends: out of keys in the hangar, in the duel, after
    // it, or with Ctrl-Q in the duel or at its end.
    enum { EndInHangar, EndInDuel, EndAfterDuel, EndQuitMidDuel, EndQuitAfterDuel };
    const uint64_t r = dice.Below(100);
    const int ending = r < 12   ? EndInHangar
                       : r < 35 ? EndInDuel
                       : r < 50 ? EndAfterDuel
                       : r < 75 ? EndQuitMidDuel
                                : EndQuitAfterDuel;

    for (int round = 1; round <= rounds; ++round) {
        const bool last = round == rounds;
        w.Comment("round " + std::to_string(round) + ": choose a ship");
        Tokens hangar;
        Selection(dice, w, hangar);
        const size_t shopFrom = hangar.size();
        Shop(dice, w, hangar).Walk();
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

        w.Comment("duel");
        static constexpr Style kStyles[] = {Style::Mixed, Style::Mixed, Style::Firefight, Style::Firefight,
                                            Style::Cruise};
        const Style style = dice.Pick(kStyles);
        const int quitAt = !last                         ? -1
                           : ending == EndQuitMidDuel    ? dice.Between(0, 99)
                           : ending == EndQuitAfterDuel ? 100
                                                         : -1;
        Duel(dice, w, DuelLength(dice), style, quitAt);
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
            std::printf("%s\nWrites a random key script for spaceduel-replay, the same for the same seed.\n"
                        "Without ROUNDS the seed picks 1 to 4 rounds.\n",
                        kUsage);
            return 0;
        }
    }
    if (argc < 2 || argc > 3) return Refuse(std::string(argc < 2 ? "no SEED given; " : "too many arguments; ") + kUsage);
    uint64_t seed = 0;
    if (!ParseWhole(argv[1], UINT64_MAX, seed))
        return Refuse("SEED '" + std::string(argv[1]) + "' is not a whole number 0..18446744073709551615");
    uint64_t rounds = 0;
    if (argc == 3 && (!ParseWhole(argv[2], 20, rounds) || rounds == 0))
        return Refuse("ROUNDS '" + std::string(argv[2]) + "' is not a whole number 1..20");

    const std::string text = MakeScript(seed, static_cast<int>(rounds));
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
        return Refuse("cannot write the script to standard output");
    return 0;
}
