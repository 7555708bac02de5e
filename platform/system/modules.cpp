/*
 * Turns a Module value into a function address: one helper names the shared object and its symbol,
 * another the folder, and module_entry joins them, loads the library and looks the symbol up.
 * Addresses found are kept in a static array indexed by the enum value, so later calls return
 * before any loading. A failure leaves its slot null, and the next call tries again.
 */
#include "platform/system/modules.h"

#include <dlfcn.h>

#include <array>

#include "platform/system/brought_files.h"

namespace platform::system {
namespace {

struct ModuleFile {
  const char* file_name;
  const char* entry_name;
};

ModuleFile file_of(Module module) {
  switch (module) {
    case Module::pdf_renderer:
      return {"pdf_renderer.so", "kelmar_pdf_renderer"};
    case Module::print_service:
      return {"print_service.so", "kelmar_print_service"};
    case Module::terminal:
      return {"terminal.so", "kelmar_terminal_state"};
  }
  return {"", ""};
}

const std::string& modules_directory() {
  static const std::string directory = brought_files().tools_directory;
  return directory;
}

}  // namespace

void* module_entry(Module module, std::string& error) {
  // One slot for each enumerator: with a fourth Module, at(3) would throw std::out_of_range until
  // the array grows.
  static std::array<void*, 3> entries{};
  void*& entry = entries.at(static_cast<std::size_t>(module));
  if (entry != nullptr) return entry;
  ModuleFile file = file_of(module);
  if (modules_directory().empty()) {
    error =
        std::string("the program's folder is not known, so ") + file.file_name + " cannot be found";
    return nullptr;
  }
  std::string path = modules_directory() + file.file_name;
  // Never closed: what a module made (fonts, threads, caches) may live to the end of the run.
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = ::dlerror();
    error = reason != nullptr ? reason : path + " cannot be loaded";
    return nullptr;
  }
  entry = ::dlsym(library, file.entry_name);
  if (entry == nullptr) error = path + " has no " + file.entry_name;
  return entry;
}

}  // namespace platform::system
