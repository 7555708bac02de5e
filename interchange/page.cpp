// kelmar export --format html: the collection as one page for a browser, with nothing from
// anywhere else. The records stand in a table sorted by recipe, with links to the letters,
// and again grouped by source; the same records are given as JSON to the page's script,
// which narrows both as the search box is typed in. Every text is escaped for where it
// stands, and the Content-Security-Policy allows the page's own style and script alone, by
// their hashes.

#include <algorithm>
#include <array>
#include <map>
#include <numeric>
#include <string>
#include <vector>

#include "charset/conversion.h"
#include "interchange/command_parts.h"
#include "interchange/commands.h"
#include "interchange/files.h"
#include "interchange/folding.h"
#include "interchange/page_assets.h"
#include "store/index_file_parts.h"
#include "store/record_store.h"

namespace interchange {
namespace {

struct PageRecord {
  std::string_view recipe;  // CP437, as LineFields gives them
  std::string_view category;
  std::string_view source;
  std::string page;  // its digits, or ""
  bool deleted = false;
  std::string recipe_key;  // folded, for the order and the letters
};

std::string page_text(const PageValue& page) {
  if (page.kind == PageKind::number) return std::to_string(page.number);
  if (page.kind == PageKind::text) return std::string(store::without_blanks(page.text));
  return "";
}

// The records to show, sorted by recipe with letters folded, then by their bytes.
std::vector<PageRecord> records_of(const store::RecordLines& lines, DeletedRecords deleted) {
  std::vector<PageRecord> records;
  for (std::size_t slot = 0; slot < lines.size(); ++slot) {
    LineFields fields = fields_of(lines.line(slot));
    if (fields.deleted && deleted == DeletedRecords::left_out) continue;
    records.push_back({fields.recipe, fields.category, fields.source, page_text(fields.page),
                       fields.deleted, folded(fields.recipe)});
  }
  std::stable_sort(records.begin(), records.end(),
                   [](const PageRecord& one, const PageRecord& other) {
                     if (one.recipe_key != other.recipe_key)
                       return one.recipe_key < other.recipe_key;
                     return one.recipe < other.recipe;
                   });
  return records;
}

// The sources in their order (folded, then by bytes), each with its records' places.
struct SourceGroup {
  std::string_view source;
  std::vector<std::size_t> records;
};

std::vector<SourceGroup> groups_of(const std::vector<PageRecord>& records) {
  std::map<std::pair<std::string, std::string_view>, std::vector<std::size_t>> by_source;
  for (std::size_t place = 0; place < records.size(); ++place) {
    by_source[{folded(records[place].source), records[place].source}].push_back(place);
  }
  std::vector<SourceGroup> groups;
  groups.reserve(by_source.size());
  for (auto& [key, places] : by_source) groups.push_back({key.second, std::move(places)});
  return groups;
}

// ---- escaping

// CP437 as HTML text or attribute value: the characters of markup as references, byte 00
// (which HTML may not hold) as the replacement character.
void append_html(std::string& out, std::string_view cp437) {
  std::string utf8;
  charset::append_utf8_of_cp437(utf8, cp437);
  for (char c : utf8) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      case '\0':
        out += "&#xFFFD;";
        break;
      default:
        out.push_back(c);
    }
  }
}

// A JSON string inside a script element: besides JSON's own escapes, no "<", ">" or "&", so
// that no text can end the element or open a comment in it.
void append_script_string(std::string& out, std::string_view cp437) {
  std::string json;
  append_json_string(json, cp437);
  for (char c : json) {
    switch (c) {
      case '<':
        out += "\\u003c";
        break;
      case '>':
        out += "\\u003e";
        break;
      case '&':
        out += "\\u0026";
        break;
      default:
        out.push_back(c);
    }
  }
}

