#pragma once
// A print service of the test's own: the system's cupsd, started with a configuration, a spool
// and a socket in a scratch folder, whose queues print to printers that the test plays itself
// (each a listening socket on 127.0.0.1 that keeps what each job sends it). This process and
// the children it starts talk to it (CUPS_SERVER) and to nothing of the machine's own printing.

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace testing_support {

enum class QueueState { idle, stopped };
enum class QueueAccepts { jobs, nothing };

struct PrintQueue {
  std::string name;
  QueueState state = QueueState::idle;
  QueueAccepts accepts = QueueAccepts::jobs;
  bool is_default = false;
};

class PrintServer {
 public:
  explicit PrintServer(const std::vector<PrintQueue>& queues);
  ~PrintServer();
  PrintServer(const PrintServer&) = delete;
  PrintServer& operator=(const PrintServer&) = delete;

  // "" once the service answers; else why it cannot run here (for GTEST_SKIP).
  const std::string& unavailable() const { return unavailable_; }

  // The bytes of the next job the queue's printer is sent, once the job has ended; "(nothing)"
  // when none arrives within the deadline.
  std::string next_printed(const std::string& queue, std::chrono::seconds deadline);

  // The documents of the jobs that the service holds in its spool, in the order they came.
  std::vector<std::string> spooled_documents() const;

  // The service stops answering (SIGSTOP) until it is resumed.
  void pause();
  void resume();

 private:
  struct Printer;
  void start(const std::vector<PrintQueue>& queues);

  std::filesystem::path root_;
  std::vector<std::unique_ptr<Printer>> printers_;
  pid_t daemon_ = 0;
  std::string unavailable_;
};

}  // namespace testing_support
