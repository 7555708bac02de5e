#include "app/startup.h"
#include "platform/machine.h"

int main(int argc, char** argv) {
  // Subcommands that work on index files without a window are dispatched here, before the
  // window's options are read.

  return platform::run_main(argc, argv, app::run_kelmar);
}
