/*
 * Looks up display modes in a list by width, height, format and refresh rate. Both searches share
 * one wildcard test and skip null entries; one returns a list index, the other the entry itself.
 */
#include "render/Device/REDisplayMode.h"

#include "render/Device/REHelpers.h"

namespace {

// The wildcard is a parameter because the searches differ for the format: -1 in the index search,
// 0 in the other.
bool Matches(int32_t value, int32_t wanted, int32_t any) { return wanted == any || value == wanted; }

}  // namespace

int32_t FindDisplayModeIndex(const TREDisplayModeList& list, int32_t width, int32_t height, int32_t format,
                             int32_t refreshRate) {
  for (int32_t i = list.GetCount() - 1; i >= 0; --i) {
    const TREDisplayMode* mode = list.GetMode(i);
    if (mode && Matches(mode->width, width, -1) && Matches(mode->height, height, -1) &&
        Matches(mode->format, format, -1) && Matches(mode->refreshRate, refreshRate, -1))
      return i;
  }
  return -1;
}

TREDisplayMode* ChooseDisplayMode(const TREDisplayModeList& list, int32_t width, int32_t height,
                                  int32_t format, int32_t refreshRate) {
  TREDisplayMode* choice = nullptr;
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    TREDisplayMode* mode = list.GetMode(i);
    if (!mode || !Matches(mode->width, width, -1) || !Matches(mode->height, height, -1) ||
        !Matches(mode->format, format, 0) || !Matches(mode->refreshRate, refreshRate, -1))
      continue;
    if (!choice) {
      choice = mode;
      continue;
    }
    // Reached only once a choice is held, so a first match above 60 Hz is still taken. With every
    // value open, 0x0, 800x600 at 60 and 1024x768 at 75 give 800x600.
    if (refreshRate == -1 && mode->refreshRate > 60) continue;
    if ((width == -1 && mode->width > choice->width) || (height == -1 && mode->height > choice->height) ||
        (format == 0 && FormatBitsPerPixel(mode->format) > FormatBitsPerPixel(choice->format)) ||
        (refreshRate == -1 && mode->refreshRate > choice->refreshRate))
      choice = mode;
  }
  return choice;
}
