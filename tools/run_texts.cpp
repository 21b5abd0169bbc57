// The texts a scripted run leaves behind, apart from the files they go to:
// the browser's replay writes them too.
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <type_traits>
#include <utility>

#include "core/game_state.h"
#include "core/run_status.h"
#include "core/state_fields.h"
#include "tools/run_outputs.h"

namespace spaceduel {

namespace {

// The fields the field table gives the state JSON, a table as an array of
// its entries.
struct JsonFields {
    nlohmann::ordered_json& j;
    template <typename T>
    void operator()(const char* name, const T& value, FieldReach reach) {
        if (reach != FieldReach::HashAndJson) return;
        if constexpr (std::is_arithmetic_v<T>) {
            j[name] = value;
        } else {
            nlohmann::ordered_json& list = j[name] = nlohmann::ordered_json::array();
            for (const auto& entry : value.entries) {
                nlohmann::ordered_json item = nlohmann::ordered_json::object();
                VisitFields(entry, JsonFields{item});
                list.push_back(std::move(item));
            }
        }
    }
};

}  // namespace

std::string StateJson(const HeadlessPlatform& pf) {
    nlohmann::ordered_json j;
    j["phase"] = PhaseName(game.runStatus.phase);
    j["round"] = game.runStatus.round;
    j["polls"] = pf.Polls();
    VisitFields(game, JsonFields{j});
    // nlohmann writes doubles with 17 significant digits, enough to read
    // back the very same value.
    return j.dump(2) + "\n";
}

void ToneLogWriter::Tone(const ToneEvent& event) {
    // Only the first failure is kept, since error_ is no longer 0 afterwards. EIO stands in when
    // errno is 0, so a failed write cannot look like success in Failure().
    if (std::fprintf(file_, "%" PRId64 "\t%d\n", event.ms, event.hz) < 0 && error_ == 0) error_ = errno ? errno : EIO;
}

}  // namespace spaceduel
