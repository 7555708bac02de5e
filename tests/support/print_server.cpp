/*
 * Starts a private cupsd in a temporary folder and gives it queues whose printers are loopback
 * sockets served by threads of the test process. The sockets are opened first, as the printer
 * configuration needs their port numbers; then the service is forked and polled until its own
 * socket accepts a connection. A job travels from the client through cupsd to a printer's thread,
 * which queues its bytes for next_printed to take. When a step of the setup fails, unavailable_
 * holds the reason. Teardown runs the other way: the service, then the printers, then the folder.
 */
#include "tests/support/print_server.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>

namespace testing_support {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* daemon_program = "/usr/sbin/cupsd";

// A printer on a socket: each connection is one job, kept whole once its sender closes.
struct PrintServer::Printer {
  std::string queue;
  int listening = -1;
  // Stays 0 unless the whole setup succeeds, which is how start recognizes a printer that could
  // not be opened.
  int port = 0;
  // A pipe that ends the thread: its one byte is never read, so each later poll sees it too.
  int stop[2] = {-1, -1};
  std::thread thread;
  // Guards jobs, which the printer's thread fills and the test's thread empties.
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<std::string> jobs;

  explicit Printer(std::string name) : queue(std::move(name)) {
    listening = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port is left 0, so the kernel picks a free one and getsockname reads it back.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listening, 4) != 0 ||
        ::getsockname(listening, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::pipe2(stop, O_CLOEXEC) != 0) {
      return;
    }
    port = ntohs(address.sin_port);
    // Started last, when the descriptors it polls are all open.
    thread = std::thread([this] { serve(); });
  }

  ~Printer() {
    // The order matters: wake the thread, join it, and only then close the descriptors it may be
    // polling.
    if (stop[1] >= 0) {
      char end = 0;
      (void)!::write(stop[1], &end, 1);
    }
    if (thread.joinable()) thread.join();
    for (int descriptor : {listening, stop[0], stop[1]}) {
      if (descriptor >= 0) ::close(descriptor);
    }
  }

  // Whether the stop came while waiting for `descriptor` to be readable.
  bool stopped_waiting_for(int descriptor) const {
    pollfd waits[2] = {{descriptor, POLLIN, 0}, {stop[0], POLLIN, 0}};
    // With no time limit, poll comes back negative when a signal interrupts it, and the wait
    // starts again.
    while (::poll(waits, 2, -1) < 0) {
    }
    return (waits[1].revents & POLLIN) != 0;
  }

  void serve() {
    while (!stopped_waiting_for(listening)) {
      int connection = ::accept4(listening, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      std::string bytes;
      char buffer[65536];
      bool stopped = false;
      // Both waits also watch the stop pipe, so a sender that keeps its connection open cannot
      // hold up the join. A job cut short by the stop is dropped.
      while (!(stopped = stopped_waiting_for(connection))) {
        ssize_t got = ::read(connection, buffer, sizeof buffer);
        // Zero is the sender's close; a read error ends the job as well, with the bytes received
        // so far.
        if (got <= 0) break;
        bytes.append(buffer, static_cast<std::size_t>(got));
      }
      ::close(connection);
      if (stopped) return;
      std::lock_guard<std::mutex> hold(mutex);
      jobs.push_back(std::move(bytes));
      arrived.notify_all();
    }
  }
};

namespace {

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream(path) << text;
}

// Only connects and hangs up, sending no request: success means that something listens on the
// socket.
bool answers(const fs::path& socket_path) {
  int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::string path = socket_path.string();
  // One byte is held back so that the zeroed array still ends the path with a null.
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  bool connected =
      ::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(descriptor);
  return connected;
}

std::string last_lines(const fs::path& path) {
  std::ifstream in(path);
  std::deque<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
    // Keeps the newest five lines; a file that cannot be opened gives an empty text.
    if (lines.size() > 5) lines.pop_front();
  }
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

}  // namespace

