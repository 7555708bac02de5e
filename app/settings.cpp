/*
 * Defines the one shared settings object and its reset.
 */
#include "app/settings.h"

namespace app {

Settings settings;

void reset_settings() {
  // Assigning a fresh object also resets fields added later.
  settings = Settings{};
}

}  // namespace app
