/*
 * Runs a virtual X server and the program under test as child processes, and drives the program's
 * window through an X connection of its own. The display name found by VirtualDisplay goes to
 * WindowRun as DISPLAY and to XClient for its connection, so the server must be up first. XClient
 * has no thread: its events are handled when take_events runs, mostly from inside wait_until.
 * Clipboard and drag data are therefore handed over while a test is waiting, not in between.
 */
#include "tests/desktop/x_session.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace testing_support {
namespace {

using Clock = std::chrono::steady_clock;
// The pause between two looks, for child processes and X conditions alike.
constexpr milliseconds a_moment{10};

// Tries each directory of PATH in turn. With "/usr/bin:/bin" the first pass takes characters 0 to
// 7, the second starts at 9, and the third start, 14, lies past the size of 13 and ends the loop.
bool on_path(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string directories = path != nullptr ? path : "/usr/bin:/bin";
  for (std::size_t start = 0; start <= directories.size();) {
    std::size_t end = directories.find(':', start);
    if (end == std::string::npos) end = directories.size();
    std::string candidate = directories.substr(start, end - start) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Waits for a child to end, up to the deadline: its exit status, -1 for a signal, nothing at
// the deadline.
std::optional<int> wait_for(pid_t child, milliseconds deadline) {
  const Clock::time_point until = Clock::now() + deadline;
  for (;;) {
    int status = 0;
    // WNOHANG keeps the call from blocking, and it comes before the deadline check, so a child
    // that has already ended is collected even with a deadline of 0.
    pid_t ended = ::waitpid(child, &status, WNOHANG);
    if (ended == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (ended < 0 || Clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(a_moment);
  }
}

void end_child(pid_t child) {
  ::kill(child, SIGTERM);
  // After ten seconds the child is killed outright; the blocking wait that follows collects it, so
  // no zombie is left.
  if (!wait_for(child, milliseconds{10'000})) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
}

}  // namespace

// Failures are left in problem_ instead of being thrown, so that a test can skip itself with the
// reason.
VirtualDisplay::VirtualDisplay(int width_px, int height_px) {
  if (!on_path("Xvfb")) {
    problem_ = "Xvfb is not installed";
    return;
  }
  // Xvfb inherits the write end and is told its number through -displayfd; the parent reads the
  // display number from the other end.
  int ready[2];
  if (::pipe(ready) != 0) {
    problem_ = "no pipe for Xvfb";
    return;
  }
  const std::string descriptor = std::to_string(ready[1]);
  // The last part is the colour depth, as in "1600x1200x24"; XClient::pixels relies on colours of
  // 24 bits.
  const std::string screen = std::to_string(width_px) + "x" + std::to_string(height_px) + "x24";
  server_ = ::fork();
  if (server_ == 0) {
    // Never outliving the test, whatever ends it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    ::close(ready[0]);
    int quiet = ::open("/dev/null", O_RDWR);
    ::dup2(quiet, STDIN_FILENO);
    ::dup2(quiet, STDOUT_FILENO);
    ::dup2(quiet, STDERR_FILENO);
    ::execlp("Xvfb", "Xvfb", "-displayfd", descriptor.c_str(), "-screen", "0", screen.c_str(),
             "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(ready[1]);
  // Xvfb writes its display number once it takes connections.
  std::string number;
  const Clock::time_point until = Clock::now() + x_patience;
  // The number may arrive in pieces, so reading goes on until the newline that ends it. Polling
  // for 100 ms at a time lets the deadline be checked even when nothing arrives.
  while (number.find('\n') == std::string::npos && Clock::now() < until) {
    pollfd waiting{ready[0], POLLIN, 0};
    if (::poll(&waiting, 1, 100) <= 0) continue;
    char got[16];
    ssize_t count = ::read(ready[0], got, sizeof got);
    // A count of 0 means that the write end is closed, as when Xvfb ends early. This shows because
    // the parent has closed its own copy of that end.
    if (count <= 0) break;
    number.append(got, static_cast<std::size_t>(count));
  }
  ::close(ready[0]);
  if (number.find('\n') == std::string::npos) {
    problem_ = "Xvfb did not start";
    end_child(server_);
    // Keeps the destructor from signalling a child that has already been collected.
    server_ = -1;
    return;
  }
  // "99\n" becomes ":99", the form that DISPLAY and XOpenDisplay take.
  name_ = ":" + number.substr(0, number.find('\n'));
}

VirtualDisplay::~VirtualDisplay() {
  if (server_ > 0) end_child(server_);
}

// Starts the program in the given folder with an environment built from nothing, so that the
// settings of the user running the tests do not reach it. The constructor returns right after the
// fork; callers find out through XClient whether a window appears.
WindowRun::WindowRun(const VirtualDisplay& display, const std::filesystem::path& folder,
                     const std::filesystem::path& home, const std::vector<std::string>& arguments) {
  std::filesystem::create_directories(home);
  // Lies beside the home folder, "home.errors" next to "home", so that it does not turn up among
  // the program's own files.
  errors_ = home.parent_path() / (home.filename().string() + ".errors");
  std::vector<std::string> environment = {
      "DISPLAY=" + display.name(),
      "SDL_VIDEODRIVER=x11",
      "SDL_AUDIODRIVER=dummy",
      "HOME=" + home.string(),
      "XDG_CONFIG_HOME=" + (home / ".config").string(),
      "XDG_DATA_HOME=" + (home / ".local/share").string(),
      "XDG_STATE_HOME=" + (home / ".local/state").string(),
      "LANG=C.UTF-8",
  };
  // The sanitizers' settings, for a program built with them as the test is.
  for (const char* name : {"PATH", "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS"}) {
    if (const char* value = std::getenv(name))
      environment.push_back(std::string(name) + "=" + value);
  }
  std::vector<std::string> words = {KELMAR_BINARY};
  words.insert(words.end(), arguments.begin(), arguments.end());
  // The pointers refer to the strings in words, which must not change or go away before execve;
  // the same holds for envp and environment. Both arrays must end in a null pointer.
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  pid_ = ::fork();
  if (pid_ == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // Opened before the change of folder, so a relative path would still mean the parent's folder.
    // Truncation makes each run start with an empty log.
    int errors = ::open(errors_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int quiet = ::open("/dev/null", O_RDWR);
    ::dup2(quiet, STDIN_FILENO);
    ::dup2(quiet, STDOUT_FILENO);
    ::dup2(errors, STDERR_FILENO);
    // Exit status 126 tells a folder that could not be entered from 127, a program that could not
    // be started.
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
}

WindowRun::~WindowRun() {
  if (!status_) end();
}

// Asks the program to end and gives its exit status, or -1 if a signal ended it or it had to be
// killed. The status is kept because a collected process id may be reused: a second call must
// neither signal nor wait for it again.
int WindowRun::end() {
  if (status_) return *status_;
  ::kill(pid_, SIGTERM);
  status_ = wait_for(pid_, x_patience);
  if (!status_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    status_ = -1;
  }
  return *status_;
}

// Waits without asking the program to end. At the deadline status_ stays empty, so end() can still
// be called afterwards.
std::optional<int> WindowRun::wait_for_exit(milliseconds deadline) {
  if (!status_) status_ = wait_for(pid_, deadline);
  return status_;
}

// Reads the file afresh on each call, so it also serves while the program is running.
std::string WindowRun::errors() const {
  std::ifstream in(errors_);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

XClient::XClient(const std::string& display) {
  display_ = ::XOpenDisplay(display.c_str());
  // The other methods use display_ without a check, so a caller must make sure of the connection
  // before using them.
  if (display_ == nullptr) return;
  // A window of one pixel that is not mapped here: it owns the clipboard and drag selections and
  // receives the replies sent to this client.
  own_ = ::XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 1, 1, 0, 0, 0);
  ::XSelectInput(display_, own_, PropertyChangeMask);
  ::XFlush(display_);
}

XClient::~XClient() {
  if (display_ != nullptr) ::XCloseDisplay(display_);
}

unsigned long XClient::atom(const char* name) {
  // False makes the server create a name it does not know yet, so the result can be used at once.
  return ::XInternAtom(display_, name, False);
}

// Empties the event queue without blocking. Requests for a selection are answered on the spot,
// messages and selection replies are stored for wait_for_message, and other events are dropped.
void XClient::take_events() {
  while (::XPending(display_) > 0) {
    XEvent event;
    ::XNextEvent(display_, &event);
    if (event.type == SelectionRequest) {
      answer(event);
    } else if (event.type == ClientMessage) {
      XMessage kept;
      kept.type = event.xclient.message_type;
      for (int i = 0; i < 5; ++i) kept.data[i] = event.xclient.data.l[i];
      messages_.push_back(kept);
    } else if (event.type == SelectionNotify) {
      XMessage kept;
      // Stored under the selection's atom, so that waiting for "CLIPBOARD" finds it like any
      // message; data[0] is the property written, or None for a refusal.
      kept.type = event.xselection.selection;
      kept.data[0] = static_cast<long>(event.xselection.property);
      messages_.push_back(kept);
    }
  }
}

void XClient::answer(const _XEvent& asked) {
  const XSelectionRequestEvent& request = asked.xselectionrequest;
  XSelectionEvent reply{};
  reply.type = SelectionNotify;
  reply.display = display_;
  reply.requestor = request.requestor;
  reply.selection = request.selection;
  reply.target = request.target;
  reply.time = request.time;
  // None tells the requestor that it was refused; it stays so unless one of the branches below
  // writes the data.
  reply.property = None;
  const bool clipboard = request.selection == atom("CLIPBOARD");
  // One routine serves two selections: the clipboard offers UTF-8 text, anything else gets the
  // dragged URI list.
  const std::string& data = clipboard ? clipboard_ : dragged_;
  const Atom offered = clipboard ? atom("UTF8_STRING") : atom("text/uri-list");
  // Older clients may leave the property as None; the convention is then to use the target's atom
  // as the property.
  const Atom property = request.property != None ? request.property : request.target;
  if (request.target == atom("TARGETS")) {
    // Xlib takes items of format 32 as an array of longs, which is what Atom is, even where a long
    // has 64 bits.
    Atom targets[] = {atom("TARGETS"), offered};
    ::XChangeProperty(display_, request.requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(targets), 2);
    reply.property = property;
  } else if (request.target == offered || (clipboard && request.target == XA_STRING)) {
    ::XChangeProperty(display_, request.requestor, property, request.target, 8, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(data.data()),
                      static_cast<int>(data.size()));
    reply.property = property;
  }
  // Sent after the property is written, because the requestor reads the property as soon as this
  // notice arrives.
  XEvent event{};
  event.xselection = reply;
  ::XSendEvent(display_, request.requestor, False, NoEventMask, &event);
  ::XFlush(display_);
}

// Handles waiting events before each test of the condition, so the condition sees messages that
// have just come in. It is tested at least once, even with a deadline of 0.
bool XClient::wait_until(const std::function<bool()>& condition, milliseconds deadline) {
  const Clock::time_point until = Clock::now() + deadline;
  for (;;) {
    take_events();
    if (condition()) return true;
    if (Clock::now() >= until) return false;
    std::this_thread::sleep_for(a_moment);
  }
}

// Takes the oldest stored message of the type out of the queue and leaves the others. One that
// arrived before the call counts too.
std::optional<XMessage> XClient::wait_for_message(unsigned long type, milliseconds deadline) {
  std::optional<XMessage> found;
  wait_until(
      [&] {
        for (auto it = messages_.begin(); it != messages_.end(); ++it) {
          if (it->type == type) {
            found = *it;
            messages_.erase(it);
            return true;
          }
        }
        return false;
      },
      deadline);
  return found;
}

// Looks among the root's direct children for a viewable window whose _NET_WM_PID is the process. A
// window manager that put windows inside frames of its own would hide it from this search. Gives 0
// at the deadline.
Window XClient::window_of(pid_t pid, milliseconds deadline) {
  Window found = 0;
  wait_until(
      [&] {
        Window root_return = 0;
        Window parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        if (::XQueryTree(display_, DefaultRootWindow(display_), &root_return, &parent, &children,
                         &count) == 0) {
          return false;
        }
        for (unsigned i = 0; i < count && found == 0; ++i) {
          Atom type = None;
          int format = 0;
          unsigned long items = 0;
          unsigned long after = 0;
          unsigned char* value = nullptr;
          if (::XGetWindowProperty(display_, children[i], atom("_NET_WM_PID"), 0, 1, False,
                                   XA_CARDINAL, &type, &format, &items, &after,
                                   &value) == Success &&
              value != nullptr) {
            XWindowAttributes attributes{};
            // The window may exist before it is shown, so the search goes on until it is viewable.
            if (items == 1 &&
                *reinterpret_cast<unsigned long*>(value) == static_cast<unsigned long>(pid) &&
                ::XGetWindowAttributes(display_, children[i], &attributes) != 0 &&
                attributes.map_state == IsViewable) {
              found = children[i];
            }
            ::XFree(value);
          }
        }
        // The list is fetched anew on each poll and belongs to the caller.
        if (children != nullptr) ::XFree(children);
        return found != 0;
      },
      deadline);
  return found;
}

std::string XClient::title(Window window) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* value = nullptr;
  std::string text;
  // The length is counted in units of 32 bits, so 1024 allows 4096 bytes of title; items then
  // counts bytes, as the text has format 8. The title is empty if the property is missing or of
  // another type.
  if (::XGetWindowProperty(display_, window, atom("_NET_WM_NAME"), 0, 1024, False,
                           atom("UTF8_STRING"), &type, &format, &items, &after,
                           &value) == Success &&
      value != nullptr) {
    text.assign(reinterpret_cast<char*>(value), items);
    ::XFree(value);
  }
  return text;
}

// Gives the instance name and then the class name, or an empty vector when the window has no class
// set.
std::vector<std::string> XClient::window_class(Window window) {
  XClassHint hint{};
  if (::XGetClassHint(display_, window, &hint) == 0) return {};
  std::vector<std::string> names = {hint.res_name != nullptr ? hint.res_name : "",
                                    hint.res_class != nullptr ? hint.res_class : ""};
  if (hint.res_name != nullptr) ::XFree(hint.res_name);
  if (hint.res_class != nullptr) ::XFree(hint.res_class);
  return names;
}

std::vector<unsigned long> XClient::icon(Window window) {
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* value = nullptr;
  std::vector<unsigned long> icon;
  if (::XGetWindowProperty(display_, window, atom("_NET_WM_ICON"), 0, 1L << 20, False, XA_CARDINAL,
                           &type, &format, &items, &after, &value) == Success &&
      value != nullptr) {
    // Each 32-bit item comes in an unsigned long of its own: width, height, then the pixels by
    // rows. An icon of 48 by 48 thus has 2 + 2304 = 2306 entries.
    const auto* longs = reinterpret_cast<const unsigned long*>(value);
    icon.assign(longs, longs + items);
    ::XFree(value);
  }
  return icon;
}

WindowGeometry XClient::geometry(Window window) {
  take_events();
  XWindowAttributes attributes{};
  if (::XGetWindowAttributes(display_, window, &attributes) == 0) return {};
  // The attributes give a position relative to the parent window, so the window's corner is
  // translated to coordinates of the root.
  int x = 0;
  int y = 0;
  Window child = 0;
  ::XTranslateCoordinates(display_, window, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
  return {x, y, attributes.width, attributes.height};
}

// Gives the pixels row by row, (x, y) at y * width + x, or nothing if no image comes back. The
// window must be viewable and the size must not reach beyond it, or the X server refuses the
// request.
std::vector<std::uint32_t> XClient::pixels(Window window, const WindowGeometry& size) {
  std::vector<std::uint32_t> argb;
  XImage* image = ::XGetImage(display_, window, 0, 0, static_cast<unsigned>(size.width),
                              static_cast<unsigned>(size.height), AllPlanes, ZPixmap);
  if (image == nullptr) return argb;
  argb.reserve(static_cast<std::size_t>(size.width) * size.height);
  for (int y = 0; y < size.height; ++y) {
    for (int x = 0; x < size.width; ++x) {
      // The mask leaves 0xRRGGBB, so black compares equal to 0 whatever the unused top byte holds.
      argb.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF));
    }
  }
  XDestroyImage(image);
  return argb;
}

// Sends the request and returns before it has taken effect; callers poll geometry() to see the
// result.
void XClient::move_and_size(Window window, const WindowGeometry& geometry) {
  ::XMoveResizeWindow(display_, window, geometry.x, geometry.y,
                      static_cast<unsigned>(geometry.width),
                      static_cast<unsigned>(geometry.height));
  ::XFlush(display_);
}

// Presses the keys in the given order and releases them in reverse, so {XK_Alt_L, XK_Return} holds
// Alt down around Return. XTest events go to the window with the focus, hence the focus is set
// first.
void XClient::press(Window window, const std::vector<unsigned long>& keysyms) {
  ::XSetInputFocus(display_, window, RevertToPointerRoot, CurrentTime);
  std::vector<KeyCode> codes;
  // A keycode carries no shift state, so a keysym that needs Shift must have XK_Shift_L listed
  // before it.
  for (unsigned long keysym : keysyms) codes.push_back(::XKeysymToKeycode(display_, keysym));
  for (KeyCode code : codes) ::XTestFakeKeyEvent(display_, code, True, CurrentTime);
  for (auto code = codes.rbegin(); code != codes.rend(); ++code) {
    ::XTestFakeKeyEvent(display_, *code, False, CurrentTime);
  }
  ::XSync(display_, False);
}

void XClient::own_clipboard(const std::string& utf8) {
  // Set before ownership is claimed, so that a request arriving right after finds the new text.
  clipboard_ = utf8;
  ::XSetSelectionOwner(display_, atom("CLIPBOARD"), own_, CurrentTime);
  ::XFlush(display_);
}

std::optional<std::string> XClient::clipboard_text(milliseconds deadline) {
  const Atom property = atom("KELMAR_TEST_CLIPBOARD");
  take_events();
  // Drops replies left from an earlier call that ran out of time; one of them would otherwise be
  // taken for the answer to this request.
  std::erase_if(messages_,
                [&](const XMessage& message) { return message.type == atom("CLIPBOARD"); });
  ::XDeleteProperty(display_, own_, property);
  ::XConvertSelection(display_, atom("CLIPBOARD"), atom("UTF8_STRING"), property, own_,
                      CurrentTime);
  ::XFlush(display_);
  std::optional<XMessage> notified = wait_for_message(atom("CLIPBOARD"), deadline);
  // None as the property means that there is no owner or that it cannot give UTF-8.
  if (!notified || static_cast<Atom>(notified->data[0]) == None) return std::nullopt;
  Atom type = None;
  int format = 0;
  unsigned long items = 0;
  unsigned long after = 0;
  unsigned char* value = nullptr;
  std::optional<std::string> text;
  if (::XGetWindowProperty(display_, own_, property, 0, 1L << 24, True, AnyPropertyType, &type,
                           &format, &items, &after, &value) == Success &&
      value != nullptr) {
    // INCR announces a transfer in pieces, which is not followed here, so such a clipboard gives
    // no text.
    if (type != atom("INCR")) text = std::string(reinterpret_cast<char*>(value), items);
    ::XFree(value);
  }
  return text;
}

// Plays the source's side of the XDND protocol: enter, position, wait for the target's status,
// drop, wait for its finish. True means that the target reported success; silence or a refusal
// gives false.
bool XClient::drop(Window window, const std::vector<std::string>& uris) {
  dragged_.clear();
  // In a text/uri-list each URI ends with CR LF, the last one too.
  for (const std::string& uri : uris) dragged_ += uri + "\r\n";
  ::XSetSelectionOwner(display_, atom("XdndSelection"), own_, CurrentTime);
  auto send = [&](const char* type, long l1, long l2, long l3, long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = display_;
    event.xclient.window = window;
    event.xclient.message_type = atom(type);
    event.xclient.format = 32;
    // In the messages sent here the first item names the source window, which the target needs for
    // its replies.
    event.xclient.data.l[0] = static_cast<long>(own_);
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    ::XSendEvent(display_, window, False, NoEventMask, &event);
    ::XFlush(display_);
  };
  constexpr long version = 5;
  // The protocol version goes in the top byte, 5 << 24 being 0x05000000. The low bit stays 0,
  // which says that the types fit in the three items that follow.
  send("XdndEnter", version << 24, static_cast<long>(atom("text/uri-list")), 0, 0);
  const WindowGeometry over = geometry(window);
  const long x = over.x + over.width / 2;
  const long y = over.y + over.height / 2;
  // The middle of the window in root coordinates, packed as x in the high and y in the low 16
  // bits: a window at 160, 120 of 1280 by 960 gives 800 << 16 | 600.
  send("XdndPosition", 0, (x << 16) | y, CurrentTime, static_cast<long>(atom("XdndActionCopy")));
  std::optional<XMessage> status = wait_for_message(atom("XdndStatus"), x_patience);
  // Bit 0 of the status says whether the target would accept a drop here; if not, the drag is
  // ended with a leave message.
  if (!status || (status->data[1] & 1) == 0) {
    send("XdndLeave", 0, 0, 0, 0);
    return false;
  }
  send("XdndDrop", 0, CurrentTime, 0, 0);
  // The target asks for the URI list during this wait, and take_events answers it from dragged_.
  std::optional<XMessage> finished = wait_for_message(atom("XdndFinished"), x_patience);
  return finished && (finished->data[1] & 1) != 0;
}

std::string file_uri(const std::filesystem::path& path) {
  static const char* hex = "0123456789ABCDEF";
  std::string uri = "file://";
  // Bytes are taken as unsigned because isalnum needs that range and the shift below must give an
  // index from 0 to 15. A space, 0x20, becomes "%20", and é in UTF-8 becomes "%C3%A9"; slashes
  // stay as they are.
  for (unsigned char byte : path.string()) {
    if (std::isalnum(byte) != 0 || std::strchr("/-._~", byte) != nullptr) {
      uri += static_cast<char>(byte);
    } else {
      uri += '%';
      uri += hex[byte >> 4];
      uri += hex[byte & 0x0F];
    }
  }
  return uri;
}

}  // namespace testing_support
