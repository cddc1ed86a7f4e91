/*
 * Holds the fixed table of the application's save window classes and hands it out with its length.
 */
#include "game/App/Client/WindowClassTable.h"

#include "game/Menus/Play/GameWindows.h"

namespace {
const TWindowClassEntry kApplicationWindowClasses[] = {
    VT_WINDOW_CLASS(TNewGameSaveWindow),
    VT_WINDOW_CLASS(TLoadGameSaveWindow),
    VT_WINDOW_CLASS(TSelectSlotSaveWindow),
    VT_WINDOW_CLASS(TAutoSaveSaveGameWindow),
};
}  // namespace

const TWindowClassEntry* GetApplicationWindowClasses(int32_t* count) {
  // The count follows from the array's size, so a new entry needs no other change; callers may
  // pass null for it.
  if (count) *count = static_cast<int32_t>(sizeof kApplicationWindowClasses / sizeof kApplicationWindowClasses[0]);
  return kApplicationWindowClasses;
}
