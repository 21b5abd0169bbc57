/*
 * Answers the game's key reads with the presses of the seated pilots and hands the rest to the
 * platform behind. In a duel KeyWaitingAt drives the timing: it notices a new round, lets each
 * pilot look, and turns a plan into a press due some polls later, which NextKey gives out one code
 * a call. QuietPolls has to agree with that timing, or a look or press would come late. Outside a
 * duel nothing is timed, and a pilot is asked for a press when the game wants a key. Both ways
 * share the one press slot in SeatState, refilled only once its press is read or dropped.
 */
#include "computer/computer_platform.h"

#include <algorithm>
#include <limits>

#include "core/duel_pace.h"
#include "core/game_state.h"

namespace spaceduel {

// Players count from 1 and seats from 0. The number is read before the pilot is moved away, and
// the fresh SeatState clears timing left by an earlier pilot.
void ComputerPlatform::Seat(std::unique_ptr<Pilot> pilot) {
    const int player = pilot->Player();
    seats_[player - 1] = SeatState{};
    seats_[player - 1].pilot = std::move(pilot);
}

bool ComputerPlatform::InDuel() const { return game.runStatus.phase == Phase::Battle; }

// Dropping a press still on its way keeps one queued before this duel from being read in it.
void ComputerPlatform::StartDuelIfNew(SeatState& seat, int64_t poll) {
    if (seat.duelRound == game.runStatus.round) return;
    seat.duelRound = game.runStatus.round;
    seat.pressing = false;
    seat.pilot->DuelBegins(poll - 1);
    // The first look comes a reaction time after the arena appears.
    seat.nextLook = poll - 1 + seat.pilot->ReactionPolls();
}

void ComputerPlatform::Look(SeatState& seat, int64_t poll) {
    if (seat.pressing || poll < seat.nextLook) return;
    const std::optional<Plan> plan = seat.pilot->DuelAct(poll);
    if (!plan) {
        seat.nextLook = poll + kPollsPerTick;  // nothing moves before the next tick
        return;
    }
    seat.press = DefaultKeyCodes(seat.pilot->Player(), plan->act);
    seat.act = plan->act;
    seat.pressRead = 0;
    seat.repeats = std::max(plan->times, 1) - 1;
    // A timed plan falls due exactly the pace's reactionPolls after the look, so its pilot can
    // reckon with that poll; other plans take whatever ReactionPolls answers.
    seat.pressDue = poll + (plan->timed ? seat.pilot->Pace().reactionPolls : seat.pilot->ReactionPolls());
    seat.pressing = true;
    seat.duelPress = true;
}

// A press begun is finished first, so that the codes of two presses never mix. When both seats are
// due, the first seat wins and the other stays due.
ComputerPlatform::SeatState* ComputerPlatform::DueSeat(int64_t poll) {
    for (SeatState& seat : seats_)
        if (seat.pilot && seat.pressing && seat.pressRead > 0) return &seat;
    for (SeatState& seat : seats_)
        if (seat.pilot && seat.pressing && seat.pressDue <= poll) return &seat;
    return nullptr;
}

uint8_t ComputerPlatform::TakeCode(SeatState& seat) {
    const uint8_t code = seat.press.code[seat.pressRead++];
    if (seat.pressRead == seat.press.count) {
        // The pilot hears of the press only when its last code is read, and once for each repeat.
        seat.pilot->Pressed(seat.act, Polls());
        const int64_t gap = seat.pilot->GapPolls();
        if (seat.repeats > 0) {
            --seat.repeats;
            seat.pressRead = 0;
            // Counted from the due poll rather than from the reading, so a late read does not push
            // the later repeats back.
            seat.pressDue += gap;
        } else {
            // With pressDue 100, a gap of 50 and reactionPolls 30, the next look is at 120, and a
            // timed press from it lands at 150. With reactionPolls 70 the sum gives 80, already
            // past, so the look waits for the next poll.
            seat.pressing = false;
            // The next press keeps the gap from this one.
            seat.nextLook = std::max(seat.pressDue + gap - seat.pilot->Pace().reactionPolls, Polls() + 1);
        }
    }
    return code;
}

void ComputerPlatform::TellOpponents(uint8_t code) {
    if (code == 0) return;  // an extended key's prefix: its scan code follows
    for (SeatState& seat : seats_) {
        if (!seat.pilot) continue;
        // Player 1 gives 2 and player 2 gives 1. Keys from behind pass through here as well, so a
        // pilot hears a person's shots just as it hears another pilot's.
        const int foe = 3 - seat.pilot->Player();
        if (code == ActionCode(foe, Action::RightWeapon)) seat.pilot->OpponentFires(MountRight, Polls());
        if (code == ActionCode(foe, Action::LeftWeapon)) seat.pilot->OpponentFires(MountLeft, Polls());
        if (code == ActionCode(foe, Action::Special1)) seat.pilot->OpponentSpecial(1, Polls());
        if (code == ActionCode(foe, Action::Special2)) seat.pilot->OpponentSpecial(2, Polls());
    }
}

bool ComputerPlatform::KeyWaitingAt(int64_t poll) {
    // The platform behind answers first: its stops stand.
    const bool behindWaiting = BehindKeyWaitingAt(poll);
    if (!InDuel()) return behindWaiting;
    for (SeatState& seat : seats_) {
        if (!seat.pilot) continue;
        StartDuelIfNew(seat, poll);
        Look(seat, poll);
    }
    return DueSeat(poll) != nullptr || behindWaiting;
}

int64_t ComputerPlatform::QuietPolls(int64_t most) {
    if (InDuel()) {
        const int64_t next = Polls() + 1;
        for (const SeatState& seat : seats_) {
            if (!seat.pilot) continue;
            if (seat.duelRound != game.runStatus.round) return 0;  // its first look is still to be set
            // A look or press due at 105 with 101 as the next poll leaves 4 quiet polls, 101 to
            // 104. A press partway read leaves none.
            const int64_t due = seat.pressing ? (seat.pressRead > 0 ? next : seat.pressDue) : seat.nextLook;
            most = std::min(most, due - next);
        }
        if (most <= 0) return 0;
    }
    // The platform behind may answer more than it was asked for.
    return std::min(BehindQuietPolls(most), most);
}

bool ComputerPlatform::QueueHangarPress() {
    for (SeatState& seat : seats_) {
        if (!seat.pilot) continue;
        if (const std::optional<Action> act = seat.pilot->HangarAct()) {
            seat.press = DefaultKeyCodes(seat.pilot->Player(), *act);
            seat.pressRead = 0;
            seat.pressing = true;
            seat.duelPress = false;
            return true;
        }
    }
    // The go-on press needs a pilot in both seats, since a person in either one moves the screens
    // on.
    if (!AllSeatsTaken()) return false;
    SeatState& lead = seats_[0];
    if (const std::optional<Action> act = lead.pilot->GoOnAct()) {
        lead.press = DefaultKeyCodes(lead.pilot->Player(), *act);
        lead.pressRead = 0;
        lead.pressing = true;
        lead.duelPress = false;
        return true;
    }
    return false;
}

std::optional<uint8_t> ComputerPlatform::HangarCode() {
    for (SeatState& seat : seats_) {
        if (!seat.pilot || !seat.pressing) continue;
        // One code a call: a press of two codes stays on its way, and the next NextKey finishes it
        // before anything new is queued.
        const uint8_t code = seat.press.code[seat.pressRead++];
        if (seat.pressRead == seat.press.count) seat.pressing = false;
        return code;
    }
    return std::nullopt;
}

uint8_t ComputerPlatform::NextKey() {
    if (InDuel()) {
        SeatState* seat = DueSeat(Polls());
        const uint8_t code = seat ? TakeCode(*seat) : BehindNextKey();
        TellOpponents(code);
        return code;
    }
    for (SeatState& seat : seats_)
        if (seat.pressing && seat.duelPress) seat.pressing = false;
    if (const std::optional<uint8_t> code = HangarCode()) return *code;
    if (QueueHangarPress()) {
        // Only a newly queued press waits; the later codes of the same press follow without a
        // pause.
        if (hangarPauseMs_ > 0) behind().WaitMs(hangarPauseMs_);
        if (const std::optional<uint8_t> code = HangarCode()) return *code;
    }
    return BehindNextKey();
}

}  // namespace spaceduel
