/*
 * Handles terminal input and output for small console programs. Input is read a byte at a time
 * with read(), not through std::cin, so nothing is buffered ahead and line answers and single keys
 * can be mixed. Prompts are flushed before each wait, since read() does not flush std::cout. The
 * other functions turn names, numbers and error codes into text fit for display.
 */
#include "utilities/console.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

namespace utilities {
namespace {

// False means the end of input or a read error alike; a read interrupted by a signal is tried
// again.
bool byte_from_input(char& byte) {
  for (;;) {
    ssize_t got = ::read(STDIN_FILENO, &byte, 1);
    if (got == 1) return true;
    if (got < 0 && errno == EINTR) continue;
    return false;
  }
}

}  // namespace

void show_title(std::string_view title) {
  std::cout << title << "\n" << std::string(title.size(), '-') << "\n\n" << std::flush;
}

bool ask_line(std::string_view prompt, std::string& answer) {
  std::cout << prompt << std::flush;
  answer.clear();
  char byte;
  while (byte_from_input(byte)) {
    if (byte == '\n') return true;
    // Carriage returns are dropped, so piped lines ending in CR LF give the same answer as typed
    // ones.
    if (byte != '\r') answer += byte;
  }
  // Input that ends before a line end counts as no answer, even when some characters were read.
  std::cout << "\n";
  return false;
}

int read_key() {
  std::cout << std::flush;
  termios saved{};
  bool terminal = ::isatty(STDIN_FILENO) != 0 && ::tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    termios raw = saved;
    // Without ICANON a key arrives before Enter, and without ECHO it is not printed; VMIN 1 with
    // VTIME 0 makes the read block until one byte is there.
    raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }
  char byte = 0;
  bool got = byte_from_input(byte);
  // Piped answers come a line each: the line end belongs to the answer before.
  while (got && !terminal && (byte == '\n' || byte == '\r')) got = byte_from_input(byte);
  // Terminal settings outlive the process, so the saved ones go back whether or not a key came.
  if (terminal) ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  // The unsigned step makes byte 0xFF come out as 255, distinct from the -1 for ended input.
  return got ? static_cast<unsigned char>(byte) : -1;
}

bool ask_yes(std::string_view question) {
  std::cout << question << " (Y/N) " << std::flush;
  // Ended input gives -1 and so counts as no.
  int key = read_key();
  bool yes = key == 'y' || key == 'Y';
  std::cout << (yes ? "Y" : "N") << "\n";
  return yes;
}

void wait_for_key() {
  std::cout << "\nPress any key to continue." << std::flush;
  read_key();
  std::cout << "\n" << std::flush;
}

std::string shown(std::string_view name) {
  std::string text;
  for (char byte : name) {
    unsigned char code = static_cast<unsigned char>(byte);
    // Bytes from 0x80 up pass unchanged, which keeps UTF-8 names whole.
    text += code < 0x20 || code == 0x7F ? '?' : byte;
  }
  return text;
}

std::string reason(int error_number) {
  switch (error_number) {
    case ENOENT:
      return "No such file or folder.";
    case EACCES:
    case EPERM:
      return "Permission denied.";
    case EEXIST:
      return "That name is already taken.";
    case ENOTEMPTY:
      return "The folder is not empty.";
    case ENOSPC:
    case EDQUOT:
      return "The disk is full.";
    case EROFS:
      return "The disk is write-protected.";
    case ENOTDIR:
      return "A part of that path is not a folder.";
    case EISDIR:
      return "That is a folder, not a file.";
    case ENAMETOOLONG:
      return "That name is too long.";
    case EBUSY:
      return "That is in use.";
    case EXDEV:
      return "Cannot move it to another disk.";
    case EINVAL:
      return "That cannot be done with that name.";
    default:
      return std::string(std::strerror(error_number)) + ".";
  }
}

void say(std::string_view line) {
  std::cout << line << "\n" << std::flush;
}

std::string grouped(unsigned long long number) {
  std::string digits = std::to_string(number);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes where a multiple of three digits remains: for 1234567 at i = 1 with six left
    // and at i = 4 with three left.
    if (i != 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

int width_of(std::string_view text) {
  int columns = 0;
  for (char byte : text) {
    // UTF-8 continuation bytes start with the bits 10 and take no column of their own.
    if ((static_cast<unsigned char>(byte) & 0xC0) != 0x80) ++columns;
  }
  return columns;
}

std::string fit(std::string_view text, int columns) {
  int used = 0;
  std::size_t end = 0;
  for (; end < text.size(); ++end) {
    bool starts_character = (static_cast<unsigned char>(text[end]) & 0xC0) != 0x80;
    // Stops at the first byte of the character that is one too many, so the last one kept has all
    // its bytes: "aéb" in 2 columns is cut after 3 bytes, before the b.
    if (starts_character && used++ == columns) break;
  }
  return std::string(text.substr(0, end));
}

}  // namespace utilities
