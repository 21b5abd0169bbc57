// spaceduel-replay: plays the game headless from a key script and writes what
// the run ended with.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/key_script.h"
#include "tools/run_outputs.h"
#include "tools/scripted_run.h"

using namespace spaceduel;

namespace {

constexpr const char* kUsage =
    "usage: spaceduel-replay KEYS [--until-poll N] [--state FILE] [--screen FILE] [--sound FILE]";

struct Options {
    std::string keys;
    std::optional<int64_t> untilPoll;
    std::optional<std::string> state, screen, sound;
};

int Refuse(const std::string& message) {
    std::cerr << "spaceduel-replay: " << message << "\n";
    return 2;
}

std::optional<std::string> ParseOptions(int argc, char** argv, Options& opt) {
    bool haveKeys = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> std::optional<std::string> {
            if (i + 1 >= argc) return std::nullopt;
            return std::string(argv[++i]);
        };
        if (arg == "--until-poll") {
            if (opt.untilPoll) return "--until-poll given twice; " + std::string(kUsage);
            auto v = value();
            if (!v || v->empty() || v->find_first_not_of("0123456789") != std::string::npos)
                return "--until-poll needs a whole number >= 0";
            opt.untilPoll = PollCount(*v);
        } else if (arg == "--state" || arg == "--screen" || arg == "--sound") {
            auto& slot = arg == "--state" ? opt.state : arg == "--screen" ? opt.screen : opt.sound;
            if (slot) return arg + " given twice; " + std::string(kUsage);
            auto v = value();
            if (!v || v->empty()) return arg + " needs a file name";
            slot = *v;
        } else if (arg.size() > 1 && arg[0] == '-' && arg[1] == '-') {
            return "unknown option '" + arg + "'; " + std::string(kUsage);
        } else {
            if (haveKeys) return "more than one key script given; " + std::string(kUsage);
            opt.keys = arg;
            haveKeys = true;
        }
    }
    if (!haveKeys) return "no key script given; " + std::string(kUsage);
    return std::nullopt;
}

bool WriteText(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out.flush());
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    if (auto fault = ParseOptions(argc, argv, opt)) return Refuse(*fault);

    std::variant<std::vector<ScriptedKey>, KeyScriptError> parsed;
    if (opt.keys == "-") {
        parsed = ParseKeyScript(std::cin);
    } else {
        std::ifstream in(opt.keys);
        if (!in || std::filesystem::is_directory(opt.keys)) return Refuse("cannot read key script '" + opt.keys + "'");
        parsed = ParseKeyScript(in);
    }
    if (auto* err = std::get_if<KeyScriptError>(&parsed))
        return Refuse("key script line " + std::to_string(err->line) + ": " + err->message);

    HeadlessPlatform pf(std::move(std::get<std::vector<ScriptedKey>>(parsed)), opt.untilPoll);
    PlayScriptedRun(pf);

    bool ok = true;
    if (opt.state && !WriteText(*opt.state, StateJson(pf))) {
        std::cerr << "spaceduel-replay: cannot write state file '" << *opt.state << "'\n";
        ok = false;
    }
    if (opt.screen && !WriteScreenPng(pf, *opt.screen)) {
        std::cerr << "spaceduel-replay: cannot write screen file '" << *opt.screen << "'\n";
        ok = false;
    }
    if (opt.sound && !WriteText(*opt.sound, ToneLogText(pf))) {
        std::cerr << "spaceduel-replay: cannot write sound file '" << *opt.sound << "'\n";
        ok = false;
    }
    return ok ? 0 : 1;
}
