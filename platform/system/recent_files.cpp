/*
 * Adds a file to a bookmark list through GLib functions looked up at run time. glib() fills a
 * table of function pointers once, and note_recent_file makes its GLib calls through that table.
 * The list is read whole, changed in memory and written back whole, so a failed read must stop the
 * write.
 */
#include "platform/system/recent_files.h"

#include <dlfcn.h>
#include <glib.h>

namespace platform::system {
namespace {

constexpr const char* glib_library = "libglib-2.0.so.0";
constexpr const char* application_name = "Kelmar";
constexpr const char* application_command = "kelmar %f";
constexpr const char* index_mime_type = "application/x-kelmar-index";

// The few GLib functions the list needs, taken from the library on first use.
struct Glib {
  // decltype only reads the type from glib.h and calls nothing, so these fields need the header
  // but no linking to GLib.
  decltype(&::g_bookmark_file_new) bookmark_file_new = nullptr;
  decltype(&::g_bookmark_file_free) bookmark_file_free = nullptr;
  decltype(&::g_bookmark_file_load_from_file) load_from_file = nullptr;
  decltype(&::g_bookmark_file_to_file) to_file = nullptr;
  decltype(&::g_bookmark_file_set_mime_type) set_mime_type = nullptr;
  decltype(&::g_bookmark_file_add_application) add_application = nullptr;
  decltype(&::g_filename_to_uri) filename_to_uri = nullptr;
  decltype(&::g_file_error_quark) file_error_quark = nullptr;
  decltype(&::g_error_free) error_free = nullptr;
  decltype(&::g_free) free = nullptr;
};

template <typename Function>
bool find(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

const Glib* glib() {
  // The lambda runs once, at the first call, and its null result is kept too: a library that fails
  // to load is not tried again in this run.
  static const Glib* loaded = []() -> const Glib* {
    // Never closed: GLib keeps threads and data of its own once it is in use.
    void* library = ::dlopen(glib_library, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return nullptr;
    static Glib functions;
    bool complete = find(library, "g_bookmark_file_new", functions.bookmark_file_new) &&
                    find(library, "g_bookmark_file_free", functions.bookmark_file_free) &&
                    find(library, "g_bookmark_file_load_from_file", functions.load_from_file) &&
                    find(library, "g_bookmark_file_to_file", functions.to_file) &&
                    find(library, "g_bookmark_file_set_mime_type", functions.set_mime_type) &&
                    find(library, "g_bookmark_file_add_application", functions.add_application) &&
                    find(library, "g_filename_to_uri", functions.filename_to_uri) &&
                    find(library, "g_file_error_quark", functions.file_error_quark) &&
                    find(library, "g_error_free", functions.error_free) &&
                    find(library, "g_free", functions.free);
    return complete ? &functions : nullptr;
  }();
  return loaded;
}

}  // namespace

bool note_recent_file(const std::string& list_file, const std::string& path) {
  const Glib* g = glib();
  if (g == nullptr) return false;
  // Null for a relative path, among others; no list has been made yet, so there is nothing to
  // free.
  gchar* uri = g->filename_to_uri(path.c_str(), nullptr, nullptr);
  if (uri == nullptr) return false;
  GBookmarkFile* list = g->bookmark_file_new();
  GError* error = nullptr;
  bool readable = g->load_from_file(list, list_file.c_str(), &error) != FALSE;
  // Error codes have meaning only within their domain, so both are compared. Only a missing file
  // passes as an empty list; a malformed or forbidden one keeps readable false, and to_file is not
  // called on it.
  if (!readable && error != nullptr && error->domain == g->file_error_quark() &&
      error->code == G_FILE_ERROR_NOENT) {
    readable = true;  // no list yet: this one begins it
  }
  if (error != nullptr) g->error_free(error);
  bool written = false;
  if (readable) {
    g->set_mime_type(list, uri, index_mime_type);
    g->add_application(list, uri, application_name, application_command);
    written = g->to_file(list, list_file.c_str(), nullptr) != FALSE;
  }
  g->bookmark_file_free(list);
  g->free(uri);
  return written;
}

}  // namespace platform::system
