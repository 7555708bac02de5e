#include "platform/terminal/control_sequence_guard.h"

namespace platform::terminal {
namespace {

constexpr unsigned char escape = 0x1B;
constexpr unsigned char cancel = 0x18;
constexpr unsigned char substitute = 0x1A;
// The lead byte of the UTF-8 forms of the C1 controls, C2 80 to C2 9F.
constexpr unsigned char c1_lead = 0xC2;

bool is_digit(unsigned char byte) {
  return byte >= '0' && byte <= '9';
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

void ControlSequenceGuard::take(unsigned char byte, std::string& kept) {
  // Bytes of 80 and up change no sequence's state: they are text, or carried inside one.
  if (byte >= 0x80) {
    if (byte <= 0x9F && after_c2_) return;
    after_c2_ = byte == c1_lead;
    kept += static_cast<char>(byte);
  } else if (keeps(byte)) {
    kept += static_cast<char>(byte);
  }
}

std::string_view ControlSequenceGuard::pass(std::string_view bytes, std::string& kept) {
  // Plain text, the bulk of what programs write, goes on as it is.
  if (!after_c2_ && state_ == State::text &&
      bytes.find_first_of("\x1b\xc2") == std::string_view::npos) {
    return bytes;
  }
  kept.clear();
  kept.reserve(bytes.size());
  for (char byte : bytes) take(static_cast<unsigned char>(byte), kept);
  return kept;
}

}  // namespace platform::terminal
