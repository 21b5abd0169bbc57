// spaceduel-replay: plays the game headless from a key script and writes what
// the run ended with.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "computer/computer_options.h"
#include "core/printable_text.h"
#include "platform/key_script.h"
#include "tools/run_outputs.h"
#include "tools/scripted_run.h"

#ifndef SPACEDUEL_VERSION
#error "SPACEDUEL_VERSION is the project's version, given by the build"
#endif

using namespace spaceduel;

namespace {

// Turns a command line into a headless run of the game and its output files. main first makes sure
// descriptors 0 to 2 are taken, then ParseCommandLine yields a CommandLine whose action tells main
// to print a text, refuse with status 2 or call Replay. Replay opens and probes the key script
// before it creates outputs, plays the run, checks the rest of the script and then writes the
// results. RunOutputs holds the files under temporary names until Commit, so an earlier return
// leaves none of the requested files changed.
constexpr const char* kHint = "run 'spaceduel-replay --help' for the options";

// The help text ends with this. Its exit statuses are a promise kept by the status arguments of
// Say and the returns in Replay and main, so change them together.
constexpr const char* kFooter = R"(The key script has one entry a line, POLL KEY [KEY ...]: every code of the
line becomes available to the game once the run's poll count has reached POLL,
a whole number >= 0 that never decreases from one line to the next. A KEY is a
code 0..255, a name (Up Down Left Right Home End PgUp PgDn Enter Esc Space
Ctrl-Q, as written here) or one printable character other than a digit. Blank
lines and lines starting with # are ignored. The game records every run it
plays in this form, so a recording plays here as it stands.

The run stops when the script has no key left for the game (with --until-poll,
once N polls have been answered instead), or when a player quits.

With --computer the computer plays the seats named, pressing its keys among
the script's: on the hangar screens and after a duel its key comes before the
script's next one, and where the script has none left the run goes on with
the computer's until it has none either; in the duel both enter at their polls,
the computer's first at the same poll. With the computer in both seats it also
starts the duel and goes on after the settlement. The same script and options
give the same run.

Exit status:
  0  the run stopped and every output asked for was written
  1  an output cannot be written, or memory ran out; no output is left behind
  2  a bad command line or a bad key script; nothing is written)";

struct Options {
    std::string keys;
    std::optional<int64_t> untilPoll;
    std::optional<std::string> state, screen, sound;
    // Its seats, level and seed keep their defaults unless the matching option was given.
    ComputerOptions computer;
};

// Action starts as Run, so a CommandLine filled only with options is a run. Print and Refuse carry
// their text and leave the options empty.
struct CommandLine {
    enum class Action { Run, Print, Refuse } action = Action::Run;
    Options options;
    std::string text;  // what to print, or why the command line is refused
};

// Hands the status back so a caller can report and leave in one statement.
int Say(const std::string& line, int status) {
    std::cerr << "spaceduel-replay: " << line << "\n";
    return status;
}

CommandLine Refusal(const std::string& why) { return {CommandLine::Action::Refuse, {}, why + "; " + kHint}; }

// substr stops at the end of a shorter text, so "--st" against "--state" compares unequal and
// nothing is read past the end.
bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// CLI11 refuses an option given no value and a flag given one in words of its
// own; these say it in the player's terms. Empty when neither is found.
std::string ValueMismatch(int argc, const char* const* argv) {
    static constexpr std::string_view kFlags[] = {"--help", "--version"};
    // These names repeat the options added in ParseCommandLine. One added there but not here would
    // get CLI11's own wording when its value is missing.
    static constexpr std::string_view kValued[][2] = {{"--until-poll", "a whole number >= 0"},
                                                      {"--state", "a file name"},
                                                      {"--screen", "a file name"},
                                                      {"--sound", "a file name"},
                                                      {"--computer", "1, 2 or both"},
                                                      {"--level", "easy, normal or hard"},
                                                      {"--computer-seed", "a whole number >= 0"}};
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        // Words after a bare "--" are positional, so they are not looked at as options.
        if (arg == "--") break;
        for (std::string_view flag : kFlags) {
            // The size test guards the index. "--help=x" is refused because character 6 is '=',
            // while "--helpful" passes on and is refused later as an unknown option.
            if (StartsWith(arg, flag) && arg.size() > flag.size() && arg[flag.size()] == '=')
                return std::string(flag) + " takes no value, not " + PrintableQuote(arg.substr(flag.size() + 1));
        }
        for (const auto& [option, wanted] : kValued) {
            // Only an option at the very end surely lacks a value here. In "--state --screen x"
            // the next word is taken as the value, and the file name check after parsing refuses
            // it.
            const bool last = arg == option && i + 1 == argc;
            // "--level=" is 8 characters, one more than the option's 7, and ends in '=', so its
            // value is empty.
            const bool empty = arg.size() == option.size() + 1 && StartsWith(arg, option) && arg.back() == '=';
            if (last || empty) return std::string(option) + " needs " + std::string(wanted);
        }
    }
    return "";
}