std::string with_thousands(std::size_t number) {
  std::string digits = std::to_string(number);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

// ---- the page

void append_head(std::string& out, std::string_view name, const std::string& date) {
  out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
  out += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
  out +=
      "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; script-src "
      "'sha256-";
  out += page_script_sha256;
  out += "'; style-src 'sha256-";
  out += page_style_sha256;
  out += "'; base-uri 'none'; form-action 'none'\">\n";
  out += "<meta name=\"generator\" content=\"Kelmar\">\n<title>";
  append_html(out, name);
  out += ": recipes, " + date + "</title>\n<style>";
  out += page_style;
  out += "</style>\n</head>\n";
}

void append_header(std::string& out, std::string_view name, const std::string& date,
                   const std::vector<PageRecord>& records,
                   const std::array<std::size_t, 26>& letter_rows) {
  out += "<body>\n<header>\n<h1>";
  append_html(out, name);
  out += "</h1>\n<p>Recipes of the index, as of " + date + "</p>\n";
  out += "<nav aria-label=\"Recipes by their first letter\">";
  for (std::size_t letter = 0; letter < 26; ++letter) {
    std::string capital(1, static_cast<char>('A' + letter));
    if (letter_rows[letter] < records.size()) {
      out.append("<a href=\"#letter-").append(capital).append("\">").append(capital).append("</a>");
    } else {
      out += "<span>" + capital + "</span>";
    }
  }
  out += "<a class=\"view\" href=\"#by-source\">By source</a></nav>\n";
  // Without the script the box could do nothing: the script shows it.
  out += "<form role=\"search\" hidden>\n<label for=\"search\">Search the recipes</label>\n";
  out +=
      "<input id=\"search\" type=\"search\" autocomplete=\"off\" spellcheck=\"false\" "
      "placeholder=\"apple pie, &quot;two words&quot;\">\n</form>\n";
  out += "<p id=\"shown\" aria-live=\"polite\">" + with_thousands(records.size()) +
         (records.size() == 1 ? " recipe" : " recipes") + "</p>\n</header>\n<main>\n";
}

// The rows in groups of this many, each a tbody of its own: the browser lays out only the
// groups near the screen, which keeps a search of a large collection quick.
constexpr std::size_t rows_a_group = 100;

void append_table(std::string& out, const std::vector<PageRecord>& records,
                  const std::array<std::size_t, 26>& letter_rows) {
  out +=
      "<table id=\"records\">\n<thead><tr><th scope=\"col\">Recipe</th>"
      "<th scope=\"col\">Category</th><th scope=\"col\">Source</th>"
      "<th scope=\"col\">Page</th></tr></thead>\n";
  std::vector<int> letter_at(records.size(), -1);
  for (std::size_t letter = 0; letter < 26; ++letter) {
    if (letter_rows[letter] < records.size())
      letter_at[letter_rows[letter]] = static_cast<int>(letter);
  }
  for (std::size_t place = 0; place < records.size(); ++place) {
    if (place % rows_a_group == 0) out += place == 0 ? "<tbody>\n" : "</tbody>\n<tbody>\n";
    const PageRecord& record = records[place];
    out += "<tr";
    if (letter_at[place] >= 0) {
      out += " id=\"letter-" + std::string(1, static_cast<char>('A' + letter_at[place])) + "\"";
    }
    if (record.deleted) out += " class=\"deleted\"";
    out += "><td>";
    if (record.deleted) {
      out += "<del>";
      append_html(out, record.recipe);
      out += "</del> <span class=\"note\">(deleted)</span>";
    } else {
      append_html(out, record.recipe);
    }
    out += "</td><td>";
    append_html(out, record.category);
    out += "</td><td>";
    append_html(out, record.source);
    out += "</td><td>" + record.page + "</td></tr>\n";
  }
  out += records.empty() ? "<tbody></tbody>\n</table>\n" : "</tbody>\n</table>\n";
}

void append_sources(std::string& out, const std::vector<PageRecord>& records,
                    const std::vector<SourceGroup>& groups) {
  out +=
      "<section class=\"sources\" id=\"by-source\" aria-labelledby=\"by-source-title\">\n"
      "<h2 id=\"by-source-title\">By source</h2>\n";
  for (const SourceGroup& group : groups) {
    out += "<section>\n<h3>";
    if (group.source.empty()) {
      out += "Without a source";
    } else {
      append_html(out, group.source);
    }
    out +=
        " <span class=\"count\">(" + with_thousands(group.records.size()) + ")</span></h3>\n<ul>\n";
    for (std::size_t place : group.records) {
      const PageRecord& record = records[place];
      out += "<li><span>";
      if (record.deleted) out += "<del>";
      append_html(out, record.recipe);
      if (record.deleted) out += "</del> (deleted)";
      out += "</span><span class=\"pages\">";
      if (!record.page.empty()) out += "p. " + record.page;
      out += "</span></li>\n";
    }
    out += "</ul>\n</section>\n";
  }
  out += "</section>\n</main>\n";
}

// The fold table of the search, from the same folding as dupes and find --fold: each
// character of the code page whose folded form differs from it.
void append_fold_table(std::string& out) {
  out += "\"fold\":{";
  bool first = true;
  for (int byte = 1; byte < 256; ++byte) {
    std::string character(1, static_cast<char>(byte));
    std::string form = folded_letters(character);
    if (form == character) continue;
    if (!first) out.push_back(',');
    first = false;
    append_script_string(out, character);
    out.push_back(':');
    append_script_string(out, form);
  }
  out += "}";
}

void append_data(std::string& out, const std::vector<PageRecord>& records,
                 const std::vector<SourceGroup>& groups) {
  out += "<script type=\"application/json\" id=\"records-data\">{";
  append_fold_table(out);
  out += ",\n\"records\":[";
  for (std::size_t place = 0; place < records.size(); ++place) {
    const PageRecord& record = records[place];
    out += place == 0 ? "\n[" : ",\n[";
    append_script_string(out, record.recipe);
    out.push_back(',');
    append_script_string(out, record.category);
    out.push_back(',');
    append_script_string(out, record.source);
    out += ",\"" + record.page + "\"]";
  }
  out += "],\n\"sourceOrder\":[";
  bool first = true;
  for (const SourceGroup& group : groups) {
    for (std::size_t place : group.records) {
      if (!first) out.push_back(',');
      first = false;
      out += std::to_string(place);
    }
  }
  out += "],\n\"groupSizes\":[";
  for (std::size_t group = 0; group < groups.size(); ++group) {
    if (group > 0) out.push_back(',');
    out += std::to_string(groups[group].records.size());
  }
  out += "],\n\"rowsAGroup\":" + std::to_string(rows_a_group) + "}</script>\n<script>";
  out += page_script;
  out += "</script>\n</body>\n</html>\n";
}

}  // namespace

