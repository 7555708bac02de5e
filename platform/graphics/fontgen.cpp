// kelmar_fontgen OUTPUT.cpp FONT.psf.gz...
//
// Turns gzip'd PC console fonts (PSF1 or PSF2, with a Unicode table) into the C++ glyph
// tables of font_data.h. Each CP437 byte takes the glyph that the font gives its Unicode value;
// the fonts must be 8 pixels wide and 16, 14 and 8 pixels high, one of each.

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "charset/cp437.h"
#include "charset/utf8.h"

namespace {

struct Font {
  int height_px = 0;
  std::vector<std::vector<std::uint8_t>> glyphs;
  std::vector<std::vector<char32_t>> code_points_of_glyph;  // in the order the table lists them
  std::map<char32_t, std::size_t> glyph_of_code_point;
};

// The first glyph to list a code point keeps it, since emplace leaves an existing entry alone. The
// code point still joins the list of each glyph naming it, in table order, which own_glyph relies
// on.
void add_code_point(Font& font, std::size_t glyph, char32_t code_point) {
  font.glyph_of_code_point.emplace(code_point, glyph);
  font.code_points_of_glyph[glyph].push_back(code_point);
}

// Collects the unpacked bytes in blocks of up to 16384. An error part way drops what was read, so
// the parsers get nothing from a failed read; an empty result is turned away by the size tests in
// load_font.
std::optional<std::vector<std::uint8_t>> read_gzip_file(const std::string& path) {
  gzFile file = gzopen(path.c_str(), "rb");
  if (file == nullptr) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::uint8_t buffer[16384];
  for (;;) {
    const int got = gzread(file, buffer, sizeof buffer);
    if (got < 0) {
      gzclose(file);
      return std::nullopt;
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  gzclose(file);
  return bytes;
}

// The caller must see to it that four bytes exist from at. Each byte is widened before its shift,
// as one of 0x80 or more moved up 24 bits would not fit an int.
std::uint32_t little_endian_32(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | static_cast<std::uint32_t>(bytes[at + 1]) << 8 |
         static_cast<std::uint32_t>(bytes[at + 2]) << 16 |
         static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

// PSF1: 2-byte magic, mode, glyph height; 256 or 512 glyphs of one byte a row; the table
// lists for each glyph 16-bit code points up to FFFF, FFFE starting combining sequences.
bool parse_psf1(const std::vector<std::uint8_t>& bytes, Font& font, std::string& error) {
  const int mode = bytes[2];
  font.height_px = bytes[3];
  const std::size_t count = (mode & 0x01) ? 512 : 256;
  const std::size_t glyph_bytes = static_cast<std::size_t>(font.height_px);
  std::size_t at = 4;
  // Checked before any iterator is made, as those below could otherwise run past the end. A font
  // of 256 glyphs 16 rows high needs 4 + 4096 bytes here.
  if (bytes.size() < at + count * glyph_bytes) {
    error = "glyphs cut short";
    return false;
  }
  for (std::size_t g = 0; g < count; ++g, at += glyph_bytes) {
    font.glyphs.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             bytes.begin() + static_cast<std::ptrdiff_t>(at + glyph_bytes));
  }
  if (!(mode & 0x02)) {
    error = "no Unicode table";
    return false;
  }
  font.code_points_of_glyph.resize(count);
  for (std::size_t g = 0; g < count; ++g) {
    bool in_sequence = false;
    for (;;) {
      if (at + 2 > bytes.size()) {
        error = "Unicode table cut short";
        return false;
      }
      const char32_t value = static_cast<char32_t>(bytes[at] | bytes[at + 1] << 8);
      at += 2;
      if (value == 0xFFFF) break;
      // Once a sequence starts, the rest of this glyph's entry is skipped up to FFFF: its code
      // points stand for the glyph only in combination and must not claim it singly.
      if (value == 0xFFFE) {
        in_sequence = true;
        continue;
      }
      if (!in_sequence) add_code_point(font, g, value);
    }
  }
  return true;
}

// Decodes one UTF-8 character of a PSF2 table; false on a malformed one.
bool decode_utf8(const std::vector<std::uint8_t>& bytes, std::size_t& at, char32_t& value) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  charset::DecodedCharacter character = charset::decode_character(text, at);
  if (!character.valid) return false;
  value = character.code_point;
  at += character.length;
  return true;
}

// PSF2: a 32-byte header of little-endian words; the table lists UTF-8 characters per glyph,
// ended by FF, with FE starting combining sequences.
bool parse_psf2(const std::vector<std::uint8_t>& bytes, Font& font, std::string& error) {
  if (bytes.size() < 32) {
    error = "header cut short";
    return false;
  }
  const std::uint32_t header_size = little_endian_32(bytes, 8);
  const std::uint32_t flags = little_endian_32(bytes, 12);
  const std::uint32_t count = little_endian_32(bytes, 16);
  const std::uint32_t glyph_bytes = little_endian_32(bytes, 20);
  const std::uint32_t height = little_endian_32(bytes, 24);
  const std::uint32_t width = little_endian_32(bytes, 28);
  // One byte a row holds exactly 8 pixels, so a glyph must have as many bytes as rows;
  // write_tables reads it that way.
  if (width != 8 || glyph_bytes != height) {
    error = "not 8 pixels wide";
    return false;
  }
  font.height_px = static_cast<int>(height);
  std::size_t at = header_size;
  // count is widened first, so that with a 64-bit size_t the product of two 32-bit values cannot
  // wrap and pass the test.
  if (bytes.size() < at + std::size_t{count} * glyph_bytes) {
    error = "glyphs cut short";
    return false;
  }
  for (std::uint32_t g = 0; g < count; ++g, at += glyph_bytes) {
    font.glyphs.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             bytes.begin() + static_cast<std::ptrdiff_t>(at + glyph_bytes));
  }
  if (!(flags & 0x01)) {
    error = "no Unicode table";
    return false;
  }
  font.code_points_of_glyph.resize(count);
  for (std::uint32_t g = 0; g < count; ++g) {
    bool in_sequence = false;
    for (;;) {
      if (at >= bytes.size()) {
        error = "Unicode table cut short";
        return false;
      }
      // FF and FE never occur in UTF-8, so one byte is enough to tell these marks from a
      // character, provided they are tested before decoding.
      if (bytes[at] == 0xFF) {
        ++at;
        break;
      }
      if (bytes[at] == 0xFE) {
        ++at;
        in_sequence = true;
        continue;
      }
      char32_t value = 0;
      if (!decode_utf8(bytes, at, value)) {
        error = "bad UTF-8 in the Unicode table";
        return false;
      }
      if (!in_sequence) add_code_point(font, g, value);
    }
  }
  return true;
}

std::optional<Font> load_font(const std::string& path) {
  const auto bytes = read_gzip_file(path);
  if (!bytes) {
    std::fprintf(stderr, "kelmar_fontgen: cannot read %s\n", path.c_str());
    return std::nullopt;
  }
  Font font;
  // Stays as the message when neither signature matches; a parser that fails puts its own reason
  // in its place.
  std::string error = "neither PSF1 nor PSF2";
  bool parsed = false;
  if (bytes->size() >= 4 && (*bytes)[0] == 0x36 && (*bytes)[1] == 0x04) {
    parsed = parse_psf1(*bytes, font, error);
  } else if (bytes->size() >= 4 && (*bytes)[0] == 0x72 && (*bytes)[1] == 0xB5 &&
             (*bytes)[2] == 0x4A && (*bytes)[3] == 0x86) {
    parsed = parse_psf2(*bytes, font, error);
  }
  if (!parsed) {
    std::fprintf(stderr, "kelmar_fontgen: %s: %s\n", path.c_str(), error.c_str());
    return std::nullopt;
  }
  return font;
}

std::string hex_byte(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value & 0xFFu);
  return text;
}

