/*
 * Carries one run from start to end: the constructor makes its object the current machine, and
 * from then on the program's looks for input move everything along. Keys, presses and mouse reads
 * draw on the shared input state and go through look_for_input, which plays the script, shows the
 * picture, polls the backend and answers requested bells and screenshots. A run can end inside
 * such a look by a RunEnded exception, so code that reads input must let it pass.
 */
#include "platform/machine.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/current_machine.h"
#include "platform/files/file_service.h"
#include "platform/graphics/png_writer.h"
#include "platform/script.h"
#include "platform/service_state.h"
#include "platform/system/end_signals.h"
#include "platform/system/xdg_dirs.h"

namespace platform {
namespace {

// Set by the constructor and cleared by the destructor; machine() follows it unchecked, so it may
// be called only while a Machine lives.
Machine* current_machine = nullptr;

// How long an idle look for input gives the processor away, at most; input wakes it early.
constexpr std::int64_t idle_wait_us = microseconds_per_tick;

// A headless run whose script is done ends after waiting this long for input, or for a child's
// output; a child that goes on writing holds it no longer than the options' longest wait.
constexpr std::int64_t headless_patience_us = 2'000'000;

}  // namespace

Machine::Machine(Options run_options, std::unique_ptr<Backend> backend,
                 std::unique_ptr<ScriptPlayer> script)
    : options(std::move(run_options)),
      state_(std::make_unique<ServiceState>()),
      backend_(std::move(backend)),
      script_(std::move(script)) {
  // From here on the body reads the member options, since the parameter has been moved from.
  wall_clock_start_us_ = std::chrono::duration_cast<std::chrono::microseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
  // Appends to the log, and "e" keeps child programs from inheriting the file. If it cannot be
  // opened, the pointer stays null and log_sound writes nothing.
  if (!options.sound_log_path.empty())
    sound_log_ = std::fopen(options.sound_log_path.c_str(), "ae");
  // The machine comes up on the text screen, as a PC does before a program sets its mode.
  screen.set_mode(runtime::ScreenMode::text_80x25);
  files::file_service().current_directory(start_directory_);
  current_machine = this;
  system::clear_end_signal();
}

Machine::Machine(Options run_options, std::unique_ptr<Backend> backend)
    : Machine(std::move(run_options), std::move(backend), nullptr) {}

Machine::~Machine() {
  if (sound_log_ != nullptr) std::fclose(sound_log_);
  // A machine made later may have taken the place over; it then stays the current one.
  if (current_machine == this) current_machine = nullptr;
}

Machine& machine() {
  return *current_machine;
}

bool Machine::look_for_input() {
  end_if_requested();
  // The script is told whether the previous look came up empty.
  bool came = script_ != nullptr && script_->take_action(*this, rested_);
  backend_->frame_changed(screen);
  // The poll stands before "|| came" so that it runs even after a script action; it then gets a
  // wait of 0.
  came = backend_->poll(input, came ? 0 : idle_wait_us) || came;
  answer_requests();
  if (host_title_source_ != nullptr && now_us() - host_title_asked_us_ >= microseconds_per_tick) {
    host_title_asked_us_ = now_us();
    set_host_title(host_title_source_());
  }
  rested_ = !came;
  if (came) {
    last_input_us_ = now_us();
  } else if (options.headless && (script_ == nullptr || script_->done())) {
    std::int64_t now = now_us();
    // Input and activity both restart the patience. With input at 5 s and a child's output at 6.5
    // s, the run ends from 8.5 s on, or sooner if the longest wait, counted from 5 s, is over.
    std::int64_t quiet_since = std::max(last_input_us_, last_activity_us_);
    if (now - quiet_since >= headless_patience_us ||
        now - last_input_us_ >=
            std::chrono::microseconds(options.longest_wait_after_script).count()) {
      end_after_script();
    }
  }
  return came;
}

void Machine::keep_answering(bool script_goes_on) {
  end_if_requested();
  bool came = script_goes_on && script_ != nullptr && script_->take_action(*this, rested_);
  backend_->frame_changed(screen);
  came = backend_->poll(input, 0) || came;
  answer_requests();
  if (script_goes_on) rested_ = !came;
  // Busy time counts as input, so a headless run is not found idle at the first look after long
  // work.
  last_input_us_ = now_us();
}

void Machine::end_if_requested() {
  if (system::end_signal() == 0) return;
  if (!ending_) {
    // Set before the handler runs: if the handler looks for input itself, the nested call skips
    // the handler and throws at once. end_after_script shares the flag, so at most one of the two
    // handlers is started.
    ending_ = true;
    if (state_->system.end_request_handler != nullptr) state_->system.end_request_handler();
  }
  throw RunEnded{0};
}

void Machine::end_after_script() {
  if (!ending_) {
    ending_ = true;
    void (*handler)() = state_->system.script_end_handler;
    if (handler != nullptr && options.script_end == ScriptEnd::as_quit) handler();
  }
  throw RunEnded{0};
}

void Machine::answer_requests() {
  for (; input.bells_requested > 0; --input.bells_requested) bell();
  for (; input.screenshots_requested > 0; --input.screenshots_requested) take_numbered_shot();
}

void Machine::take_numbered_shot() {
  std::string directory = start_directory_;
  if (std::optional<std::string> pictures = system::user_pictures_directory()) {
    // With an error code, a folder that cannot be made throws nothing and the shot goes to the
    // start directory.
    std::error_code error;
    std::filesystem::create_directories(*pictures + "/Kelmar", error);
    if (!error) directory = *pictures + "/Kelmar";
  }
  if (directory != shots_directory_) {
    shots_directory_ = directory;
    // Numbers count on within one folder and restart when the folder changes. With 001 and 002
    // taken, the first shot is 003 and the next search begins at 004.
    next_shot_number_ = 1;
  }
  std::string path;
  files::FileInfo taken;
  do {
    char name[32];
    std::snprintf(name, sizeof name, "/kelmar-%03d.png", next_shot_number_++);
    path = directory + name;
    taken = {};
    // Links are not followed, so a link that points nowhere still counts as a taken name.
    files::file_service().inspect(path, files::FollowLinks::no, taken);
  } while (taken.kind != files::FileKind::missing);
  take_shot(path, screen);
}

std::optional<std::uint16_t> Machine::take_key() {
  // A waiting key is handed out without a look; an empty queue gets one look, which may bring
  // nothing.
  if (input.keys.empty()) look_for_input();
  if (input.keys.empty()) return std::nullopt;
  std::uint16_t word = input.keys.front();
  input.keys.pop_front();
  return word;
}

std::optional<ButtonPress> Machine::take_press() {
  if (input.presses.empty()) look_for_input();
  if (input.presses.empty()) return std::nullopt;
  ButtonPress press = input.presses.front();
  input.presses.pop_front();
  return press;
}

ButtonPress Machine::read_mouse() {
  look_for_input();
  // The latched buttons let a click that began and ended between two reads still show once.
  ButtonPress state{input.mouse_x, input.mouse_y, input.buttons_held | input.buttons_latched};
  input.buttons_latched = 0;
  return state;
}

void Machine::forget_presses() {
  input.presses.clear();
  input.buttons_latched = 0;
}

void Machine::sleep_until(std::int64_t until_us) {
  backend_->frame_changed(screen);
  backend_->sleep_until(until_us);
}

void Machine::tone(int frequency_hz, int duration_ticks) {
  log_sound("tone", frequency_hz, duration_ticks);
  std::int64_t now = now_us();
  std::int64_t tick_now = now / microseconds_per_tick;
  std::int64_t ticks = duration_ticks > 0 ? duration_ticks : 1;
  // Tones end on a tick boundary, so the first tick is usually cut short: at 100000 us, in tick 1,
  // a length of 2 ends at 3 x 54925 = 164775 and sounds for 64775 us.
  std::int64_t end = (tick_now + ticks) * microseconds_per_tick;
  backend_->start_tone(frequency_hz, end - now);
  sleep_until(end);
}

void Machine::bell() {
  constexpr int bell_hz = 800;
  constexpr int bell_ticks = 2;
  log_sound("bell", bell_hz, bell_ticks);
  // Unlike tone, this does not wait for the sound to end, so answering a bell does not hold up a
  // look for input.
  backend_->start_tone(bell_hz, bell_ticks * microseconds_per_tick);
}

void Machine::log_sound(const char* kind, int frequency_hz, int duration_ticks) {
  if (sound_log_ == nullptr) return;
  std::fprintf(sound_log_, "%lld %s %d %d\n", static_cast<long long>(now_ticks()), kind,
               frequency_hz, duration_ticks);
  // Flushed at each line, so the log is complete up to the last sound even if the run breaks off.
  std::fflush(sound_log_);
}

runtime::Rect Machine::work_area() const {
  // The text screen has no output window; its work area is the one graphics mode 0x12 gives.
  if (screen.mode() == runtime::ScreenMode::text_80x25) {
    return geometry_of(runtime::ScreenMode::graphics_640x480).work_area;
  }
  return geometry_of(screen.mode()).work_area;
}

void Machine::select_window(const DrawingWindow& window) {
  state_->graphics.window = window;
  // The clip has to change together with the stored window, or drawing would be cut to the
  // previous window's area.
  screen.set_clip(window.work_area);
}

void Machine::take_shot(const std::string& file, const Framebuffer& picture) {
  if (options.on_shot) {
    options.on_shot(file, picture);
  } else if (!write_png(file, picture)) {
    std::fprintf(stderr, "kelmar: cannot write the screenshot %s: %s\n", file.c_str(),
                 std::strerror(errno));
  }
}

}  // namespace platform
