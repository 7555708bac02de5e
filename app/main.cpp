#include "app/startup.h"
#include "platform/machine.h"

int main(int argc, char** argv) {
  return platform::run_main(argc, argv, app::run_kelmar);
}
