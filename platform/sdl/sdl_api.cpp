#include "platform/sdl/private/sdl_api.h"

#include <dlfcn.h>

namespace platform::sdl {
namespace {

// The library's name for programs built against SDL 2, whichever 2.x is installed.
constexpr const char* library_name = "libSDL2-2.0.so.0";

SdlApi api;
bool loaded = false;

}  // namespace

bool load_sdl(std::string& error) {
  if (loaded) return true;
  // Never closed: SDL's own threads and exit handlers may run until the process ends.
  void* library = ::dlopen(library_name, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* reason = ::dlerror();
    error = std::string("the SDL library could not be loaded: ") +
            (reason != nullptr ? reason : library_name);
    return false;
  }
  SdlApi found;
  bool complete = true;
#define KELMAR_SDL_FIND(name)                                                   \
  found.name = reinterpret_cast<decltype(found.name)>(::dlsym(library, #name)); \
  if (found.name == nullptr && complete) {                                      \
    complete = false;                                                           \
    error = std::string("the SDL library has no ") + #name;                     \
  }
  KELMAR_SDL_FUNCTIONS(KELMAR_SDL_FIND)
#undef KELMAR_SDL_FIND
  if (!complete) return false;
  api = found;
  loaded = true;
  return true;
}

const SdlApi& sdl_api() {
  return api;
}

}  // namespace platform::sdl
