#pragma once
// The computer in the key stream: a platform in front of the real one (the
// window, or the headless platform of a replay) that seats a pilot in one
// or both seats and puts their presses among the keys the game reads.
//
// - On a blocking screen a pilot's press comes before any key from behind;
//   only where no pilot has one is the platform behind asked (and a replay
//   with no key left then stops). With no person in either seat, one pilot
//   also presses the key that moves a screen on.
// - In the duel a pilot looks at the arena at polls of its own pace and
//   presses after its reaction time; at the same poll its press comes before
//   a key from behind. Polls are never skipped past one at which a pilot
//   looks or presses, so an idle duel still runs in strides.
// Its presses are read through the game's KeyWaiting and WaitKey like any
// other key, so a recording of the run holds them.

#include <memory>
#include <optional>

#include "computer/pilot.h"
#include "core/default_keys.h"
#include "platform/forwarding_platform.h"

namespace spaceduel {

// How long the computer lets each of its hangar presses show where a person
// watches it play (the window, the page); a replay does not wait.
inline constexpr int kShownHangarPressMs = 150;

class ComputerPlatform : public ForwardingPlatform {
public:
    explicit ComputerPlatform(Platform& behind) : ForwardingPlatform(behind) {}

    // Puts `pilot` in its player's seat.
    void Seat(std::unique_ptr<Pilot> pilot);
    // A pause before each hangar press, so a person sees the screens go by.
    void PauseBeforeHangarPresses(int ms) { hangarPauseMs_ = ms; }

protected:
    bool KeyWaitingAt(int64_t poll) override;
    uint8_t NextKey() override;
    int64_t QuietPolls(int64_t most) override;

private:
    struct SeatState {
        std::unique_ptr<Pilot> pilot;
        int duelRound = 0;            // the round whose duel the timing below belongs to
        int64_t nextLook = 0;         // the poll at which the pilot looks next
        KeyCodes press;               // the press on its way
        Action act = Action::Thrust;  // and what it does
        int pressRead = 0;            // how many of its codes the game has read
        int repeats = 0;              // presses of the same act still to follow, a gap apart
        int64_t pressDue = 0;         // the poll its first code is due at
        bool pressing = false;        // a press is on its way
        bool duelPress = false;       // a duel's press is dropped if the duel ends before it is read
    };

    bool InDuel() const;
    void StartDuelIfNew(SeatState& seat, int64_t poll);
    void Look(SeatState& seat, int64_t poll);
    // The seat whose press is due at poll `poll`; partway presses first.
    SeatState* DueSeat(int64_t poll);
    uint8_t TakeCode(SeatState& seat);
    // Tells the pilots of a weapon or special key of their opponent's as the game reads it.
    void TellOpponents(uint8_t code);
    // The next code of the hangar press on its way, if any.
    std::optional<uint8_t> HangarCode();
    // The first pilot's hangar press, queued; false when none has one.
    bool QueueHangarPress();
    bool AllSeatsTaken() const { return seats_[0].pilot && seats_[1].pilot; }

    SeatState seats_[2];
    int hangarPauseMs_ = 0;
};

}  // namespace spaceduel
