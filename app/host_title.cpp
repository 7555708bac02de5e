/*
 * Composes the host window's title from plain values in one function, while another gathers those
 * values from the settings and the record store, so the first title and later updates come out
 * alike.
 */
#include "app/host_title.h"

#include "app/runtime.h"
#include "app/settings.h"
#include "store/index_file_parts.h"
#include "store/record_store.h"

namespace app {
namespace {

std::string with_thousands(std::int64_t number) {
  std::string digits = std::to_string(number < 0 ? -number : number);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits left are a multiple of three: 1234 gets one at i = 1,
    // giving 1,234; the test on i keeps 123 from starting with a comma.
    if (i != 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return number < 0 ? "-" + grouped : grouped;
}

}  // namespace

std::string host_title_text(std::string_view program_title, std::string_view file_name,
                            std::int64_t record_count, bool modified) {
  std::string title(program_title);
  if (!file_name.empty()) title += " - " + std::string(file_name);
  title += " (" + with_thousands(record_count) + ")";
  if (modified) title += " *";
  return title;
}

std::string host_title_now() {
  // For the default index the name comes from the settings, and current_file_name is not
  // consulted.
  std::string_view file = store::records.current_file == store::CurrentFile::default_index
                              ? std::string_view(settings.index_file_name)
                              : store::file_name_part(store::records.current_file_name);
  return host_title_text(settings.program_title, file, store::records.record_count,
                         store::records.modified);
}

void show_host_title() {
  runtime::set_host_window_title(host_title_now());
  // Passes the function itself, not its text, so a later call reads the state afresh.
  runtime::set_host_window_title_source(host_title_now);
}

}  // namespace app
