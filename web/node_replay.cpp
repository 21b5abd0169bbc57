// spaceduel-replay.js: the replay tool's run, built for node by the browser
// build, so a key script played by the page's own compiler and maths ends
// where the native replay tool ends it. It writes the state JSON, the tone
// log and the screen as raw 640 x 480 RGB bytes; the suite compares them
// with the native tool's outputs. UNTIL_POLL is --until-poll's N.
//   node spaceduel-replay.js KEYS STATE SCREEN SOUND [UNTIL_POLL]

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "core/printable_text.h"
#include "platform/key_script.h"
#include "tools/run_outputs.h"
#include "tools/scripted_run.h"

using namespace spaceduel;

namespace {

int Fail(const std::string& line) {
    std::fprintf(stderr, "spaceduel-replay.js: %s\n", line.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) return Fail("usage: spaceduel-replay.js KEYS STATE SCREEN SOUND [UNTIL_POLL]");
    std::optional<int64_t> untilPoll;
    if (argc == 6) {
        const std::string digits = argv[5];
        if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
            return Fail("UNTIL_POLL " + PrintableQuote(digits) + " is not a whole number");
        untilPoll = PollCount(digits);
    }
    std::string error;
    std::unique_ptr<ScriptInput> input = ScriptInput::Open(argv[1], error);
    if (!input) return Fail("cannot read " + PrintableQuote(argv[1]) + ": " + error);
    std::istream in(input.get());
    KeyScriptReader script(in);
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> sound(std::fopen(argv[4], "w"), std::fclose);
    if (!sound) return Fail("cannot write " + PrintableQuote(argv[4]));
    ToneLogWriter tones(sound.get());
    HeadlessPlatform pf(script, untilPoll);
    pf.SendTonesTo(&tones);
    PlayScriptedRun(pf);
    if (script.Fault()) {
        return Fail("key script line " + std::to_string(script.Fault()->line) + ": " + script.Fault()->message);
    }
    std::ofstream state(argv[2], std::ios::binary);
    state << StateJson(pf);
    const std::vector<uint8_t> rgb = pf.ShownRgb();
    std::ofstream screen(argv[3], std::ios::binary);
    screen.write(reinterpret_cast<const char*>(rgb.data()), static_cast<std::streamsize>(rgb.size()));
    if (!state || !screen || tones.Failure() != 0) return Fail("an output could not be written");
    return 0;
}
