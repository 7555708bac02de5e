/*
 * Walks a printer's byte stream and places its characters on pages. feed() cuts the stream into
 * commands by command_length(), keeps an incomplete one for the next call and passes over image
 * data; obey() prints a character, moves the position or hands an ESC command to escape(), which
 * mostly changes the style. Position, style and page carry over between calls. finish() has to
 * come before the last take_pages(), or the page in progress is missing from the result.
 */
#include "platform/printer/escp_interpreter.h"

#include <algorithm>

namespace platform::printer {
namespace {

constexpr char escape_byte = 0x1B;
constexpr std::size_t most_tab_stops = 32;
constexpr int longest_page_units = 22 * vertical_units_per_inch;

int parameter(std::string_view command, std::size_t index) {
  // Going through unsigned char keeps a byte of 200 at 200 where plain char is signed and would
  // give -56.
  return static_cast<unsigned char>(command[index]);
}

// The parameter bytes that follow ESC and its letter, for the commands of a fixed length.
std::size_t fixed_parameters(char letter) {
  switch (letter) {
    case '-':
    case '!':
    case '3':
    case 'A':
    case 'J':
    case 'N':
    case 'Q':
    case 'l':
    case 'U':
    case 'x':
    case 'k':
    case 't':
    case 'p':
    case 'S':
    case 'w':
    case 'W':
    case 'R':
    case 'a':
    case 'r':
    case 'q':
    case 's':
    case '/':
    case 'j':
    case 'I':
    case 'i':
    case '%':
    case 'C':
      return 1;
    case '$':
    case '\\':
    case 'e':
    case 'f':
    case 'c':
      return 2;
    case ':':
    case 'X':
      return 3;
    // Unknown letters take no parameters, so the bytes after them are read as text or new
    // commands. The letters that command_length() measures itself also end here.
    default:
      return 0;
  }
}

}  // namespace

EscpInterpreter::EscpInterpreter() = default;

// The bytes must not be empty, as the first is read unchecked; feed() sees to that.
std::size_t EscpInterpreter::command_length(std::string_view bytes) const {
  if (bytes[0] != escape_byte) return 1;
  if (bytes.size() < 2) return 0;
  char letter = bytes[1];
  std::size_t length = 2 + fixed_parameters(letter);
  switch (letter) {
    // With only ESC C at hand the length stays 3 and the answer is 0, so the choice between the
    // two forms waits for the third byte.
    case 'C':
      // ESC C NUL n gives the page length in inches.
      if (bytes.size() >= 3 && bytes[2] == 0) length = 4;
      break;
    case 'B':
    case 'D': {
      // Stops until a NUL, at most 32 of them.
      std::size_t limit = 2 + most_tab_stops + 1;
      // The limit is 35: ESC, the letter, 32 stops and the NUL. ESC D 8 16 NUL has its NUL at
      // index 4 and takes 5 bytes; without a NUL the command is cut at 35.
      std::size_t end = bytes.substr(0, limit).find('\0', 2);
      if (end != std::string_view::npos) return end + 1;
      return bytes.size() >= limit ? limit : 0;
    }
    case 'K':
    case 'L':
    case 'Y':
    case 'Z':
      length = 4;  // ESC K nL nH, then the image data
      break;
    case '*':
    case '^':
    case '(':
      length = 5;  // ESC * m nL nH, ESC ^ m nL nH, ESC ( c nL nH, then their data
      break;
    default:
      break;
  }
  return bytes.size() >= length ? length : 0;
}

void EscpInterpreter::feed(std::string_view bytes) {
  std::string joined;
  if (!pending_.empty()) {
    // The view is pointed at joined below, which is why that string is declared outside the block
    // and lives as long as the loop.
    joined = std::move(pending_) + std::string(bytes);
    pending_.clear();
    bytes = joined;
  }
  while (!bytes.empty()) {
    // Image data is passed over before any command is looked for, since a byte in it may equal
    // ESC. The count outlasts the call when the data is split.
    if (image_bytes_left_ > 0) {
      std::size_t passed = std::min<std::size_t>(image_bytes_left_, bytes.size());
      image_bytes_left_ -= static_cast<std::uint32_t>(passed);
      bytes.remove_prefix(passed);
      continue;
    }
    std::size_t length = command_length(bytes);
    if (length == 0) {
      pending_ = std::string(bytes);
      return;
    }
    obey(bytes.substr(0, length));
    bytes.remove_prefix(length);
  }
}

std::vector<Page> EscpInterpreter::take_pages() {
  std::vector<Page> pages = std::move(ejected_);
  ejected_.clear();
  return pages;
}

void EscpInterpreter::finish() {
  pending_.clear();
  image_bytes_left_ = 0;
  // A page with no text is dropped here, whereas form_feed() ejects blank pages as well.
  if (!page_.texts.empty()) ejected_.push_back(std::move(page_));
  page_ = {};
  y_ = 0;
  x_ = style_.left;
}

void EscpInterpreter::obey(std::string_view command) {
  unsigned char byte = static_cast<unsigned char>(command[0]);
  if (byte >= 0x20 && byte != 0x7F) {
    print_character(command[0]);
    return;
  }
  switch (byte) {
    case 0x08:  // BS
      x_ = std::max(style_.left, x_ - style_.pitch);
      break;
    case 0x09: {  // HT: the stops every eight characters from the left margin
      int stop_width = 8 * style_.pitch;
      // At 12 units a character the stops lie 96 apart: from x 60 the next is 96, and from 96 it
      // is 192. A stop at or past the right margin leaves the position as it is.
      int next = style_.left + ((x_ - style_.left) / stop_width + 1) * stop_width;
      if (next < style_.right) x_ = next;
      break;
    }
    case 0x0A:  // LF, and VT with no vertical stops set
    case 0x0B:
      line_feed(style_.line_spacing);
      break;
    case 0x0C:
      form_feed();
      break;
    case 0x0D:
      carriage_return();
      break;
    case 0x1B:
      escape(command);
      break;
    default:  // the bell and the rest print nothing
      break;
  }
}

void EscpInterpreter::escape(std::string_view command) {
  Style& s = style_;
  switch (command[1]) {
    case '@':
      // The reset brings back the default style and the left edge, but keeps the page and the
      // height on it.
      s = Style{};
      x_ = s.left;
      break;
    case 'M':
      s.pitch = 10;
      break;
    case 'P':
      s.pitch = 12;
      break;
    case 'g':
      s.pitch = 8;
      break;
    case 'l': {
      int left = parameter(command, 2) * s.pitch;
      // A margin is taken only when at least one character still fits before the right one. It is
      // stored in units, so a later change of pitch does not move it.
      if (left + s.pitch <= s.right) s.left = left;
      if (x_ < s.left) x_ = s.left;
      break;
    }
    case 'Q': {
      int right = parameter(command, 2) * s.pitch;
      if (right >= s.left + s.pitch && right <= right_edge_units) s.right = right;
      break;
    }
    case 'N': {
      // The skip is measured in lines of the current spacing: 6 lines of 36 units make 216, one
      // inch. One that would fill the page is ignored.
      int skip = parameter(command, 2) * s.line_spacing;
      if (skip > 0 && skip < s.page_length) s.skip = skip;
      break;
    }
    case 'O':
      s.skip = 0;
      break;
    case 'C': {
      // The four-byte form counts inches, the other counts lines: 11 inches and 66 lines of 36
      // units both give 2376. An accepted length also clears the skip.
      int length = command.size() == 4 ? parameter(command, 3) * vertical_units_per_inch
                                       : parameter(command, 2) * s.line_spacing;
      if (length > 0 && length <= longest_page_units) {
        s.page_length = length;
        s.skip = 0;
      }
      break;
    }
    case '-': {
      int n = parameter(command, 2);
      if (n == 0 || n == '0') s.underline = false;
      if (n == 1 || n == '1') s.underline = true;
      break;
    }
    case '!': {
      int n = parameter(command, 2);
      // One byte sets all four properties, so a clear bit switches its property off: 0x18 gives
      // pitch 12, emphasis and double strike without underline.
      s.pitch = (n & 0x01) != 0 ? 10 : 12;
      s.emphasized = (n & 0x08) != 0;
      s.double_strike = (n & 0x10) != 0;
      s.underline = (n & 0x80) != 0;
      break;
    }
    case 'G':
      s.double_strike = true;
      break;
    case 'H':
      s.double_strike = false;
      break;
    case 'E':
      s.emphasized = true;
      break;
    case 'F':
      s.emphasized = false;
      break;
    case '0':
      s.line_spacing = 27;
      break;
    case '1':
      s.line_spacing = 21;
      break;
    case '2':
      s.line_spacing = 36;
      break;
    case '3':
      s.line_spacing = parameter(command, 2);
      break;
    case 'A':
      s.line_spacing = parameter(command, 2) * 3;
      // The parameter counts 72nds of an inch, each 3 units: 12 gives 36, six lines an inch.
      break;
    case 'J': {
      // line_feed() returns the carriage, so the column is saved and put back, even when the feed
      // starts a new page.
      int x = x_;
      line_feed(parameter(command, 2));
      x_ = x;
      break;
    }
    case 'K':
    case 'L':
    case 'Y':
    case 'Z':
      image_bytes_left_ =
          static_cast<std::uint32_t>(parameter(command, 2) + 256 * parameter(command, 3));
      break;
    case '*': {
      std::uint32_t columns =
          static_cast<std::uint32_t>(parameter(command, 3) + 256 * parameter(command, 4));
      // Modes from 32 up send three bytes a column, the lower ones one: mode 33 with 44 and 1
      // means 300 columns and 900 bytes.
      image_bytes_left_ = columns * (parameter(command, 2) >= 32 ? 3 : 1);
      break;
    }
    case '^':
      image_bytes_left_ =
          2 * static_cast<std::uint32_t>(parameter(command, 3) + 256 * parameter(command, 4));
      break;
    case '(':
      image_bytes_left_ =
          static_cast<std::uint32_t>(parameter(command, 3) + 256 * parameter(command, 4));
      break;
    default:
      break;
  }
}

void EscpInterpreter::print_character(char byte) {
  // A character that would cross the right margin starts a new line. With the default style 80
  // fit, the last ending exactly at 960, and the 81st wraps.
  if (x_ + style_.pitch > style_.right) line_feed(style_.line_spacing);
  bool bold = style_.double_strike || style_.emphasized;
  if (!page_.texts.empty()) {
    PrintedText& last = page_.texts.back();
    int end = last.x + static_cast<int>(last.text.size()) * last.pitch;
    // The last text grows only when the character continues it exactly. After a backspace its end
    // no longer equals x_, so an overstrike becomes a text of its own.
    if (last.y == y_ && end == x_ && last.pitch == style_.pitch && last.bold == bold &&
        last.underline == style_.underline) {
      last.text += byte;
      x_ += style_.pitch;
      return;
    }
  }
  page_.texts.push_back({x_, y_, style_.pitch, bold, style_.underline, std::string(1, byte)});
  x_ += style_.pitch;
}

void EscpInterpreter::carriage_return() {
  x_ = style_.left;
}

// A line feed also returns the carriage. A line that would fall into the skip at the foot of
// the page goes to the top of the next one.
void EscpInterpreter::line_feed(int units) {
  carriage_return();
  y_ += units;
  // The whole next line has to fit: on a default page the line at 2340 ends at 2376 and stays, and
  // the feed after it ejects the page.
  if (y_ + style_.line_spacing > style_.page_length - style_.skip) form_feed();
}

void EscpInterpreter::form_feed() {
  ejected_.push_back(std::move(page_));
  page_ = {};
  y_ = 0;
  x_ = style_.left;
}

std::vector<Page> interpret(std::string_view stream) {
  EscpInterpreter interpreter;
  interpreter.feed(stream);
  interpreter.finish();
  return interpreter.take_pages();
}

}  // namespace platform::printer
