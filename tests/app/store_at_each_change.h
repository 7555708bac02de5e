#pragma once
// A file service that keeps the store as it is at each change the journal makes durable: the
// bytes a Write would write then, from the store as loaded on.

#include <set>
#include <string>
#include <vector>

#include "platform/files/file_service.h"
#include "tests/support/records.h"

namespace testing_support {

class StoreAtEachChange : public platform::files::PosixFileService {
 public:
  explicit StoreAtEachChange(std::string loaded) : stores{std::move(loaded)} {}
  std::vector<std::string> stores;

  int open(const std::string& path, platform::files::OpenKind kind, unsigned bits,
           int& handle) override {
    int result = PosixFileService::open(path, kind, bits, handle);
    if (result == 0 && path.find(".journal") != std::string::npos) journal_handles_.insert(handle);
    return result;
  }
  int close(int handle) override {
    journal_handles_.erase(handle);
    return PosixFileService::close(handle);
  }
  int sync_data(int handle) override {
    int result = PosixFileService::sync_data(handle);
    if (journal_handles_.count(handle) != 0) stores.push_back(index_bytes(records_held()));
    return result;
  }

 private:
  std::set<int> journal_handles_;
};

}  // namespace testing_support
