// One Read of an index file in a fresh process, headless, with nothing else done: the first
// read of a run, into memory the process never had, which the index bench times next to `cat`
// of the same file. Prints the milliseconds the read took; exit status 0 when the file was read
// whole.

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/headless/headless_backend.h"
#include "platform/machine.h"
#include "store/index_file_parts.h"
#include "store/record_store.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kelmar_read_once FILE RECORDS\n");
    return 2;
  }
  platform::Options options;
  options.headless = true;
  platform::Machine machine(options, platform::make_headless_backend());
  long long records = std::atoll(argv[2]);
  store::create_store((records + 1) * store::record_length);
  auto start = std::chrono::steady_clock::now();
  bool read = store::load_index(argv[1]).ok();
  std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
  if (!read || store::records.record_count != records) return 1;
  std::printf("%.3f\n", took.count());
  return 0;
}
