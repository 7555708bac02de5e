#include "platform/terminal/control_sequence_guard.h"

#include <algorithm>

namespace platform::terminal {
namespace {

constexpr unsigned char escape = 0x1B;
constexpr unsigned char cancel = 0x18;
constexpr unsigned char substitute = 0x1A;
constexpr std::string_view replacement = "\xEF\xBF\xBD";

bool is_digit(unsigned char byte) {
  return byte >= '0' && byte <= '9';
}

bool plain(unsigned char byte) {
  return byte < 0x80 && byte != escape;
}

}  // namespace

void ControlSequenceGuard::start_sequence() {
  state_ = State::parameters;
  separators_ = 0;
  digits_ = 0;
  dropping_ = false;
}

// The parameters of CSI and of DCS are counted alike; a sequence ends at its final byte, or
// when ESC, CAN or SUB breaks it off. Other controls inside one are carried out by the
// library without ending it.
bool ControlSequenceGuard::keeps(unsigned char byte) {
  if (byte == escape) {
    state_ = State::escape;
    return true;
  }
  switch (state_) {
    case State::text:
      return true;
    case State::escape:
      // Only a final byte ends an escape: intermediates, controls and bytes of 80 and up
      // leave it open (the library takes ESC % [ and ESC FA [ as a CSI).
      if (byte == '[' || byte == 'P') {
        start_sequence();
      } else if ((byte >= 0x30 && byte <= 0x7E) || byte == cancel || byte == substitute) {
        state_ = State::text;
      }
      return true;
    case State::parameters:
      break;
  }
  if (byte == cancel || byte == substitute || (byte >= 0x40 && byte <= 0x7E)) {
    state_ = State::text;
    return true;
  }
  if (byte == ';' || byte == ':') {
    // The separator that would open one parameter too many goes, with all that follows.
    if (separators_ >= most_parameters - 1) dropping_ = true;
    if (dropping_) return false;
    ++separators_;
    digits_ = 0;
    return true;
  }
  if (is_digit(byte)) return !dropping_ && ++digits_ <= most_digits;
  return true;
}

// The lead byte fixes the length and the range of the second byte that keeps the form
// shortest and the code point a scalar value up to U+10FFFF.
void ControlSequenceGuard::start_character(unsigned char byte, std::string& kept) {
  lowest_next_ = 0x80;
  highest_next_ = 0xBF;
  if (byte >= 0xC2 && byte <= 0xDF) {
    still_needed_ = 1;
  } else if (byte >= 0xE0 && byte <= 0xEF) {
    still_needed_ = 2;
    if (byte == 0xE0) lowest_next_ = 0xA0;
    if (byte == 0xED) highest_next_ = 0x9F;
  } else if (byte >= 0xF0 && byte <= 0xF4) {
    still_needed_ = 3;
    if (byte == 0xF0) lowest_next_ = 0x90;
    if (byte == 0xF4) highest_next_ = 0x8F;
  } else {
    kept += replacement;
    return;
  }
  character_[0] = static_cast<char>(byte);
  character_size_ = 1;
}

void ControlSequenceGuard::finish_character(std::string& kept) {
  bool c1_control = character_size_ == 2 && static_cast<unsigned char>(character_[0]) == 0xC2 &&
                    static_cast<unsigned char>(character_[1]) <= 0x9F;
  if (!c1_control) kept.append(character_, static_cast<std::size_t>(character_size_));
  character_size_ = 0;
}

void ControlSequenceGuard::take(unsigned char byte, std::string& kept) {
  if (still_needed_ > 0) {
    if (byte >= lowest_next_ && byte <= highest_next_) {
      character_[character_size_++] = static_cast<char>(byte);
      lowest_next_ = 0x80;
      highest_next_ = 0xBF;
      if (--still_needed_ == 0) finish_character(kept);
      return;
    }
    // The character is cut short: it becomes one U+FFFD, and the byte starts afresh.
    kept += replacement;
    still_needed_ = 0;
    character_size_ = 0;
  }
  // Bytes of 80 and up change no sequence's state: they are text, or carried inside one.
  if (byte >= 0x80) {
    start_character(byte, kept);
  } else if (keeps(byte)) {
    kept += static_cast<char>(byte);
  }
}

std::string_view ControlSequenceGuard::pass(std::string_view bytes, std::string& kept) {
  // Plain text, the bulk of what programs write, goes on as it is.
  if (still_needed_ == 0 && state_ == State::text &&
      std::all_of(bytes.begin(), bytes.end(),
                  [](char byte) { return plain(static_cast<unsigned char>(byte)); })) {
    return bytes;
  }
  kept.clear();
  kept.reserve(bytes.size() + 3);
  for (char byte : bytes) take(static_cast<unsigned char>(byte), kept);
  return kept;
}

}  // namespace platform::terminal
