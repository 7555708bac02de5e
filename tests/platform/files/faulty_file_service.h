#pragma once
// A file service for tests: the real file system, except for the calls told to fail.

#include <map>
#include <string>
#include <utility>

#include "platform/files/file_service.h"

namespace testing_support {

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
    if (int error = fault(FileCall::open)) return error;
    return PosixFileService::open(path, kind, bits, handle);
  }
  int read(int handle, char* buffer, std::size_t size, std::size_t& got) override {
    if (int error = fault(FileCall::read)) return error;
    return PosixFileService::read(handle, buffer, size, got);
  }
  int write(int handle, const char* data, std::size_t size) override {
    if (int error = fault(FileCall::write)) {
      // A full disk takes part of the bytes before it refuses the rest.
      PosixFileService::write(handle, data, size / 2);
      return error;
    }
    return PosixFileService::write(handle, data, size);
  }
  int sync(int handle) override {
    if (int error = fault(FileCall::sync)) return error;
    return PosixFileService::sync(handle);
  }
  int set_permissions(int handle, unsigned bits) override {
    if (int error = fault(FileCall::set_permissions)) return error;
    return PosixFileService::set_permissions(handle, bits);
  }
  int close(int handle) override {
    int error = fault(FileCall::close);
    // The descriptor goes either way, as a failing close(2) leaves it closed.
    int result = PosixFileService::close(handle);
    return error != 0 ? error : result;
  }
  int rename(const std::string& from, const std::string& to) override {
    if (int error = fault(FileCall::rename)) return error;
    return PosixFileService::rename(from, to);
  }
  int link(const std::string& existing, const std::string& new_name) override {
    if (int error = fault(FileCall::link)) return error;
    return PosixFileService::link(existing, new_name);
  }
  int remove(const std::string& path) override {
    if (int error = fault(FileCall::remove)) return error;
    return PosixFileService::remove(path);
  }

 private:
  struct Fault {
    int error_number = 0;
    int nth = 1;
  };

  int fault(FileCall call) {
    int count = ++calls_[call];
    auto found = faults_.find(call);
    if (found == faults_.end()) return 0;
    const Fault& planned = found->second;
    return planned.nth == 0 || planned.nth == count ? planned.error_number : 0;
  }

  std::map<FileCall, Fault> faults_;
  std::map<FileCall, int> calls_;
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