// The first word CLI11 left unread, as a refusal; empty when none was.
std::string FirstExtra(const CLI::App& app) {
    for (const std::string& word : app.remaining()) {
        if (word == "--") continue;
        return (StartsWith(word, "-") ? "unknown option " : "unexpected argument ") + PrintableQuote(word);
    }
    return "";
}

// Checks run from the general to the particular: missing values, CLI11's parse, unknown words,
// each value by itself, then clashes between files. The first fault found is the one reported.
CommandLine ParseCommandLine(int argc, const char* const* argv) {
    CLI::App app{"Plays spaceduel headless from a key script and writes what the run ended with.", "spaceduel-replay"};
    // Unknown words are kept rather than thrown at, so the refusal can name
    // them quoted safely; every option is kept as often as it is given, so a
    // second one is refused in words of the tool's own.
    app.allow_extras();
    app.footer(kFooter);
    app.set_help_flag("-h,--help", "Print this help and exit");
    app.set_version_flag("--version", "spaceduel-replay " SPACEDUEL_VERSION, "Print the version and exit");
    // An empty vector means the option was not given, and more than one element means it was
    // repeated.
    std::vector<std::string> keys, untilPoll, state, screen, sound, computer, level, computerSeed;
    app.add_option("KEYS", keys, "The key script: a file, or - for standard input")
        ->type_name("")
        ->required()
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    // The order matters: entries 1 to 3 are the file options, and the loops below reach them as
    // valued[i + 1] beside files[i].
    const struct {
        const char* name;
        std::vector<std::string>* values;
        const char* type;
        const char* what;
    } valued[] = {
        {"--until-poll", &untilPoll, "N", "Stop once N polls have been answered"},
        {"--state", &state, "FILE", "Write the final game state as JSON"},
        {"--screen", &screen, "FILE", "Write the final screen as a 640 x 480 RGB PNG"},
        {"--sound", &sound, "FILE", "Write the tone log: a line per tone, its millisecond, a tab, its Hz (0: off)"},
    };
    const struct {
        const char* name;
        std::vector<std::string>* values;
        const char* type;
        const char* what;
    } computerValued[] = {
        {"--computer", &computer, "1|2|both", "The computer plays player 1, player 2 or both"},
        {"--level", &level, "easy|normal|hard", "How well the computer plays (normal unless given)"},
        {"--computer-seed", &computerSeed, "N", "The seed of the computer's own choices (0 unless given)"},
    };
    // One value for each occurrence, with extra arguments off, keeps "--state a b" from taking b
    // as a second state file; b is left for KEYS.
    auto addValued = [&app](const auto& v) {
        app.add_option(v.name, *v.values, v.what)
            ->type_name(v.type)
            ->expected(1)
            ->allow_extra_args(false)
            ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
    };
    for (const auto& v : valued) addValued(v);
    for (const auto& v : computerValued) addValued(v);

    // This scan covers the whole line before the parse, so "--help --state" is refused for the
    // missing file name rather than printing the help.
    if (const std::string mismatch = ValueMismatch(argc, argv); !mismatch.empty()) return Refusal(mismatch);
    // CLI11 reports help and version requests as exceptions too. They and RequiredError derive
    // from ParseError, so the general handler has to come last.
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp&) {
        return {CommandLine::Action::Print, {}, app.help()};
    } catch (const CLI::CallForVersion& version) {
        return {CommandLine::Action::Print, {}, std::string(version.what()) + "\n"};
    } catch (const CLI::RequiredError&) {
        // Only the key script is required; an unknown word is the likelier slip.
        if (const std::string extra = FirstExtra(app); !extra.empty()) return Refusal(extra);
        return Refusal("no key script given");
    } catch (const CLI::ParseError& error) {
        return Refusal("bad command line: " + PrintableQuote(error.what()));
    }
    // Reached when the parse succeeded, so a key script was given but other words were left over.
    if (const std::string extra = FirstExtra(app); !extra.empty()) return Refusal(extra);
    CommandLine line;
    if (!untilPoll.empty()) {
        const std::string& n = untilPoll[0];
        // Digits only, so a sign, a space or a decimal point is refused before PollCount sees the
        // text.
        if (n.empty() || n.find_first_not_of("0123456789") != std::string::npos)
            return Refusal("--until-poll needs a whole number >= 0, not " + PrintableQuote(n));
        line.options.untilPoll = PollCount(n);
    }
    // A file option's value is never the next option: "--state --screen" is
    // a forgotten file name, not a file called "--screen".
    std::optional<std::string>* files[] = {&line.options.state, &line.options.screen, &line.options.sound};
    for (int i = 0; i < 3; ++i) {
        const auto& v = valued[i + 1];
        // Every repeat is checked, not just the first, and a lone "-" is refused as well: outputs
        // have no shorthand for standard output.
        for (const std::string& file : *v.values) {
            if (file.empty()) return Refusal(std::string(v.name) + " needs a file name");
            if (StartsWith(file, "-")) {
                return Refusal(std::string(v.name) + " needs a file name, not " + PrintableQuote(file) +
                               " (for a file whose name starts with '-', write ./ before it)");
            }
        }
        // Taking the first value loses nothing, since a repeated option is refused just below.
        if (!v.values->empty()) *files[i] = v.values->front();
    }
    for (const auto& v : valued) {
        if (v.values->size() > 1) return Refusal(std::string(v.name) + " given twice");
    }
    for (const auto& v : computerValued) {
        if (v.values->size() > 1) return Refusal(std::string(v.name) + " given twice");
    }
    if (!computer.empty()) {
        const std::optional<Seats> seats = SeatsNamed(computer[0]);
        if (!seats) return Refusal("--computer needs 1, 2 or both, not " + PrintableQuote(computer[0]));
        line.options.computer.seats = *seats;
    } else if (!level.empty() || !computerSeed.empty()) {
        // With both --level and --computer-seed given, the message names --level.
        return Refusal(std::string(level.empty() ? "--computer-seed" : "--level") + " needs --computer");
    }
    if (!level.empty()) {
        const std::optional<Level> named = LevelNamed(level[0]);
        if (!named) return Refusal("--level needs easy, normal or hard, not " + PrintableQuote(level[0]));
        line.options.computer.level = *named;
    }
    if (!computerSeed.empty()) {
        const std::string& n = computerSeed[0];
        // The length test comes first, so stoull gets at most 10 digits and cannot overflow.
        // 4294967295 is accepted and 4294967296 refused; an 11-digit "00000000001" is refused for
        // its length.
        if (n.empty() || n.size() > 10 || n.find_first_not_of("0123456789") != std::string::npos ||
            std::stoull(n) > 0xFFFFFFFFull)
            return Refusal("--computer-seed needs a whole number from 0 to 4294967295, not " + PrintableQuote(n));
        line.options.computer.seed = static_cast<uint32_t>(std::stoull(n));
    }
    if (keys.size() > 1)
        return Refusal("more than one key script given: " + PrintableQuote(keys[0]) + " and " +
                       PrintableQuote(keys[1]));
    line.options.keys = keys.at(0);

    // An output may not overwrite another output of the run or the script it plays.
    for (int i = 0; i < 3; ++i) {
        if (!*files[i]) continue;
        const std::string& file = **files[i];
        // "-" stands for standard input and is no path to compare. For existing files NameSameFile
        // compares device and inode, so a link to the script is caught too.
        if (line.options.keys != "-" && NameSameFile(file, line.options.keys))
            return Refusal(std::string(valued[i + 1].name) + " names the key script " + PrintableQuote(file));
        // Comparing only with earlier files meets each pair once: the sound file (i = 2) is
        // checked against the state and screen files.
        for (int j = 0; j < i; ++j) {
            if (*files[j] && NameSameFile(file, **files[j])) {
                return Refusal(std::string(valued[j + 1].name) + " and " + valued[i + 1].name + " name the same file " +
                               PrintableQuote(file));
            }
        }
    }
    return line;
}

