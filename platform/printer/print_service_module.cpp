// The entry point of print_service.so, the one name the module shows the program.

#include "platform/printer/print_service.h"

extern "C" __attribute__((visibility("default"))) platform::printer::PrintService*
kelmar_print_service() {
  return &platform::printer::make_print_service();
}

static_assert(
    std::is_same_v<decltype(&kelmar_print_service), platform::printer::PrintServiceEntry>);