// The glyph the font really has for a CP437 byte, or none. The fonts list stand-ins under
// some code points (the double-line box characters under the single-line glyphs, the black
// triangles under the arrows, a blank for the pilcrow): a glyph shared by several CP437
// characters belongs to the one it lists first, and a blank belongs only to the blanks.
const std::vector<std::uint8_t>* own_glyph(const Font& font, std::uint8_t byte) {
  // Byte 0 is left out whatever the font holds, so its from_font entry is false and its glyph
  // blank.
  if (byte == 0) return nullptr;
  const char32_t code_point = charset::unicode_of_cp437(byte);
  const auto entry = font.glyph_of_code_point.find(code_point);
  if (entry == font.glyph_of_code_point.end()) return nullptr;
  const std::vector<std::uint8_t>& glyph = font.glyphs[entry->second];
  const bool blank =
      std::all_of(glyph.begin(), glyph.end(), [](std::uint8_t row) { return row == 0; });
  // Only the space and the no-break space may be blank; for any other character an empty glyph
  // counts as missing, which leaves its place to the supplement.
  if (blank) return code_point == 0x20 || code_point == 0xA0 ? &glyph : nullptr;
  // If a glyph lists U+2500 and then U+2550, byte C4 finds itself at once, while byte CD first
  // meets U+2500, which belongs to C4, and gets nothing.
  for (const char32_t listed : font.code_points_of_glyph[entry->second]) {
    if (listed == code_point) return &glyph;
    const int other = charset::cp437_of_unicode(listed);
    // Another listed code point counts only if it is the very one the code page gives that byte;
    // one that merely maps to the byte is passed over, as are results of 0 or less.
    if (other > 0 && other != byte &&
        charset::unicode_of_cp437(static_cast<std::uint8_t>(other)) == listed) {
      return nullptr;
    }
  }
  return &glyph;
}

