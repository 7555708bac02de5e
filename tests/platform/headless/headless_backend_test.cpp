/*
 * Checks the headless backend, first alone and then inside a Machine, where time is a number that
 * waiting adds to. Looks for input that find nothing move this clock on until the machine ends the
 * run by throwing RunEnded; look_until_the_run_ends catches that and hands back the exit status.
 * The run tests then compare the virtual time reached with the script's waits and the two seconds
 * of quiet.
 */
#include "platform/headless/headless_backend.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/machine.h"
#include "platform/script.h"

namespace platform {
namespace {

constexpr std::int64_t two_seconds_us = 2'000'000;

std::unique_ptr<ScriptPlayer> player_of(std::string_view script) {
  std::string error;
  std::optional<std::vector<ScriptAction>> actions = parse_script(script, error);
  EXPECT_TRUE(actions.has_value()) << error;
  // A script that does not parse has already failed the test above; it then plays as an empty one,
  // where value() would throw.
  return std::make_unique<ScriptPlayer>(actions.value_or(std::vector<ScriptAction>{}));
}

Options headless_options() {
  Options options;
  options.headless = true;
  return options;
}

// Looks for input as a program waiting for it does, until the run ends; the exit status, or
// nothing when it went on past any reasonable length.
std::optional<int> look_until_the_run_ends(Machine& machine) {
  try {
    // The cap turns a run that goes on for ever into a failed expectation instead of a hanging
    // test.
    for (int look = 0; look < 100'000; ++look) machine.look_for_input();
  } catch (const RunEnded& ended) {
    return ended.exit_status;
  }
  return std::nullopt;
}

TEST(HeadlessBackend, IdlePollFindsNothingAndMovesTheClockOn) {
  std::unique_ptr<Backend> backend = make_headless_backend();
  InputState input;
  EXPECT_EQ(backend->now_us(), 0);
  EXPECT_FALSE(backend->poll(input, 1234));
  EXPECT_EQ(backend->now_us(), 1234);
  EXPECT_FALSE(backend->poll(input, 0));
  EXPECT_EQ(backend->now_us(), 1234);
  backend->sleep_until(5000);
  EXPECT_EQ(backend->now_us(), 5000);
  backend->sleep_until(10);  // the past: the clock never goes back
  EXPECT_EQ(backend->now_us(), 5000);
  EXPECT_TRUE(input.keys.empty());
}

TEST(HeadlessRun, WithNoScriptEndsAfterTwoSecondsOfWaitingForInput) {
  Machine machine(headless_options(), make_headless_backend());
  EXPECT_EQ(look_until_the_run_ends(machine), 0);
  EXPECT_GE(machine.now_us(), two_seconds_us);
  EXPECT_LT(machine.now_us(), two_seconds_us + microseconds_per_tick);
}

TEST(HeadlessRun, EndsTwoSecondsAfterTheLastAction) {
  Machine machine(headless_options(), make_headless_backend(), player_of("wait 50\nkey a"));
  EXPECT_EQ(look_until_the_run_ends(machine), 0);
  EXPECT_EQ(machine.input.keys.size(), 1u);
  std::int64_t key_time_us = 50 * microseconds_per_tick;
  EXPECT_GE(machine.now_us(), key_time_us + two_seconds_us);
  // The clock moves in steps of a look, so the end is pinned down to within three ticks and not
  // exactly.
  EXPECT_LT(machine.now_us(), key_time_us + two_seconds_us + 3 * microseconds_per_tick);
}

TEST(HeadlessRun, TrailingWaitIsSpentBeforeTheRunEnds) {
  Machine machine(headless_options(), make_headless_backend(), player_of("wait 100"));
  EXPECT_EQ(look_until_the_run_ends(machine), 0);
  EXPECT_GE(machine.now_us(), 100 * microseconds_per_tick);
  // Unlike after a key, two_seconds_us is not added to the time of the wait.
  EXPECT_LT(machine.now_us(), 103 * microseconds_per_tick);
}

TEST(HeadlessRun, PausesAndTonesCostVirtualTimeOnly) {
  Machine machine(headless_options(), make_headless_backend());
  auto started = std::chrono::steady_clock::now();
  // An hour in microseconds is beyond a signed 32-bit number, hence the 64-bit type.
  constexpr std::int64_t one_hour_us = 3'600'000'000;
  machine.sleep_until(one_hour_us);
  EXPECT_EQ(machine.now_us(), one_hour_us);
  machine.tone(440, 18);
  // The division drops the part of a tick that had begun; the tone then adds its own 18 ticks.
  EXPECT_EQ(machine.now_ticks(), one_hour_us / microseconds_per_tick + 18);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
}

}  // namespace
}  // namespace platform
