#pragma once
// Each service's way to its own state on the machine (see the accessors in
// platform/machine.h). Included by the service's file, and by the files of platform/windows/
// and platform/terminal/ that carry out the window and process services.

#include "platform/machine.h"

namespace platform::services {

inline windows::WindowTable& window_table(Machine& machine) {
  return machine.windows_;
}
inline const windows::WindowTable& window_table(const Machine& machine) {
  return machine.windows_;
}
inline files::ChannelTable& channel_table(Machine& machine) {
  return machine.channels_;
}
inline processes::ProcessTable& process_table(Machine& machine) {
  return machine.processes_;
}
inline PrinterState& printer_state(Machine& machine) {
  return machine.printer_;
}
inline journal::JournalWriter& journal_writer(Machine& machine) {
  return machine.journal_;
}
inline EventHandlers& event_handlers(Machine& machine) {
  return machine.handlers_;
}
inline SystemState& system_state(Machine& machine) {
  return machine.system_;
}
inline GraphicState& graphic_state(Machine& machine) {
  return machine.graphics_;
}
inline const GraphicState& graphic_state(const Machine& machine) {
  return machine.graphics_;
}
inline TextCursor& text_cursor(Machine& machine) {
  return machine.text_cursor_;
}
inline PointerState& pointer_state(Machine& machine) {
  return machine.pointer_;
}
inline const PointerState& pointer_state(const Machine& machine) {
  return machine.pointer_;
}
inline std::vector<std::string>& menu_entries(Machine& machine) {
  return machine.menu_entries_;
}
inline const std::vector<std::string>& menu_entries(const Machine& machine) {
  return machine.menu_entries_;
}

}  // namespace platform::services
