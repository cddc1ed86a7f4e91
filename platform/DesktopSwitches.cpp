// Whether the program runs on the desktop: the parts of Desktop.h every build
// has.
#include <cstdlib>

#include "platform/Desktop.h"
#include "platform/Window.h"

namespace plat {

bool DisplayPresent() {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* value = std::getenv(name);
    if (value != nullptr && *value != '\0') return true;
  }
  return false;
}

bool HeadlessRequested(std::string_view commandLine) {
  for (const std::string& argument : SplitCommandLine(commandLine))
    if (argument == "--headless") return true;
  return false;
}

}  // namespace plat