// Writes the two arrays for one height, with names made from it, such as glyphs_8x16. The first
// loop records in found what own_glyph gave and the second turns that into from_font, so rows of
// zeros written for a missing glyph and its false flag agree.
void write_tables(std::ostringstream& out, const Font& font, const std::string& source) {
  std::string size = "8x";
  size += std::to_string(font.height_px);
  std::vector<bool> found(256, false);
  std::string missing;
  out << "// " << source << "\n";
  out << "const std::uint8_t glyphs_" << size << "[256][" << font.height_px << "] = {\n";
  for (int byte = 0; byte < 256; ++byte) {
    const std::vector<std::uint8_t>* glyph = own_glyph(font, static_cast<std::uint8_t>(byte));
    found[byte] = glyph != nullptr;
    if (byte != 0 && !found[byte]) {
      missing += ' ';
      missing += hex_byte(static_cast<unsigned>(byte));
    }
    out << "    {";
    for (int row = 0; row < font.height_px; ++row) {
      out << (row ? ", " : "") << hex_byte(glyph ? (*glyph)[row] : 0u);
    }
    out << "},  // " << hex_byte(static_cast<unsigned>(byte)) << "\n";
  }
  out << "};\n";
  out << "// Not in the font:" << (missing.empty() ? " none" : missing) << "\n";
  out << "const bool from_font_" << size << "[256] = {";
  for (int byte = 0; byte < 256; ++byte) {
    out << (byte % 16 == 0 ? "\n    " : " ") << (found[byte] ? "true," : "false,");
  }
  out << "\n};\n\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: kelmar_fontgen OUTPUT.cpp FONT.psf.gz...\n");
    return 2;
  }
  // Keyed by height; emplace keeps the first font given for a height, and a later one of the same
  // height has no effect.
  std::map<int, std::pair<Font, std::string>> fonts;
  for (int i = 2; i < argc; ++i) {
    auto font = load_font(argv[i]);
    if (!font) return 1;
    const int height = font->height_px;
    fonts.emplace(height, std::make_pair(std::move(*font), std::string(argv[i])));
  }
  // All three must be there before writing starts, as fonts[height] below would otherwise insert
  // an empty font.
  for (const int height : {16, 14, 8}) {
    if (!fonts.count(height)) {
      std::fprintf(stderr, "kelmar_fontgen: no font 8 x %d given\n", height);
      return 1;
    }
  }

  std::ostringstream out;
  out << "// Written by kelmar_fontgen from the console fonts; not to be edited.\n"
      << "#include \"platform/graphics/font_data.h\"\n\n"
      << "namespace platform::font_data {\n\n";
  for (const int height : {16, 14, 8}) write_tables(out, fonts[height].first, fonts[height].second);
  out << "}  // namespace platform::font_data\n";

  const std::string output = argv[1];
  // Written under another name and renamed at the end, so a failed write leaves an earlier output
  // as it was. The name lies in the same directory, which lets the rename take the place of a
  // copy.
  const std::string temporary = output + ".part";
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << out.str();
    // Closed before the test, because buffered bytes may fail to reach the file only now; the test
    // also catches a file that could not be opened.
    file.close();
    if (!file) {
      std::fprintf(stderr, "kelmar_fontgen: cannot write %s\n", temporary.c_str());
      std::remove(temporary.c_str());
      return 1;
    }
  }
  if (std::rename(temporary.c_str(), output.c_str()) != 0) {
    std::fprintf(stderr, "kelmar_fontgen: cannot write %s\n", output.c_str());
    std::remove(temporary.c_str());
    return 1;
  }
  return 0;
}
