/*
 * Fetches the print service from its separately loaded module: a null entry point becomes a null
 * service, and the default queue is asked for by an empty name.
 */
#include "platform/printer/print_service.h"
#include "platform/system/modules.h"

namespace platform::printer {

PrintService* load_print_service(std::string& error) {
  auto entry = reinterpret_cast<PrintServiceEntry>(
      system::module_entry(system::Module::print_service, error));
  return entry != nullptr ? entry() : nullptr;
}

bool print_service_has_default_queue() {
  std::string unloaded;
  PrintService* service = load_print_service(unloaded);
  return service != nullptr && service->has_queue("");
}

}  // namespace platform::printer
