#pragma once
// Runs the built spaceduel-replay program in a scratch folder of its own.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace spaceduel {

class ReplayTool : public ::testing::Test {
protected:
    ReplayTool() {
        dir = std::filesystem::temp_directory_path() /
              ("spaceduel-replay-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name() + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~ReplayTool() override { std::filesystem::remove_all(dir); }

    std::filesystem::path Write(const std::string& name, const std::string& text) {
        std::ofstream(dir / name) << text;
        return dir / name;
    }
    static std::string Read(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    // Runs the tool with the given arguments, after the shell words `before`
    // (a limit, a pipe into it); returns its exit status.
    int Run(const std::string& args, const std::string& before = "") {
        const std::string cmd = before + " " + std::string(SPACEDUEL_REPLAY_PATH) + " " + args + " 2>" +
                                (dir / "stderr").string() + " >" + (dir / "stdout").string();
        const int status = std::system(cmd.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Every name in `dir` but the tool's standard output and error, hidden
    // ones too, in order.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir)) {
            const std::string name = entry.path().filename().string();
            if (name != "stderr" && name != "stdout") names.push_back(name);
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string Outputs() const {
        return "--state " + (dir / "state.json").string() + " --screen " + (dir / "screen.png").string() +
               " --sound " + (dir / "sound.txt").string();
    }
    bool AnyOutputWritten() const {
        return std::filesystem::exists(dir / "state.json") || std::filesystem::exists(dir / "screen.png") ||
               std::filesystem::exists(dir / "sound.txt");
    }

    // Plays a key script, with a poll limit when `untilPoll` is 0 or more,
    // and returns the final state; the tone log and screen stay in `dir`.
    nlohmann::json Play(const std::string& script, long long untilPoll = -1) {
        const auto keys = Write("keys", script);
        std::string args = keys.string() + " " + Outputs();
        if (untilPoll >= 0) args += " --until-poll " + std::to_string(untilPoll);
        const int status = Run(args);
        EXPECT_EQ(status, 0) << Read(dir / "stderr");
        if (status != 0) return {};
        return nlohmann::json::parse(Read(dir / "state.json"));
    }

    std::filesystem::path dir;
};

}  // namespace spaceduel
