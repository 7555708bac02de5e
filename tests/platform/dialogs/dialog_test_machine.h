#pragma once
// A machine for the dialog tests: a backend whose clock moves on at every look for input and
// which hands in, one look at a time, what the test has lined up; a screen in the program's
// colours with a busy pattern under the dialogs, so that a dialog that puts back the wrong
// pixels is seen.

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/keyboard.h"
#include "platform/machine.h"
#include "platform/script.h"  // the machine takes an optional script player
#include "tests/support/current_machine.h"
#include "tests/support/screen_text.h"

namespace runtime {
// Rectangles in the failure messages as {left, top, width, height}.
inline void PrintTo(const Rect& rect, std::ostream* out) {
  *out << "{" << rect.left << ", " << rect.top << ", " << rect.width << ", " << rect.height << "}";
}
}  // namespace runtime

namespace dialog_tests {

using platform::Framebuffer;
using platform::InputState;
using platform::Machine;

// Something the user does when the dialog next looks for input.
using Step = std::function<void(InputState&)>;

class LinedUpBackend : public platform::Backend {
 public:
  std::deque<Step> steps;

  std::int64_t now_us() override { return now_us_; }

  bool poll(InputState& input, std::int64_t idle_wait_us) override {
    now_us_ += idle_wait_us;
    if (!steps.empty()) {
      Step step = std::move(steps.front());
      steps.pop_front();
      step(input);
      return true;
    }
    // A dialog that never closes would otherwise keep the test waiting for ever.
    constexpr int patience = 1000;
    if (++idle_looks_ > patience) throw std::runtime_error("the dialog waits on with no input");
    return false;
  }

  void sleep_until(std::int64_t until_us) override { now_us_ = std::max(now_us_, until_us); }
  void frame_changed(const Framebuffer&) override {}
  void start_tone(int, std::int64_t) override {}
  void pointer_changed(runtime::PointerShape, bool) override {}

 private:
  std::int64_t now_us_ = 0;
  int idle_looks_ = 0;
};

inline std::uint16_t key(std::string_view name) {
  std::optional<std::uint16_t> word = platform::key_word_of_name(name);
  if (!word) throw std::invalid_argument("no key named " + std::string(name));
  return *word;
}

// The program's menu bar.
inline std::vector<std::string> kelmar_menu_entries() {
  return {" File ",
          "<_R>ead",
          "<_W>rite",
          "<_V>iew",
          "<_P>rint",
          "si<_Z>e",
          "<_C>lear",
          "~",
          "<_Q>uit",
          "",
          " Data ",
          "<_I>nput",
          "<_M>odify",
          "<_F>ind",
          "<_S>ort",
          "",
          " Utilities ",
          "Free <_B>ytes",
          "Re<_N>ame File",
          "<_E>rase File",
          "<_K>opy File",
          "crea<_T>e folder",
          "de<_L>ete folder",
          "<_D>irectory",
          "",
          "   Help ",
          "<_A>bout",
          "D<_O>S",
          "<_H>elp",
          "~",
          "e<_X>it",
          "",
          ""};
}

// Where two pictures first differ, or "" when they are alike.
inline std::string difference(const Framebuffer& expected, const Framebuffer& actual) {
  if (expected.width() != actual.width() || expected.height() != actual.height()) {
    return "the sizes differ";
  }
  for (int y = 0; y < expected.height(); ++y) {
    for (int x = 0; x < expected.width(); ++x) {
      if (expected.at(x, y) != actual.at(x, y)) {
        return "first difference at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
      }
    }
  }
  return "";
}

class DialogTest : public ::testing::Test {
 protected:
  DialogTest() {
    auto backend = std::make_unique<LinedUpBackend>();
    backend_ = backend.get();
    machine_ = std::make_unique<Machine>(platform::Options{}, std::move(backend));
    use_mode(runtime::ScreenMode::graphics_640x480);
    using namespace runtime::colour;
    set_slot(0, yellow, blue);
    set_slot(1, white, magenta);  // unlike the bar's, so that a mix-up shows
    set_slot(4, white, black);
    set_slot(8, yellow, red);
    machine_->state().menu_entries = kelmar_menu_entries();
  }

  Machine& machine() { return *machine_; }
  Framebuffer& screen() { return machine_->screen; }

  void set_slot(int slot, int first, int second) {
    machine_->state().graphics.slots[slot] = {first, second};
  }

  // A mode with tiles of every colour below the bar.
  void use_mode(runtime::ScreenMode mode) {
    screen().set_mode(mode);
    constexpr int tile_width_px = 7;
    constexpr int tile_height_px = 5;
    for (int top = 0; top < screen().height(); top += tile_height_px) {
      for (int left = 0; left < screen().width(); left += tile_width_px) {
        const int colour = (left / tile_width_px + 3 * (top / tile_height_px)) % 16;
        screen().fill_rect(left, top, left + tile_width_px - 1, top + tile_height_px - 1, colour,
                           runtime::DrawMode::replace);
      }
    }
  }

  void press_keys(std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) machine_->input.keys.push_back(key(name));
  }

  // What the user does at the coming looks for input, in order.
  void then(Step step) { backend_->steps.push_back(std::move(step)); }
  void then_keys(std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) {
      std::uint16_t word = key(name);
      then([word](InputState& input) { input.keys.push_back(word); });
    }
  }
  void then_click(int x, int y, int buttons = 1) {
    then([=](InputState& input) {
      input.press(x, y, buttons);
      input.release(buttons);
    });
  }
  // Keeps the screen as the waiting dialog shows it.
  void then_look(Framebuffer& seen) {
    then([this, &seen](InputState&) { seen = screen(); });
  }
  // Clicks on the text where the waiting dialog shows it; fails when it is not shown.
  void then_click_on(std::string_view text, int height_px = 16) {
    std::string wanted(text);
    then([this, wanted, height_px](InputState& input) {
      std::optional<testing_support::Point> at =
          testing_support::find_text(screen(), wanted, height_px);
      ASSERT_TRUE(at.has_value()) << "\"" << wanted << "\" is not shown";
      input.press(at->x + 4, at->y - 4, 1);
      input.release(1);
    });
  }

  bool steps_left() const { return !backend_->steps.empty(); }

 private:
  LinedUpBackend* backend_ = nullptr;
  std::unique_ptr<Machine> machine_;
};

}  // namespace dialog_tests
