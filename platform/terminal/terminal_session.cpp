#include "platform/terminal/terminal_session.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/service_state.h"
#include "platform/system/modules.h"
#include "platform/terminal/terminal_state.h"
#include "platform/terminal/terminal_view.h"

namespace platform::terminal {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int columns = 80;
constexpr std::size_t read_size = 4096;
// Output is taken in batches: the picture is drawn again once a batch is in.
constexpr std::size_t batch_bytes = std::size_t{256} * 1024;
// Input is looked for once the program has been quiet this long, or at least this often while
// it keeps writing, so that typed and scripted keys come after the output they answer.
constexpr auto quiet_time = std::chrono::milliseconds(50);
constexpr auto look_interval = std::chrono::milliseconds(55);
// How long the output of a program that has ended is read at most.
constexpr auto rest_deadline = std::chrono::seconds(2);

class Session final : public TerminalClient {
 public:
  Session(Machine& machine, int child, TerminalStateEntry make_state, int rows)
      : machine_(machine),
        child_(child),
        state_(make_state(rows, columns, *this, Skipping::scrolled_off_lines)),
        view_(machine.screen, *state_) {}

  // A key that finds the program's input full is lost, with the bell a full keyboard gives.
  void send_to_program(std::string_view bytes) override {
    if (machine_.state().processes.write_keys(child_, bytes.data(), bytes.size()) == EAGAIN) {
      machine_.bell();
    }
  }
  void bell() override { machine_.bell(); }
  void damaged(CellRect cells) override { view_.draw(cells); }

  SessionEnd run();

 private:
  // Takes what the program has written; says whether anything came.
  bool take_output();
  void pass_keys();
  bool child_ends_within(Clock::duration time);
  void take_rest();

  Machine& machine_;
  int child_;
  std::unique_ptr<TerminalState> state_;
  TerminalView view_;
  bool closed_ = false;
  std::string batch_;
};

bool Session::take_output() {
  if (closed_) return false;
  batch_.clear();
  char buffer[read_size];
  while (batch_.size() < batch_bytes) {
    std::size_t got = 0;
    int error = machine_.state().processes.read_output(child_, buffer, sizeof buffer, got);
    if (error != 0) break;  // nothing more for now
    if (got == 0) {
      closed_ = true;
      machine_.backend().watch_terminal(-1);
      break;
    }
    batch_.append(buffer, got);
  }
  if (batch_.empty()) return false;
  state_->take_output(batch_);
  machine_.note_activity();
  view_.place_cursor();
  machine_.drawn();
  return true;
}

// Once the terminal has closed, the child is about to end: it is given real time for that,
// which a headless clock would not spend on its own.
bool Session::child_ends_within(Clock::duration time) {
  Clock::time_point until = Clock::now() + time;
  while (!machine_.state().processes.look(child_).ended) {
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// What the program wrote before it ended may still be on its way through the terminal when
// its end is seen: output is taken until the terminal reports its end. A child it left
// behind may hold the terminal open: that is given up once it has been quiet for a moment,
// or at the deadline when it writes on.
void Session::take_rest() {
  Clock::time_point deadline = Clock::now() + rest_deadline;
  while (!closed_ && Clock::now() < deadline) {
    if (take_output()) continue;
    auto quiet_ms = std::chrono::duration_cast<std::chrono::milliseconds>(quiet_time).count();
    if (!machine_.state().processes.wait_for_output(child_, static_cast<int>(quiet_ms))) break;
  }
}

void Session::pass_keys() {
  while (!machine_.input.keys.empty()) {
    state_->press_key(machine_.input.keys.front());
    machine_.input.keys.pop_front();
  }
  // Mouse presses mean nothing to the program.
  machine_.forget_presses();
}

SessionEnd Session::run() {
  // On the text screen the program goes on below what the screen shows, as on a PC.
  if (machine_.screen.mode() == runtime::ScreenMode::text_80x25) {
    std::vector<std::uint16_t> cells;
    for (int row = 0; row < state_->rows(); ++row) {
      for (int column = 0; column < columns; ++column) {
        cells.push_back(
            static_cast<std::uint16_t>(machine_.screen.cell_character(row, column) |
                                       machine_.screen.cell_attribute(row, column) << 8));
      }
    }
    state_->take_text_screen(cells, machine_.state().text_cursor.row - 1,
                             machine_.state().text_cursor.column - 1);
  }
  view_.place_cursor();
  machine_.drawn();
  machine_.backend().watch_terminal(machine_.state().processes.terminal_of(child_));
  Clock::time_point last_output = Clock::now();
  Clock::time_point last_look = Clock::now();
  while (!machine_.state().processes.look(child_).ended) {
    Clock::time_point now = Clock::now();
    if (take_output()) {
      last_output = now;
      if (now - last_look < look_interval) continue;
    } else if (!closed_ && now - last_output < quiet_time) {
      auto wait =
          std::chrono::duration_cast<std::chrono::milliseconds>(quiet_time - (now - last_output));
      machine_.state().processes.wait_for_output(child_, static_cast<int>(wait.count()) + 1);
      continue;
    }
    if (closed_ && child_ends_within(look_interval)) break;
    last_look = Clock::now();
    machine_.look_for_input();
    pass_keys();
  }
  take_rest();
  machine_.backend().watch_terminal(-1);
  return {0, machine_.state().processes.wait(child_)};
}

}  // namespace

SessionEnd run_on_screen(Machine& machine, const std::string& program,
                         const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment_changes) {
  int rows = terminal_rows_of(machine.screen.mode());
  std::string unloaded;
  auto make_state = reinterpret_cast<TerminalStateEntry>(
      system::module_entry(system::Module::terminal, unloaded));
  if (make_state == nullptr) return {ELIBACC, {}};
  std::vector<std::string> environment = {"TERM=xterm", "LANG=C.UTF-8"};
  environment.insert(environment.end(), environment_changes.begin(), environment_changes.end());
  int error = 0;
  int child = machine.state().processes.start_on_terminal(program, arguments, environment,
                                                          {rows, columns}, error);
  if (child == 0) return {error, {}};
  // The run may end in the middle (a script that is done): the child goes with it then.
  struct StopWatching {
    Machine& machine;
    ~StopWatching() { machine.backend().watch_terminal(-1); }
  } stop_watching{machine};
  Session session(machine, child, make_state, rows);
  return session.run();
}

}  // namespace platform::terminal
