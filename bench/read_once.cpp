// One Read of an index file into a fresh process, headless, with nothing else done: what the
// index bench times as a whole process next to `cat` of the same file. Exit status 0 when the
// file was read whole.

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
  if (!store::load_index(argv[1]).ok()) return 1;
  return store::records.record_count == records ? 0 : 1;
}
