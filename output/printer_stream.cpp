#include "output/printer_stream.h"

#include <charconv>

#include "store/record_store.h"

namespace output {
namespace {

constexpr std::size_t index_line_length = 83;

std::string labelled_value(std::string_view label, std::string_view value) {
  std::string result(label);
  result += double_strike_on;
  result += value;
  result += double_strike_off;
  result += line_end;
  return result;
}

}  // namespace

std::string ending() {
  return std::string(form_feed) + std::string(printer_reset);
}

std::string short_name(std::string_view file_name) {
  std::size_t slash = file_name.rfind('/');
  if (slash == std::string_view::npos) return std::string(file_name);
  return std::string(file_name.substr(slash + 1));
}

std::string header(std::string_view short_name, std::int32_t record_count, std::string_view date,
                   std::string_view time) {
  std::string result(double_strike_on);
  result += short_name;
  result += " (" + std::to_string(record_count) + " files)";
  result += std::string(20, ' ');
  result += date;
  result += std::string(4, ' ');
  result += time;
  result += double_strike_off;
  result += line_end;
  result += line_end;
  return result;
}

std::string index_heading() {
  std::string heading = std::string(10, ' ') + "Recipe" + std::string(16, ' ') + "Category" +
                        std::string(9, ' ') + "Source" + std::string(16, ' ') + "Pg #  File #";
  return std::string(underline_on) + heading + std::string(underline_off) + std::string(line_end);
}

std::string index_line(std::string_view record_line, std::int32_t file_number) {
  std::string result;
  append_index_line(result, record_line, file_number);
  return result;
}

void append_index_line(std::string& stream, std::string_view record_line,
                       std::int32_t file_number) {
  std::size_t start = stream.size();
  std::string_view kept = record_line.substr(0, index_line_length);
  stream += kept;
  stream.append(index_line_length - kept.size(), ' ');
  char digits[16];
  std::size_t length = static_cast<std::size_t>(
      std::to_chars(digits, digits + sizeof digits, file_number).ptr - digits);
  stream.replace(start + index_line_length - length, length, digits, length);
  stream += line_end;
}

std::string record_block(std::string_view record_line, std::int32_t file_number) {
  std::string result =
      labelled_value("  Recipe: ", store::field_text(record_line, store::recipe_field));
  result += labelled_value("Category: ", store::field_text(record_line, store::category_field));
  result += labelled_value("  Source: ", store::field_text(record_line, store::source_field));
  result += labelled_value("    Page #", store::field_text(record_line, store::page_field));
  result += labelled_value("    File #", std::to_string(file_number));
  result += line_end;
  return result;
}

}  // namespace output
