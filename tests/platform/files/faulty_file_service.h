#pragma once
// A file service for tests: the real file system, except for the calls told to fail.

#include <cstdlib>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/files/file_service.h"

namespace testing_support {

// The journal and the rescue copies live in the state folder ($XDG_STATE_HOME); the services
// below leave calls there alone, so that a test of a save or a printout fails that work alone.
class StateFolderCalls {
 public:
  static bool in_state_folder(const std::string& path) {
    const char* state = std::getenv("XDG_STATE_HOME");
    return state != nullptr && *state != '\0' && path.starts_with(state);
  }
  void opened(const std::string& path, int handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (in_state_folder(path)) handles_.insert(handle);
  }
  bool is_state_handle(int handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    return handles_.count(handle) != 0;
  }
  void closed(int handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    handles_.erase(handle);
  }

 private:
  std::mutex mutex_;
  std::set<int> handles_;
};

enum class FileCall { open, read, write, sync, set_permissions, close, rename, link, remove };

class FaultyFileService : public platform::files::PosixFileService {
 public:
  // The nth call of that kind from now on (counted from 1) fails with the error number;
  // nth 0 makes every such call fail.
  void fail(FileCall call, int error_number, int nth = 1) {
    faults_[call] = {error_number, nth};
    calls_[call] = 0;
  }
  int calls(FileCall call) const {
    auto found = calls_.find(call);
    return found == calls_.end() ? 0 : found->second;
  }

  int open(const std::string& path, platform::files::OpenKind kind, unsigned bits,
           int& handle) override {
    if (state_.in_state_folder(path)) {
      int result = PosixFileService::open(path, kind, bits, handle);
      if (result == 0) state_.opened(path, handle);
      return result;
    }
    if (int error = fault(FileCall::open)) return error;
    return PosixFileService::open(path, kind, bits, handle);
  }
  int read(int handle, char* buffer, std::size_t size, std::size_t& got) override {
    if (state_.is_state_handle(handle)) return PosixFileService::read(handle, buffer, size, got);
    if (int error = fault(FileCall::read)) return error;
    return PosixFileService::read(handle, buffer, size, got);
  }
  int read_at(int handle, std::int64_t offset, char* buffer, std::size_t size,
              std::size_t& got) override {
    if (int error = fault(FileCall::read)) return error;
    return PosixFileService::read_at(handle, offset, buffer, size, got);
  }
  int write(int handle, const char* data, std::size_t size) override {
    if (state_.is_state_handle(handle)) return PosixFileService::write(handle, data, size);
    if (int error = fault(FileCall::write)) {
      // A full disk takes part of the bytes before it refuses the rest.
      PosixFileService::write(handle, data, size / 2);
      return error;
    }
    return PosixFileService::write(handle, data, size);
  }
  int sync(int handle) override {
    if (state_.is_state_handle(handle)) return PosixFileService::sync(handle);
    if (int error = fault(FileCall::sync)) return error;
    return PosixFileService::sync(handle);
  }
  int set_permissions(int handle, unsigned bits) override {
    if (int error = fault(FileCall::set_permissions)) return error;
    return PosixFileService::set_permissions(handle, bits);
  }
  int close(int handle) override {
    if (state_.is_state_handle(handle)) {
      state_.closed(handle);
      return PosixFileService::close(handle);
    }
    int error = fault(FileCall::close);
    // The descriptor goes either way, as a failing close(2) leaves it closed.
    int result = PosixFileService::close(handle);
    return error != 0 ? error : result;
  }
  int rename(const std::string& from, const std::string& to) override {
    if (state_.in_state_folder(from)) return PosixFileService::rename(from, to);
    if (int error = fault(FileCall::rename)) return error;
    return PosixFileService::rename(from, to);
  }
  int link(const std::string& existing, const std::string& new_name) override {
    if (state_.in_state_folder(existing)) return PosixFileService::link(existing, new_name);
    if (int error = fault(FileCall::link)) return error;
    return PosixFileService::link(existing, new_name);
  }
  int remove(const std::string& path) override {
    if (state_.in_state_folder(path)) return PosixFileService::remove(path);
    if (int error = fault(FileCall::remove)) return error;
    return PosixFileService::remove(path);
  }

