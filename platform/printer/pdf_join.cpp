/*
 * Joins several PDF documents into one by copying their objects under new numbers. read_part()
 * cuts a part into objects by its cross-reference table; add() gives them the next free numbers,
 * rewrites the references between them and passes the result to the writer at once. finish() comes
 * last and writes what the parts share: the page tree, the document information, the catalogue and
 * a new table. offsets_ ties the steps together, as its slot i holds the output position of object
 * i + 1. The first failure sticks, and later calls return false.
 */
#include "platform/printer/pdf_join.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>

namespace platform::printer {
namespace {

bool is_word_character(char character) {
  // The point and the minus sign count as well, so the 5 of 0.5 or -5 is not taken for the start
  // of an object number.
  return (character >= '0' && character <= '9') || (character >= 'a' && character <= 'z') ||
         (character >= 'A' && character <= 'Z') || character == '.' || character == '-';
}

// The whole number at the start of `text`, after blanks; `text` goes on after it.
std::optional<long> take_number(std::string_view& text) {
  std::size_t start = text.find_first_not_of(" \r\n");
  if (start == std::string_view::npos) return std::nullopt;
  long value = 0;
  auto [end, error] = std::from_chars(text.data() + start, text.data() + text.size(), value);
  if (error != std::errc{}) return std::nullopt;
  // Reached only on success; a failed read leaves `text` where it was.
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return value;
}

// The object number that `key` (such as "/Root") refers to in `text`, "/Root 12 0 R".
std::optional<long> reference_after(std::string_view text, std::string_view key) {
  std::size_t at = text.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  text.remove_prefix(at + key.size());
  std::optional<long> number = take_number(text);
  // Only generation 0 is accepted: "/Root 12 0 R" leaves " 0 R" after the 12, while "/Root 12 1 R"
  // yields nothing.
  if (!number || !text.starts_with(" 0 R")) return std::nullopt;
  return number;
}

struct Object {
  long number = 0;
  std::string_view bytes;  // from "N 0 obj" to the next object or the cross-reference table
};

// A part as cairo writes it: its objects in the order they lie, and what its trailer names.
struct Part {
  std::string_view header;  // up to the first object
  std::vector<Object> objects;
  long root = 0;
  long information = 0;
};

std::optional<Part> read_part(std::string_view pdf) {
  // Searched from the end, because the last startxref is the one in force.
  std::size_t start_at = pdf.rfind("startxref");
  if (start_at == std::string_view::npos) return std::nullopt;
  std::string_view rest = pdf.substr(start_at + 9);
  std::optional<long> table_at = take_number(rest);
  if (!table_at || *table_at < 0 || static_cast<std::size_t>(*table_at) >= pdf.size())
    return std::nullopt;
  std::string_view table = pdf.substr(static_cast<std::size_t>(*table_at));
  if (!table.starts_with("xref")) return std::nullopt;
  table.remove_prefix(4);
  std::optional<long> first = take_number(table);
  std::optional<long> count = take_number(table);
  // The table must start at object 0, so that an entry's index in the loop below is its object
  // number.
  if (first != 0 || !count || *count < 1) return std::nullopt;
  Part part;
  std::vector<std::pair<std::size_t, long>> places;  // offset, object number
  for (long number = 0; number < *count; ++number) {
    std::optional<long> offset = take_number(table);
    std::optional<long> generation = take_number(table);
    std::size_t kind_at = table.find_first_not_of(' ');
    if (!offset || !generation || kind_at == std::string_view::npos) return std::nullopt;
    char kind = table[kind_at];
    table.remove_prefix(kind_at + 1);
    if (kind != 'n' && kind != 'f') return std::nullopt;
    // An object in use has to lie before the table, which keeps the slices below within the file.
    if (kind == 'n' && (*offset <= 0 || *offset >= *table_at)) return std::nullopt;
    if (kind == 'n') places.emplace_back(static_cast<std::size_t>(*offset), number);
  }
  // `table` now begins after the last entry, so these keys are looked for from there on.
  std::optional<long> root = reference_after(table, "/Root");
  std::optional<long> information = reference_after(table, "/Info");
  if (places.empty() || !root || !information) return std::nullopt;
  part.root = *root;
  part.information = *information;
  // The entries come by object number; sorted by offset, each object ends where the next one
  // begins, and the last one at the table.
  std::sort(places.begin(), places.end());
  part.header = pdf.substr(0, places.front().first);
  for (std::size_t i = 0; i < places.size(); ++i) {
    std::size_t end =
        i + 1 < places.size() ? places[i + 1].first : static_cast<std::size_t>(*table_at);
    std::string_view bytes = pdf.substr(places[i].first, end - places[i].first);
    std::string opening = std::to_string(places[i].second) + " 0 obj";
    // Catches a table whose offsets do not point at the objects they name.
    if (!bytes.starts_with(opening)) return std::nullopt;
    part.objects.push_back({places[i].second, bytes});
  }
  return part;
}

const Object* find_object(const Part& part, long number) {
  for (const Object& object : part.objects) {
    if (object.number == number) return &object;
  }
  return nullptr;
}

// The objects of the page tree's kids, in their order.
std::optional<std::vector<long>> kids_of(std::string_view pages) {
  std::size_t at = pages.find("/Kids [");
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = pages.substr(at + 7);
  rest = rest.substr(0, rest.find(']'));
  std::vector<long> kids;
  while (rest.find_first_not_of(" \r\n") != std::string_view::npos) {
    std::optional<long> kid = take_number(rest);
    if (!kid || !rest.starts_with(" 0 R")) return std::nullopt;
    rest.remove_prefix(4);
    kids.push_back(*kid);
  }
  return kids;
}

// `text` with every reference "N 0 R" made to the object's new number; false when it refers
// to an object the part does not give on.
bool renumbered(std::string_view text, const std::vector<long>& new_numbers, std::string& out) {
  // `copied` marks how much of `text` has been dealt with. With object 4 renumbered to 9,
  // "/Contents 4 0 R" gives "/Contents ", then "9", and the " 0 R" follows with the next piece
  // copied.
  std::size_t copied = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] < '0' || text[at] > '9' || (at > 0 && is_word_character(text[at - 1]))) {
      continue;
    }
    std::string_view rest = text.substr(at);
    std::optional<long> number = take_number(rest);
    std::size_t after = text.size() - rest.size();
    // A number without " 0 R" behind it is a plain value and stays as it is.
    if (!number || !rest.starts_with(" 0 R") || (rest.size() > 4 && is_word_character(rest[4]))) {
      at = after - 1;
      continue;
    }
    // A 0 in `new_numbers` marks an object that is left out, such as the part's catalogue. `out`
    // may hold half a text by now, so the caller gives up the whole join.
    if (*number < 0 || static_cast<std::size_t>(*number) >= new_numbers.size() ||
        new_numbers[static_cast<std::size_t>(*number)] == 0) {
      return false;
    }
    out.append(text.substr(copied, at - copied));
    out += std::to_string(new_numbers[static_cast<std::size_t>(*number)]);
    copied = after;
    at = after - 1;
  }
  out.append(text.substr(copied));
  return true;
}

}  // namespace

