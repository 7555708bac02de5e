// The printer of app/runtime/printer.h: the target of the run (--printer, KELMAR_PRINTER, the
// settings file; else the system's default print queue as a PDF, else kelmar.prn in the start
// directory), one printout at a time, owned by the machine of the run.

#include "app/runtime/printer.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "app/runtime/drawing.h"
#include "platform/current_machine.h"
#include "platform/printer/target.h"
#include "platform/service_state.h"

namespace runtime {
namespace {

// The default queue is asked about once a run, when the first printout needs it; the
// printout goes to it as a PDF.
constexpr const char* default_queue_target = "cups:";

using Clock = std::chrono::steady_clock;
using platform::printer::Activity;
using platform::printer::UserAnswer;

constexpr std::uint16_t esc_key = 0x011B;
// How often a long piece of work lets the window answer.
constexpr auto working_look_interval = std::chrono::milliseconds(50);
// A wait shorter than this is part of the printout's work to a headless script, as a blocking
// write would be: the script's next action waits for it, so that a run does not depend on how
// quickly a command happens to take its input.
constexpr auto script_waits_through = std::chrono::seconds(1);

// The run keeps answering while a printout waits or works: the busy pointer, the picture
// shown, the input taken, Esc asking whether to cancel. A headless clock follows the real
// time that waits on the target take, as the target runs in real time.
class RunPatience final : public platform::printer::Patience {
 public:
  void begin(CancelQuestion ask_cancel) {
    ask_cancel_ = ask_cancel;
    anchor();
  }

  // Around each call of the service: the pointer the program had comes back at its end.
  void begin_call() {
    pointer_changed_ = false;
    waiting_since_.reset();
  }
  void end_call() {
    if (pointer_changed_) set_pointer_shape(pointer_before_);
    pointer_changed_ = false;
  }

  UserAnswer check(Activity activity) override {
    Clock::time_point now = Clock::now();
    if (activity == Activity::working && now - last_look_ < working_look_interval) {
      return UserAnswer::go_on;
    }
    last_look_ = now;
    platform::Machine& m = platform::machine();
    if (!pointer_changed_ && m.state().pointer.shape != PointerShape::busy) {
      pointer_before_ = m.state().pointer.shape;
      pointer_changed_ = true;
      set_pointer_shape(PointerShape::busy);
    }
    bool waiting = activity == Activity::waiting;
    if (!waiting) waiting_since_.reset();
    if (waiting && !waiting_since_) waiting_since_ = now;
    if (waiting) {
      // A window's clock is the real one already; a headless one is moved on.
      m.sleep_until(
          anchor_us_ +
          std::chrono::duration_cast<std::chrono::microseconds>(now - anchor_time_).count());
    }
    std::size_t keys_before = m.input.keys.size();
    m.keep_answering(waiting && now - *waiting_since_ >= script_waits_through);
    auto first_new = m.input.keys.begin() + static_cast<std::ptrdiff_t>(keys_before);
    auto esc = std::find(first_new, m.input.keys.end(), esc_key);
    if (esc == m.input.keys.end()) return UserAnswer::go_on;
    m.input.keys.erase(esc);
    bool cancel = ask_cancel_ != nullptr && ask_cancel_();
    set_pointer_shape(PointerShape::busy);
    anchor();
    waiting_since_.reset();
    return cancel ? UserAnswer::cancel : UserAnswer::go_on_after_asking;
  }

  std::chrono::milliseconds limit() const override {
    return platform::machine().options.printer_limit;
  }

 private:
  void anchor() {
    anchor_us_ = platform::machine().now_us();
    anchor_time_ = Clock::now();
  }

  CancelQuestion ask_cancel_ = nullptr;
  Clock::time_point last_look_{};
  std::optional<Clock::time_point> waiting_since_;
  std::int64_t anchor_us_ = 0;
  Clock::time_point anchor_time_{};
  bool pointer_changed_ = false;
  PointerShape pointer_before_ = PointerShape::arrow;
};

RunPatience patience;

// One call of the service, with the pointer it changed given back.
struct ServiceCall {
  ServiceCall() { patience.begin_call(); }
  ~ServiceCall() { patience.end_call(); }
  ServiceCall(const ServiceCall&) = delete;
  ServiceCall& operator=(const ServiceCall&) = delete;
};

platform::printer::PrinterTarget run_target() {
  platform::Machine& m = platform::machine();
  if (m.options.printer_target.empty() && m.options.has_default_print_queue) {
    bool has_queue = m.options.has_default_print_queue();
    m.options.has_default_print_queue = nullptr;
    if (has_queue) m.options.printer_target = default_queue_target;
  }
  return platform::printer::parse_target(m.options.printer_target, m.start_directory());
}

}  // namespace

bool printer_ready() {
  platform::PrinterState& state = platform::machine().state().printer;
  platform::printer::PrinterTarget target = run_target();
  bool ready = platform::printer::target_ready(target, patience, state.held);
  state.held_path = target.path;
  return ready;
}

PrintOutcome open_printout(CancelQuestion ask_cancel) {
  platform::Machine& m = platform::machine();
  platform::PrinterState& state = m.state().printer;
  if (state.printout != nullptr) return {"a printout is already open"};
  ServiceCall call;
  patience.begin(ask_cancel);
  platform::printer::PrinterTarget target = run_target();
  std::unique_ptr<platform::printer::PrinterSink> held = std::move(state.held);
  if (state.held_path != target.path) held.reset();
  PrintOutcome outcome;
  state.printout = platform::printer::open_target(target, m.state().processes, patience,
                                                  std::move(held), outcome);
  return outcome;
}

PrintOutcome write_printout(std::string_view bytes) {
  platform::PrinterState& state = platform::machine().state().printer;
  if (state.printout == nullptr) return {"no printout is open"};
  ServiceCall call;
  if (patience.check(Activity::working) == UserAnswer::cancel) {
    // Given up at once: the command ended, no PDF put in place; the close has nothing to do.
    state.printout.reset();
    return {"the printout was cancelled", true};
  }
  return state.printout->write(bytes);
}

PrintOutcome close_printout() {
  platform::PrinterState& state = platform::machine().state().printer;
  state.held.reset();
  if (state.printout == nullptr) return {};
  ServiceCall call;
  PrintOutcome outcome = state.printout->finish();
  state.printout.reset();
  return outcome;
}

}  // namespace runtime
