/*
 * Runs ways of ending a program in child processes and checks the exit status and the exact text
 * on standard error. Steps registered through AtProgramEnd objects write their names there, so the
 * text shows which steps ran and in what order. The objects must still be alive when the end
 * comes, since destroying one withdraws its step.
 */
#include "platform/program_end.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <optional>

namespace spaceduel {
namespace {

// Each case ends a program of its own: the end runs once in a process.
void Say(const char* text) { (void)!::write(STDERR_FILENO, text, __builtin_strlen(text)); }

// Running the steps by slot would print "first third. second " here, as third may reuse the place
// between the other two.
TEST(ProgramEndDeathTest, StepsRunInTheOrderRegisteredAndADroppedOneNot) {
    EXPECT_EXIT(
        {
            const AtProgramEnd first([] { Say("first "); });
            std::optional<AtProgramEnd> dropped;
            dropped.emplace([] { Say("dropped "); });
            const AtProgramEnd second([] { Say("second "); });
            dropped.reset();
            // The dropped step's slot is taken again, but its step still comes last.
            const AtProgramEnd third([] { Say("third."); });
            EndProgram(3);
        },
        ::testing::ExitedWithCode(3), "^first second third\\.$");
}

TEST(ProgramEndDeathTest, TheStepsRunOnceHoweverManyEndsCome) {
    EXPECT_EXIT(
        {
            const AtProgramEnd once([] { Say("once "); });
            RunProgramEnd();
            RunProgramEnd();
            EndProgram(4);
        },
        ::testing::ExitedWithCode(4), "^once $");
}

// Status 5, not 6, shows that the inner call ends the process without returning to the outer one,
// so later never runs.
TEST(ProgramEndDeathTest, AnEndInsideAStepLeavesAtOnce) {
    EXPECT_EXIT(
        {
            const AtProgramEnd faulty([] {
                Say("faulty ");
                EndProgram(5);
            });
            const AtProgramEnd later([] { Say("later"); });
            EndProgram(6);
        },
        ::testing::ExitedWithCode(5), "^faulty $");
}

TEST(ProgramEndDeathTest, StopSignalsEndWithStatusZeroThroughTheSteps) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
        // Status 7 or " not ended" would mean that raise returned. Installing the handlers twice
        // must still run the step once.
        EXPECT_EXIT(
            {
                EndProgramOnSignals();
                EndProgramOnSignals();
                const AtProgramEnd step([] { Say("kept"); });
                std::raise(sig);
                Say(" not ended");
                std::_Exit(7);
            },
            ::testing::ExitedWithCode(0), "^kept$")
            << "signal " << sig;
    }
}

TEST(ProgramEndDeathTest, ASignalIgnoredAtTheStartStaysIgnored) {
    // _Exit runs no steps, so "ended" could come only from the signal.
    EXPECT_EXIT(
        {
            std::signal(SIGHUP, SIG_IGN);  // as nohup starts the game
            EndProgramOnSignals();
            const AtProgramEnd step([] { Say("ended"); });
            std::raise(SIGHUP);
            Say("played on");
            std::_Exit(7);
        },
        ::testing::ExitedWithCode(7), "^played on$");
}

TEST(ProgramEndDeathTest, ASignalDuringANormalEndLetsItFinish) {
    EXPECT_EXIT(
        {
            EndProgramOnSignals();
            const AtProgramEnd signalled([] {
                // The end is already under way, so this raise must return; otherwise "finished "
                // and the next step would be lost and the status would not be 8.
                std::raise(SIGTERM);
                Say("finished ");
            });
            const AtProgramEnd next([] { Say("next"); });
            RunProgramEnd();
            std::_Exit(8);
        },
        ::testing::ExitedWithCode(8), "^finished next$");
}

}  // namespace
}  // namespace spaceduel