int export_page(const std::string& index, const std::string& out, DeletedRecords deleted) {
  if (!out.empty() && same_file(index, out)) {
    say("export", out + " is the index itself; nothing written");
    return exit_refused;
  }
  HoldingSink held;
  std::string failure = hold_index_lines(index, held);
  if (!failure.empty()) {
    say("export", index + ": " + failure);
    return exit_trouble;
  }
  std::vector<PageRecord> records = records_of(held.lines, deleted);
  std::vector<SourceGroup> groups = groups_of(records);
  // The first row of each letter A-Z; records.size() for a letter no recipe begins with.
  std::array<std::size_t, 26> letter_rows;
  letter_rows.fill(records.size());
  for (std::size_t place = records.size(); place-- > 0;) {
    const std::string& key = records[place].recipe_key;
    if (!key.empty() && key[0] >= 'a' && key[0] <= 'z') letter_rows[key[0] - 'a'] = place;
  }
  failure = open_output(out);
  if (!failure.empty()) {
    say("export", out + ": " + failure);
    return exit_trouble;
  }
  const std::string name(store::file_name_part(index));
  const std::string date = today_text();
  OutputBlocks output;
  std::string& text = output.text();
  append_head(text, name, date);
  append_header(text, name, date, records, letter_rows);
  append_table(text, records, letter_rows);
  output.pass_on();
  append_sources(text, records, groups);
  output.pass_on();
  append_data(text, records, groups);
  failure = output.finish();
  if (!failure.empty()) {
    say("export", (out.empty() ? std::string("standard output") : out) + ": " + failure);
    return exit_trouble;
  }
  return exit_done;
}

}  // namespace interchange