// Standard input, output and error keep their numbers taken, so no file the
// run opens is mistaken for them; a closed standard input stays known as
// closed, for it is no empty script.
bool KeepStandardStreams() {
    // Asked before the loop, which would fill a closed descriptor 0 and hide that it had been
    // closed.
    const bool inputOpen = ::fcntl(STDIN_FILENO, F_GETFD) != -1;
    for (int fd = 0; fd <= 2; ++fd) {
        // open returns the lowest free number. Going upwards, all lower ones are already taken, so
        // with 0 open and 1 closed it returns 1.
        if (::fcntl(fd, F_GETFD) == -1) ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    }
    return inputOpen;
}

// The key script's first fault, as the one line of a refusal.
int RefuseScript(const Options& opt, const KeyScriptReader& script, const ScriptInput& input) {
    const KeyScriptError& fault = *script.Fault();
    if (fault.unreadable) {
        const std::string where = fault.line > 0 ? " past line " + std::to_string(fault.line) : "";
        return Say("cannot read key script " + PrintableQuote(opt.keys) + where + ": " + input.ReadError(), 2);
    }
    return Say("key script line " + std::to_string(fault.line) + ": " + fault.message, 2);
}

bool IsRegularFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int Replay(const Options& opt, bool inputOpen) {
    std::string why = "standard input is closed";
    std::unique_ptr<ScriptInput> input;
    if (opt.keys != "-" || inputOpen) input = ScriptInput::Open(opt.keys, why);
    if (!input) return Say("cannot read key script " + PrintableQuote(opt.keys) + ": " + why, 2);
    // A file is read through once before it is played, so a bad line is
    // told at once, not after a run of however long its polls say; what
    // streams in is checked as it is played.
    if (opt.keys != "-" && IsRegularFile(opt.keys)) {
        std::istream whole(input.get());
        KeyScriptReader check(whole);
        check.SkipRest();
        if (check.Fault()) return RefuseScript(opt, check, *input);
        input = ScriptInput::Open(opt.keys, why);
        if (!input) return Say("cannot read key script " + PrintableQuote(opt.keys) + ": " + why, 2);
    }
    std::istream in(input.get());
    KeyScriptReader script(in);
    auto refuseScript = [&] { return RefuseScript(opt, script, *input); };
    // A script that cannot be read at all is found before anything is made.
    script.Peek();
    if (script.Fault()) return refuseScript();

    RunOutputs outputs;
    std::FILE* stateFile = nullptr;
    std::FILE* screenFile = nullptr;
    std::FILE* soundFile = nullptr;
    const bool made = (!opt.state || (stateFile = outputs.Add("state file", *opt.state))) &&
                      (!opt.screen || (screenFile = outputs.Add("screen file", *opt.screen))) &&
                      (!opt.sound || (soundFile = outputs.Add("sound file", *opt.sound)));
    if (!made) {
        // A bad script is refused as such, whatever the outputs.
        script.SkipRest();
        return script.Fault() ? refuseScript() : Say(outputs.Failure(), 1);
    }

    HeadlessPlatform pf(script, opt.untilPoll);
    std::optional<ToneLogWriter> tones;
    DroppedTones dropped;
    pf.SendTonesTo(soundFile != nullptr ? static_cast<ToneSink*>(&tones.emplace(soundFile)) : &dropped);
    PlayScriptedRun(pf, opt.computer);
    // Where the run stopped early, the rest of the script is still checked.
    script.SkipRest();
    if (script.Fault()) return refuseScript();

    if (stateFile != nullptr) {
        const std::string json = StateJson(pf);
        if (std::fwrite(json.data(), 1, json.size(), stateFile) != json.size()) outputs.WriteFailed(stateFile, errno);
    }
    if (screenFile != nullptr && !WriteScreenPng(pf, screenFile)) outputs.WriteFailed(screenFile, errno);
    if (tones && tones->Failure() != 0) outputs.WriteFailed(soundFile, tones->Failure());
    if (!outputs.Commit()) return Say(outputs.Failure(), 1);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before anything opens a file, or that file could receive number 0, 1 or 2.
    const bool inputOpen = KeepStandardStreams();
    // Unwinding destroys what Replay held before a handler runs. The out-of-memory message is a
    // fixed text written with fputs, so it needs no string of its own.
    try {
        const CommandLine line = ParseCommandLine(argc, argv);
        switch (line.action) {
            // The flush makes a failed write show in the stream's state, so help sent to a full
            // disk ends with status 1.
            case CommandLine::Action::Print: std::cout << line.text << std::flush; return std::cout ? 0 : 1;
            case CommandLine::Action::Refuse: return Say(line.text, 2);
            case CommandLine::Action::Run: break;
        }
        return Replay(line.options, inputOpen);
    } catch (const std::bad_alloc&) {
        // Everything the run held is freed by now, its temporary files gone.
        std::fputs("spaceduel-replay: out of memory; no output written\n", stderr);
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "spaceduel-replay: stopped: %s; no output written\n", PrintableQuote(e.what()).c_str());
        return 1;
    }
}
