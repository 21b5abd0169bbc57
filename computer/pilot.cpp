#include "computer/pilot.h"

#include <algorithm>

#include "core/duel_pace.h"
#include "core/game_state.h"
#include "platform/screen.h"

namespace spaceduel {

Pilot::Pilot(int player, uint32_t seed) : player_(player) {
    // Mixed, so that neighbouring seeds and the two seats start far apart
    // in the generator's sequence.
    uint32_t h = seed ^ (static_cast<uint32_t>(player) * 0x9E3779B9u);
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    own_.seed = h;
}

const Ship& Pilot::Own() const { return game.Players[player_]; }
const Ship& Pilot::Opponent() const { return game.Players[3 - player_]; }

int64_t Pilot::ReactionPolls() {
    const Reflexes pace = Pace();
    if (pace.leastReactionPolls <= 0) return pace.reactionPolls;
    // Two draws make a spread thicker near the mean, from the floor to as
    // far above the mean as the floor is below it; in whole ticks.
    const int floor = static_cast<int>(pace.leastReactionPolls / kPollsPerTick);
    const int above = std::max(static_cast<int>(pace.reactionPolls / kPollsPerTick) - floor, 0);
    return int64_t{kPollsPerTick} * (floor + Draw(above + 1) + Draw(above + 1));
}

int64_t Pilot::GapPolls() {
    const Reflexes pace = Pace();
    if (pace.leastReactionPolls <= 0) return pace.pressGapPolls;
    return pace.pressGapPolls + int64_t{kPollsPerTick} * (Draw(4) == 0 ? 2 : Draw(2));
}

int Pilot::ChosenClass() {
    if (wantedClass_ >= ClassStarFighter && wantedClass_ <= ClassSpider) return wantedClass_;
    return ClassOfItsOwn();
}

void Pilot::NoteScreen() {
    const ScreenMark now{game.runStatus.phase, game.runStatus.round};
    if (now == screen_) return;
    screen_ = now;
    presses_ = 0;
    // A player who keeps a ship has nothing to choose.
    fixed_ = game.Purses[player_].keptClass != ClassNone;
    if (!fixed_ && now.phase == Phase::Selection) wantedClass_ = givenClass_;
    planned_ = false;
    list_.clear();
    bought_ = 0;
    cursor_ = 1;
}

std::optional<Action> Pilot::HangarAct() {
    NoteScreen();
    if (presses_ >= kMostPressesPerScreen) return std::nullopt;
    std::optional<Action> act;
    switch (game.runStatus.phase) {
        case Phase::Selection: act = SelectionAct(); break;
        case Phase::Shop: act = ShopAct(); break;
        default: break;
    }
    if (act) ++presses_;
    return act;
}

std::optional<Action> Pilot::GoOnAct() {
    NoteScreen();
    if (presses_ >= kMostPressesPerScreen) return std::nullopt;
    std::optional<Action> act;
    switch (game.runStatus.phase) {
        case Phase::Selection: act = Action::Confirm; break;
        case Phase::Controls:
        case Phase::BetweenRounds: act = Action::Escape; break;
        default: break;
    }
    if (act) ++presses_;
    return act;
}

std::optional<Action> Pilot::SelectionAct() {
    if (fixed_) return std::nullopt;
    const int16 money = game.Purses[player_].money;
    int want = ChosenClass();
    wantedClass_ = want;  // one choice for the whole screen
    if (game.ShipClasses[want].cost > money) {
        // The cheapest class then; with the round's money floor every class is affordable.
        for (int c = ClassStarFighter; c <= ClassSpider; ++c)
            if (game.ShipClasses[c].cost < game.ShipClasses[want].cost) want = c;
    }
    const int shown = Own().shipClass;
    if (shown == want) {
        fixed_ = game.ShipClasses[want].cost <= money;
        return Action::Confirm;
    }
    const int forward = ((want - shown) % kClassCount + kClassCount) % kClassCount;
    return forward <= kClassCount / 2 ? kNextClass : kPreviousClass;
}

std::optional<Action> Pilot::ShopAct() {
    if (!planned_) {
        list_ = ShoppingList(Own(), game.Purses[player_].money);
        planned_ = true;
    }
    if (const std::optional<int> shown = ShopCursorShown(player_)) cursor_ = *shown;
    const int target = bought_ < list_.size() ? int{list_[bought_]} : int{ItemDone};
    if (cursor_ == target) {
        if (target == ItemDone) return std::nullopt;
        ++bought_;
        return kBuyRight;
    }
    // Walking onto "Done" closes the shop if the other player waits there,
    // so the way to an item never crosses it.
    const int down = ((target - cursor_) % kShopItems + kShopItems) % kShopItems;
    const bool crossesDone = target != ItemDone && cursor_ != ItemDone;
    if (crossesDone ? target > cursor_ : down <= kShopItems / 2) {
        cursor_ = cursor_ % kShopItems + 1;
        return kShopDown;
    }
    cursor_ = cursor_ == 1 ? kShopItems : cursor_ - 1;
    return kShopUp;
}

std::optional<int> ShopCursorShown(int player) {
    // The mark is three white blocks left of the menu, one line per item.
    const int x0 = player == 1 ? 415 : 185;
    std::optional<int> found;
    for (int item = 1; item <= kShopItems; ++item) {
        const int y0 = 270 + 10 * item;
        bool marked = false;
        for (int y = y0; y < y0 + 10 && !marked; ++y)
            for (int x = x0; x < x0 + 24 && !marked; ++x) marked = Screen().PixelAt(x, y) == 15;
        if (!marked) continue;
        // Two marked lines leave the place in doubt, so neither is reported.
        if (found) return std::nullopt;
        found = item;
    }
    return found;
}

}  // namespace spaceduel