 private:
  struct Fault {
    int error_number = 0;
    int nth = 1;
  };

  int fault(FileCall call) {
    // The loader reads parts of a file from several threads at once.
    std::lock_guard<std::mutex> lock(mutex_);
    int count = ++calls_[call];
    auto found = faults_.find(call);
    if (found == faults_.end()) return 0;
    const Fault& planned = found->second;
    return planned.nth == 0 || planned.nth == count ? planned.error_number : 0;
  }

  StateFolderCalls state_;
  std::mutex mutex_;
  std::map<FileCall, Fault> faults_;
  std::map<FileCall, int> calls_;
};

enum class Persistence {
  transient,   // that call alone fails
  persistent,  // that call and every later call of the same kind fail
};

// A file service for tests that fails the k-th call of a piece of work, whatever the call:
// counting starts at the first inspection that does not follow links (where an output
// channel starts to open) or at the first open for writing (where an append channel opens),
// so that the file selector, the question about an existing file and the printer's
// readiness, which come before, are left alone.
class StepFaultService : public platform::files::PosixFileService {
 public:
  // k 0: nothing fails; the calls are only counted.
  void fail_at(int k, int error_number, Persistence persistence) {
    fail_at_ = k;
    error_number_ = error_number;
    persistence_ = persistence;
  }
  // Every link refused, as on a file system without hard links.
  void refuse_links(int error_number) { link_error_ = error_number; }
  int calls_counted() const { return count_; }
  // What the k-th call counted was (from 1), for the messages of a test.
  std::string call_name(int k) const {
    return k >= 1 && k <= static_cast<int>(names_.size()) ? names_[k - 1] : "?";
  }
  // The failure set by fail_at, as "call 3 (open) failing once", for the messages of a test.
  std::string failure() const {
    return "call " + std::to_string(fail_at_) + " (" + call_name(fail_at_) + ") failing" +
           (persistence_ == Persistence::persistent ? " for good" : " once");
  }