PrintServer::PrintServer(const std::vector<PrintQueue>& queues) {
  if (::access(daemon_program, X_OK) != 0) {
    unavailable_ = "cupsd is not installed (package cups-daemon)";
    return;
  }
  // mkdtemp writes the folder's real name over the X's, so the pattern must be a writable string.
  // root_ is set only once that worked, and the destructor removes nothing while it is empty.
  std::string pattern = (fs::temp_directory_path() / "kelmar-cups-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr) {
    unavailable_ = "no scratch folder for cupsd";
    return;
  }
  root_ = pattern;
  start(queues);
}

void PrintServer::start(const std::vector<PrintQueue>& queues) {
  // The folder must be searchable by the service's own user, which runs the printers' backends.
  fs::permissions(root_, fs::perms(0755));
  for (const char* folder : {"config", "spool", "tmp", "cache", "state", "log"}) {
    fs::create_directory(root_ / folder);
  }
  const fs::path socket_path = root_ / "cups.sock";
  write_text(root_ / "config/cupsd.conf",
             "Listen " + socket_path.string() +
                 "\nLogLevel warn\nBrowsing Off\nWebInterface No\nDefaultAuthType None\n"
                 "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                 "<Policy default>\n  <Limit All>\n    Order allow,deny\n    Allow all\n"
                 "  </Limit>\n</Policy>\n");
  std::string files =
      "ServerRoot " + (root_ / "config").string() + "\nRequestRoot " + (root_ / "spool").string() +
      "\nTempDir " + (root_ / "tmp").string() + "\nCacheDir " + (root_ / "cache").string() +
      "\nStateDir " + (root_ / "state").string() + "\nErrorLog " +
      (root_ / "log/error_log").string() + "\nAccessLog " + (root_ / "log/access_log").string() +
      "\nPageLog " + (root_ / "log/page_log").string() + "\nPrintcap " +
      (root_ / "printcap").string() + "\nFileDevice No\n";
  // As root the service runs its backends as lp; as anyone else, as that user.
  if (::geteuid() == 0) files += "User lp\nGroup lp\nSystemGroup root\n";
  write_text(root_ / "config/cups-files.conf", files);
  std::string printers;
  for (const PrintQueue& queue : queues) {
    printers_.push_back(std::make_unique<Printer>(queue.name));
    if (printers_.back()->port == 0) {
      unavailable_ = "no socket for the test's printer";
      return;
    }
    const char* tag = queue.is_default ? "DefaultPrinter" : "Printer";
    printers += std::string("<") + tag + " " + queue.name +
                ">\nDeviceURI socket://127.0.0.1:" + std::to_string(printers_.back()->port) +
                "\nState " + (queue.state == QueueState::idle ? "Idle" : "Stopped") +
                "\nStateMessage Paused by the test\nAccepting " +
                (queue.accepts == QueueAccepts::jobs ? "Yes" : "No") + "\nShared No\n</" + tag +
                ">\n";
  }
  write_text(root_ / "config/printers.conf", printers);

  // What this process and its children ask is asked of this service alone, as this user.
  ::setenv("CUPS_SERVER", socket_path.c_str(), 1);
  ::setenv("CUPS_SERVERROOT", (root_ / "config").c_str(), 1);
  ::unsetenv("LPDEST");
  ::unsetenv("PRINTER");
  // These strings are built before the fork because the printers' threads are already running:
  // another thread could hold the allocator's lock at that moment, and the child, which has only
  // the forking thread, would wait for it forever.
  std::string config_file = (root_ / "config/cupsd.conf").string();
  std::string files_file = (root_ / "config/cups-files.conf").string();
  std::string output = (root_ / "log/daemon").string();
  pid_t parent = ::getpid();
  daemon_ = ::fork();
  if (daemon_ == 0) {
    // The service ends with the test, however the test ends.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl took effect, no signal would come; a changed parent id shows
    // that case.
    if (::getppid() != parent) ::_exit(1);
    // The service's own output goes to a file, from which a failed start is explained. Under -f it
    // stays in the foreground, so the process forked here remains the one to wait for and signal.
    int log = ::open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(log, STDOUT_FILENO);
    ::dup2(log, STDERR_FILENO);
    ::execl(daemon_program, daemon_program, "-f", "-c", config_file.c_str(), "-s",
            files_file.c_str(), nullptr);
    ::_exit(127);
  }
  Clock::time_point deadline = Clock::now() + std::chrono::seconds(30);
  // Each round tries the socket, then looks whether the child has exited, so a service that fails
  // at once is reported without waiting out the 30 seconds.
  while (!answers(socket_path)) {
    int status = 0;
    if (::waitpid(daemon_, &status, WNOHANG) == daemon_) {
      // The child has been reaped and its id may be reused, so the destructor must not signal it.
      daemon_ = 0;
      unavailable_ = "cupsd did not start here: " + last_lines(root_ / "log/daemon") +
                     last_lines(root_ / "log/error_log");
      return;
    }
    if (Clock::now() > deadline) {
      // The service still runs here; daemon_ keeps its id and the destructor ends it.
      unavailable_ = "cupsd did not answer within 30 seconds";
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

PrintServer::~PrintServer() {
  // Continued first, because a paused process would leave the SIGTERM pending and use up the whole
  // ten seconds.
  if (daemon_ > 0) {
    ::kill(daemon_, SIGCONT);
    ::kill(daemon_, SIGTERM);
    Clock::time_point deadline = Clock::now() + std::chrono::seconds(10);
    int status = 0;
    // waitpid gives 0 while the child still runs; any other result ends the wait.
    while (::waitpid(daemon_, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) {
        ::kill(daemon_, SIGKILL);
        ::waitpid(daemon_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  // The printers go after the service, so that it does not lose a printer's socket while still
  // sending.
  printers_.clear();
  if (!root_.empty()) {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
}

// Hands out a queue's jobs in order of arrival, each one once. The bracketed texts stand for a
// deadline passed and an unknown queue.
std::string PrintServer::next_printed(const std::string& queue, std::chrono::seconds deadline) {
  for (const std::unique_ptr<Printer>& printer : printers_) {
    if (printer->queue != queue) continue;
    std::unique_lock<std::mutex> hold(printer->mutex);
    // The predicate is checked before sleeping, so a job that arrived earlier is returned at once;
    // the mutex is released during the wait, which lets the printer's thread add one.
    if (!printer->arrived.wait_for(hold, deadline, [&] { return !printer->jobs.empty(); })) {
      return "(nothing)";
    }
    std::string bytes = std::move(printer->jobs.front());
    printer->jobs.pop_front();
    return bytes;
  }
  return "(no such queue)";
}

std::vector<std::string> PrintServer::spooled_documents() const {
  std::vector<fs::path> files;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(root_ / "spool", error)) {
    // CUPS names document files with a leading d and keeps its control files beside them under c.
    if (entry.path().filename().string().starts_with("d")) files.push_back(entry.path());
  }
  // Directory order is arbitrary; the zero-padded numbers make name order job order, d00001-001
  // before d00002-001.
  std::sort(files.begin(), files.end());
  std::vector<std::string> documents;
  for (const fs::path& file : files) {
    std::ifstream in(file, std::ios::binary);
    documents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return documents;
}

// While stopped, the service answers nothing, yet the kernel still queues new connections to its
// socket, so a client waits instead of being refused.
void PrintServer::pause() {
  if (daemon_ > 0) ::kill(daemon_, SIGSTOP);
}

void PrintServer::resume() {
  // The check matters in both: kill with 0 would signal the test's whole process group.
  if (daemon_ > 0) ::kill(daemon_, SIGCONT);
}

}  // namespace testing_support
