#include "core/state_fields.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace spaceduel {
namespace {

// Where a listed field lies in its record.
struct Place {
    std::string name;
    size_t at;
    size_t size;
    size_t align;
};

template <typename Record>
struct Places {
    const Record& record;
    std::vector<Place>& out;
    template <typename T, typename... Reach>
    void operator()(const char* name, const T& value, Reach...) {
        const auto at =
            static_cast<size_t>(reinterpret_cast<const char*>(&value) - reinterpret_cast<const char*>(&record));
        out.push_back({name, at, sizeof(T), alignof(T)});
    }
};

size_t RoundUp(size_t n, size_t align) { return (n + align - 1) / align * align; }

// The listed fields, in the order of their places, must fill the record with
// nothing between them but the padding their alignment asks for: a field
// listed nowhere leaves a hole, one listed twice overlaps.
template <typename Record>
void ExpectAllListed(const Record& record, std::vector<Place> places) {
    std::sort(places.begin(), places.end(), [](const Place& a, const Place& b) { return a.at < b.at; });
    size_t end = 0;
    for (const Place& p : places) {
        EXPECT_EQ(p.at, RoundUp(end, p.align))
            << "a field before '" << p.name << "' is missing from the table, or '" << p.name << "' is listed twice";
        end = std::max(end, p.at + p.size);
    }
    EXPECT_EQ(RoundUp(end, alignof(Record)), sizeof(Record)) << "a field after the last listed one is missing";
    (void)record;
}

TEST(StateFields, EveryFieldOfAShipAndAPurseIsListed) {
    const Ship ship;
    std::vector<Place> shipPlaces;
    VisitFields(ship, Places<Ship>{ship, shipPlaces});
    ExpectAllListed(ship, shipPlaces);

    const Purse purse;
    std::vector<Place> pursePlaces;
    VisitFields(purse, Places<Purse>{purse, pursePlaces});
    ExpectAllListed(purse, pursePlaces);
}

TEST(StateFields, EveryFieldOfTheGameStateIsListedInTheRunOrOutsideIt) {
    const GameState state;
    std::vector<Place> places;
    VisitFields(state, Places<GameState>{state, places});
    VisitFieldsOutsideTheRun(state, Places<GameState>{state, places});
    ExpectAllListed(state, places);
}

// The state JSON's names are its contract: every name once in a record.
TEST(StateFields, NamesAreUniqueInEachRecord) {
    const auto names = [](const auto& record) {
        std::vector<std::string> list;
        VisitFields(record, [&list](const char* name, const auto&, FieldReach) { list.push_back(name); });
        std::sort(list.begin(), list.end());
        return std::adjacent_find(list.begin(), list.end()) == list.end();
    };
    EXPECT_TRUE(names(Ship{}));
    EXPECT_TRUE(names(Purse{}));
    EXPECT_TRUE(names(GameState{}));
}

}  // namespace
}  // namespace spaceduel