bool PdfJoiner::write(std::string_view bytes) {
  if (!failed_ && !writer_(bytes)) failed_ = true;
  // Counts the output from its first byte, since the table needs absolute positions.
  written_ += bytes.size();
  return !failed_;
}

bool PdfJoiner::add(std::string_view pdf) {
  if (failed_) return false;
  std::optional<Part> part = read_part(pdf);
  const Object* catalogue = part ? find_object(*part, part->root) : nullptr;
  std::optional<long> tree = catalogue ? reference_after(catalogue->bytes, "/Pages") : std::nullopt;
  const Object* pages = tree ? find_object(*part, *tree) : nullptr;
  std::optional<std::vector<long>> kids = pages ? kids_of(pages->bytes) : std::nullopt;
  // A break at any step above, from reading the part to listing its kids, ends up here as an empty
  // `kids`.
  if (!kids) {
    failed_ = true;
    return false;
  }
  std::string out;
  if (offsets_.empty()) {
    // Only the first part gives the file header and the document information.
    out.append(part->header);
    offsets_.push_back(0);  // the page tree, written last
    const Object* information = find_object(*part, part->information);
    if (information != nullptr) {
      std::string_view body = information->bytes;
      // Cut after "obj", as finish() puts a new number in front.
      body.remove_prefix(body.find(" 0 obj") + 6);
      information_ = body;
    }
  }
  // The part's page tree becomes the joined one (object 1); its catalogue and document
  // information go, one of each being made at the end.
  long highest = 0;
  for (const Object& object : part->objects) highest = std::max(highest, object.number);
  std::vector<long> new_numbers(static_cast<std::size_t>(highest) + 1, 0);
  new_numbers[static_cast<std::size_t>(*tree)] = 1;
  // After a first part with five objects kept, offsets_ has 6 entries and the next number is 7.
  long next = static_cast<long>(offsets_.size()) + 1;
  for (const Object& object : part->objects) {
    if (object.number != *tree && object.number != part->root &&
        object.number != part->information) {
      new_numbers[static_cast<std::size_t>(object.number)] = next++;
    }
  }
  // This loop must visit the objects in the same order as the numbering loop, since each push to
  // offsets_ claims the slot that belongs to the number given there.
  for (const Object& object : part->objects) {
    long number = new_numbers[static_cast<std::size_t>(object.number)];
    if (object.number == *tree || number == 0) continue;
    // `out` has not been written yet, so its length is added to what has.
    offsets_.push_back(written_ + out.size());
    std::string_view body = object.bytes;
    body.remove_prefix(body.find(" 0 obj"));
    // A stream's bytes are taken as they are; only the dictionary before them has references.
    std::size_t stream_at = body.find("\nstream\n");
    // The 8 is the length of the stream keyword with its two line ends, so the part copied as it
    // is starts at the stream's first byte.
    std::size_t dictionary_end = stream_at == std::string_view::npos ? body.size() : stream_at + 8;
    out += std::to_string(number);
    if (!renumbered(body.substr(0, dictionary_end), new_numbers, out)) {
      failed_ = true;
      return false;
    }
    out.append(body.substr(dictionary_end));
  }
  // Pages follow the order of the add() calls, and within a part that of its kids.
  for (long kid : *kids)
    pages_.push_back(static_cast<int>(new_numbers[static_cast<std::size_t>(kid)]));
  // Written only when the whole part went through, so a refused part hands no bytes to the writer.
  return write(out);
}

