#include "tests/edit/headless_run.h"

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "app/runtime.h"
#include "edit/line_editor.h"
#include "platform/machine.h"
#include "ui/screen.h"

namespace edit_testing {
namespace {

std::atomic<int> run_count{0};

int count_sounds(const std::vector<std::string>& sounds, const std::string& kind) {
  int count = 0;
  for (const std::string& line : sounds) {
    if (line.find(kind) != std::string::npos) ++count;
  }
  return count;
}

}  // namespace

int HeadlessRun::bells() const {
  return count_sounds(sounds, " bell ");
}

int HeadlessRun::attention_signals() const {
  return count_sounds(sounds, " tone 3000 ") / 3;
}

HeadlessRun run_headless(const std::string& script, const std::function<void()>& body) {
  HeadlessRun run;
  platform::Options options;
  options.headless = true;
  options.script_text = script.empty() ? "# nothing\n" : script;
  options.screenshot_path = "(last screen)";
  std::filesystem::path sound_log =
      std::filesystem::temp_directory_path() /
      ("kelmar-edit-sounds-" + std::to_string(getpid()) + "-" + std::to_string(run_count++));
  options.sound_log_path = sound_log.string();
  options.on_shot = [&run](const std::string& file, const platform::Framebuffer& screen) {
    if (file == "(last screen)") {
      run.last_screen = screen;
    } else {
      run.shots.insert_or_assign(file, screen);
    }
  };
  platform::run_program(options, [&] {
    runtime::set_screen_mode(runtime::ScreenMode::graphics_640x480);
    ui::reset_work_area();
    edit::reset_editor_settings();
    body();
    run.finished = true;
    return 0;
  });
  std::ifstream log(sound_log);
  for (std::string line; std::getline(log, line);) run.sounds.push_back(line);
  log.close();
  std::filesystem::remove(sound_log);
  return run;
}

}  // namespace edit_testing
