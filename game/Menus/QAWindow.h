// The QA cheat menu window, as far as its entries go: each time it is shown
// it rebuilds its entries from the cheat scripts of the gameplay settings,
// and the entry the player chooses travels to the simulation in a
// TQACheatCommand. The widgets that draw the list come with the menus.
#pragma once
#include <cstdint>

#include "base/Object/EObjectList.h"
#include "game/Menus/Window.h"

class TERef;
class TResourceCheatScriptList;

class TQAWindow : public TClientWindow {
  TE_CLASS_INFO(TQAWindow, TClientWindow, 0x468023)

 public:
  // Rebuilds the entries, then shows the window.
  void Show() override;
  // A command carrying a copy of the entry at the index into `out`; `out`
  // ends empty outside the list.
  void MakeCommand(int32_t index, TERef& out) const;

  // The script cheats the menu lists (not owned); null: those of the system
  // pack's gameplay settings (GetCheatScripts).
  const TResourceCheatScriptList* cheatScripts = nullptr;
  TEObjectList entries;
};
