#pragma once
// What the tests of the window on a real X server need: a virtual X server of the test's own
// (Xvfb), Kelmar running in a window on it as a child process, and the test's own client that
// acts on the window as a user and the desktop do, with real X events: keys through XTest, a
// file dropped by the drag-and-drop protocol (XDND), the clipboard's selection, the window
// moved and sized as a window manager moves it, and what the window shows of itself.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// Xlib's own types, without its header, whose macros (None, Success, Status) would clash with
// the headers of the tests.
struct _XDisplay;
union _XEvent;

namespace testing_support {

using std::chrono::milliseconds;
using Window = unsigned long;  // an X window's ID

// Long enough for a loaded machine; a test that waits this long has failed.
inline constexpr milliseconds x_patience{30'000};

// Xvfb on a display number it finds free itself (-displayfd), as large as asked; ended with
// the object. problem() says why there is none.
class VirtualDisplay {
 public:
  VirtualDisplay(int width_px, int height_px);
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  const std::string& name() const { return name_; }  // ":N"
  const std::string& problem() const { return problem_; }

 private:
  pid_t server_ = -1;
  std::string name_;
  std::string problem_;
};

// The built program in a window on the display, started in `folder` with its own HOME and XDG
// folders below `home`, standard output and error into files beside them.
class WindowRun {
 public:
  WindowRun(const VirtualDisplay& display, const std::filesystem::path& folder,
            const std::filesystem::path& home, const std::vector<std::string>& arguments);
  ~WindowRun();
  WindowRun(const WindowRun&) = delete;
  WindowRun& operator=(const WindowRun&) = delete;

  pid_t pid() const { return pid_; }
  // Asks the program to end as a session's end does (SIGTERM) and waits for it: its exit
  // status, -1 when it had to be killed.
  int end();
  // Waits for the program to end by itself: its exit status, or nothing at the deadline.
  std::optional<int> wait_for_exit(milliseconds deadline);
  std::string errors() const;

 private:
  pid_t pid_ = -1;
  std::filesystem::path errors_;
  std::optional<int> status_;
};

struct WindowGeometry {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  friend bool operator==(const WindowGeometry&, const WindowGeometry&) = default;
};

// A client message or a selection's answer that came to the test's window.
struct XMessage {
  unsigned long type = 0;  // the message's atom; for an answer, the selection's
  long data[5] = {};       // an answer's first is its property, 0 when refused
};

// The test's own connection to the display, with a window of its own to own selections and
// drag from.
class XClient {
 public:
  explicit XClient(const std::string& display);
  ~XClient();
  XClient(const XClient&) = delete;
  XClient& operator=(const XClient&) = delete;

  bool connected() const { return display_ != nullptr; }

  // Answers what is asked of the selections this client owns while `condition` is false, up
  // to the deadline; whether it came true.
  bool wait_until(const std::function<bool()>& condition, milliseconds deadline = x_patience);

  // The shown top-level window of a process (by its _NET_WM_PID), once it is there; 0 when
  // none shows before the deadline.
  Window window_of(pid_t pid, milliseconds deadline = x_patience);
  std::string title(Window window);                      // _NET_WM_NAME
  std::vector<std::string> window_class(Window window);  // WM_CLASS: instance, class
  std::vector<unsigned long> icon(Window window);        // _NET_WM_ICON
  WindowGeometry geometry(Window window);                // in root coordinates
  // The window's pixels as 0xRRGGBB, row-major.
  std::vector<std::uint32_t> pixels(Window window, const WindowGeometry& size);

  // As a window manager does it.
  void move_and_size(Window window, const WindowGeometry& geometry);
  // Keys pressed and let go through XTest, with the focus on the window: the modifiers of a
  // chord held while its last key goes down and up.
  void press(Window window, const std::vector<unsigned long>& keysyms);

  // The clipboard owned by this client, giving `utf8` to whoever asks.
  void own_clipboard(const std::string& utf8);
  // The clipboard's text as its owner gives it; nothing when it has no owner or no text.
  std::optional<std::string> clipboard_text(milliseconds deadline = milliseconds{2000});

  // Drags the URIs (text/uri-list) from this client's window onto the window and drops them,
  // as a file manager does (XDND version 5); whether the window took the drop.
  bool drop(Window window, const std::vector<std::string>& uris);

 private:
  unsigned long atom(const char* name);
  void answer(const _XEvent& request);
  void take_events();
  std::optional<XMessage> wait_for_message(unsigned long type, milliseconds deadline);

  _XDisplay* display_ = nullptr;
  Window own_ = 0;
  std::string clipboard_;
  std::string dragged_;  // the URIs of the drag under way
  std::vector<XMessage> messages_;
};

// A file URI of an absolute path, as file managers give them.
std::string file_uri(const std::filesystem::path& path);

}  // namespace testing_support