  int inspect(const std::string& path, platform::files::FollowLinks follow,
              platform::files::FileInfo& info) override {
    if (state_.in_state_folder(path)) return PosixFileService::inspect(path, follow, info);
    if (follow == platform::files::FollowLinks::no) start_counting();
    if (int error = step("inspect")) return error;
    return PosixFileService::inspect(path, follow, info);
  }
  int read_link(const std::string& path, std::string& target) override {
    if (state_.in_state_folder(path)) return PosixFileService::read_link(path, target);
    if (int error = step("read_link")) return error;
    return PosixFileService::read_link(path, target);
  }
  int can_write(const std::string& path) override {
    if (state_.in_state_folder(path)) return PosixFileService::can_write(path);
    if (int error = step("can_write")) return error;
    return PosixFileService::can_write(path);
  }
  int open(const std::string& path, platform::files::OpenKind kind, unsigned bits,
           int& handle) override {
    if (state_.in_state_folder(path)) {
      int result = PosixFileService::open(path, kind, bits, handle);
      if (result == 0) state_.opened(path, handle);
      return result;
    }
    if (kind != platform::files::OpenKind::read) start_counting();
    if (int error = step("open")) return error;
    return PosixFileService::open(path, kind, bits, handle);
  }
  int read(int handle, char* buffer, std::size_t size, std::size_t& got) override {
    if (state_.is_state_handle(handle)) return PosixFileService::read(handle, buffer, size, got);
    if (int error = step("read")) return error;
    return PosixFileService::read(handle, buffer, size, got);
  }
  int read_at(int handle, std::int64_t offset, char* buffer, std::size_t size,
              std::size_t& got) override {
    if (state_.is_state_handle(handle)) {
      return PosixFileService::read_at(handle, offset, buffer, size, got);
    }
    if (int error = step("read")) return error;
    return PosixFileService::read_at(handle, offset, buffer, size, got);
  }
  int write(int handle, const char* data, std::size_t size) override {
    if (state_.is_state_handle(handle)) return PosixFileService::write(handle, data, size);
    if (int error = step("write")) {
      // A full disk takes part of the bytes before it refuses the rest.
      PosixFileService::write(handle, data, size / 2);
      return error;
    }
    return PosixFileService::write(handle, data, size);
  }
  int sync(int handle) override {
    if (state_.is_state_handle(handle)) return PosixFileService::sync(handle);
    if (int error = step("sync")) return error;
    return PosixFileService::sync(handle);
  }
  int start_writeback(int handle) override {
    if (state_.is_state_handle(handle)) return PosixFileService::start_writeback(handle);
    if (int error = step("start_writeback")) return error;
    return PosixFileService::start_writeback(handle);
  }
  int set_permissions(int handle, unsigned bits) override {
    if (state_.is_state_handle(handle)) return PosixFileService::set_permissions(handle, bits);
    if (int error = step("set_permissions")) return error;
    return PosixFileService::set_permissions(handle, bits);
  }
  int set_owner(int handle, unsigned owner, unsigned group) override {
    if (state_.is_state_handle(handle)) return PosixFileService::set_owner(handle, owner, group);
    if (int error = step("set_owner")) return error;
    return PosixFileService::set_owner(handle, owner, group);
  }
  int close(int handle) override {
    if (state_.is_state_handle(handle)) {
      state_.closed(handle);
      return PosixFileService::close(handle);
    }
    int error = step("close");
    int result = PosixFileService::close(handle);
    return error != 0 ? error : result;
  }
  int rename(const std::string& from, const std::string& to) override {
    if (state_.in_state_folder(from)) return PosixFileService::rename(from, to);
    if (int error = step("rename")) return error;
    return PosixFileService::rename(from, to);
  }
  int link(const std::string& existing, const std::string& new_name) override {
    if (state_.in_state_folder(existing)) return PosixFileService::link(existing, new_name);
    if (int error = step("link")) return error;
    if (link_error_ != 0) return link_error_;
    return PosixFileService::link(existing, new_name);
  }
  int remove(const std::string& path) override {
    if (state_.in_state_folder(path)) return PosixFileService::remove(path);
    if (int error = step("remove")) return error;
    return PosixFileService::remove(path);
  }
  int sync_directory(const std::string& directory) override {
    if (state_.in_state_folder(directory)) return PosixFileService::sync_directory(directory);
    if (int error = step("sync_directory")) return error;
    return PosixFileService::sync_directory(directory);
  }

 private:
  void start_counting() {
    std::lock_guard<std::mutex> lock(mutex_);
    counting_ = true;
  }
  int step(const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!counting_) return 0;
    names_.push_back(name);
    ++count_;
    if (fail_at_ == 0) return 0;
    if (count_ == fail_at_) {
      failed_name_ = name;
      return error_number_;
    }
    bool keeps_failing =
        persistence_ == Persistence::persistent && count_ > fail_at_ && name == failed_name_;
    return keeps_failing ? error_number_ : 0;
  }

  StateFolderCalls state_;
  std::mutex mutex_;
  bool counting_ = false;
  int link_error_ = 0;
  int count_ = 0;
  int fail_at_ = 0;
  int error_number_ = 0;
  Persistence persistence_ = Persistence::transient;
  std::string failed_name_;
  std::vector<std::string> names_;
};

// Puts a service in place for the life of the object.
class InstalledFileService {
 public:
  explicit InstalledFileService(platform::files::FileService& service)
      : previous_(platform::files::install_file_service(&service)) {}
  ~InstalledFileService() { platform::files::install_file_service(previous_); }
  InstalledFileService(const InstalledFileService&) = delete;
  InstalledFileService& operator=(const InstalledFileService&) = delete;

 private:
  platform::files::FileService* previous_;
};

}  // namespace testing_support
