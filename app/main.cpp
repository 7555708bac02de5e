#include "app/startup.h"
#include "interchange/subcommands.h"
#include "platform/run.h"

int main(int argc, char** argv) {
  platform::fail_writes_past_the_size_limit();
  // The subcommands work on index files alone: no window, no run of the program. They are
  // dispatched before the window's options are read.
  if (argc > 1 && interchange::is_subcommand(argv[1])) {
    return interchange::run_subcommand(argc, argv);
  }
  return platform::run_main(argc, argv, app::run_kelmar, interchange::subcommand_summaries());
}