bool PdfJoiner::finish() {
  if (failed_ || offsets_.empty()) return false;
  std::string out;
  // The slot kept by the first add() is filled now that the place of the page tree is known.
  offsets_[0] = written_;
  out += "1 0 obj\n<< /Type /Pages\n   /Kids [";
  for (int page : pages_) out += ' ' + std::to_string(page) + " 0 R";
  out += " ]\n   /Count " + std::to_string(pages_.size()) + "\n>>\nendobj\n";
  // With 6 objects so far, the information becomes 7 and, after the push, the catalogue 8.
  std::size_t information = offsets_.size() + 1;
  offsets_.push_back(written_ + out.size());
  out += std::to_string(information) + " 0 obj" +
         (information_.empty() ? std::string("\n<< >>\nendobj\n") : information_);
  std::size_t catalogue = offsets_.size() + 1;
  offsets_.push_back(written_ + out.size());
  out += std::to_string(catalogue) + " 0 obj\n<< /Type /Catalog\n   /Pages 1 0 R\n>>\nendobj\n";
  std::size_t table_at = written_ + out.size();
  // The count takes in the free entry for object 0: 8 objects make 9 entries, and /Size is the
  // same.
  out += "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n";
  char entry[32];
  for (std::size_t offset : offsets_) {
    // Each entry has to be exactly 20 bytes, the blank before the line end included, because
    // readers find an entry by its index.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
    out += entry;
  }
  out += "trailer\n<< /Size " + std::to_string(offsets_.size() + 1) + "\n   /Root " +
         std::to_string(catalogue) + " 0 R\n   /Info " + std::to_string(information) +
         " 0 R\n>>\nstartxref\n" + std::to_string(table_at) + "\n%%EOF\n";
  return write(out);
}

}  // namespace platform::printer
