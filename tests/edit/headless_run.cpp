/*
 * Sets the graphics mode, the work area and the editor's settings inside the headless run before
 * calling the body, so each run starts alike, and notes whether the body returned.
 */
#include "tests/edit/headless_run.h"

#include "app/runtime.h"
#include "edit/line_editor.h"
#include "ui/screen.h"

namespace edit_testing {

HeadlessRun run_headless(const std::string& script, const std::function<void()>& body) {
  HeadlessRun run;
  bool finished = false;
  // Fills the base part alone. `finished` stays false unless the body gets to its end, so it is
  // kept in a local and copied afterwards.
  static_cast<testing_support::RunResult&>(run) = testing_support::run_headless(script, [&] {
    runtime::set_screen_mode(runtime::ScreenMode::graphics_640x480);
    ui::reset_work_area();
    edit::reset_editor_settings();
    body();
    finished = true;
    return 0;
  });
  run.finished = finished;
  return run;
}

}  // namespace edit_testing
