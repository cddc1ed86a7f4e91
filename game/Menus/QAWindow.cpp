/*
 * Builds the list of cheats just before the window appears and turns a chosen row into a command
 * that holds its own copy of the entry.
 */
#include "game/Menus/QAWindow.h"

#include "base/Storage/EObjectCopy.h"
#include "game/Commands/ClientCommands.h"
#include "game/Settings/Campaign/CampaignData.h"
#include "game/Settings/System/GameplaySettings.h"
#include "game/Settings/Records/QACheats.h"
#include "kz/Core/KZCore.h"

void TQAWindow::Show() {
  const TResourceCheatScriptList* scripts = cheatScripts;
  if (!scripts) {
    TKZCore* core = GetCore();
    if (const TGameplayRS* settings = GetGameplaySettings(core ? core->GetResourceManager() : nullptr))
      scripts = settings->GetCheatScripts();
  }
  BuildQACheatMenu(&entries, scripts);
  TClientWindow::Show();
}

void TQAWindow::MakeCommand(int32_t index, TERef& out) const {
  // Releasing first means that an early return, for a missing entry or one of another class,
  // leaves no older command in `out`.
  out.ReleaseRef();
  TEObject* item = entries.GetItem(index);
  if (!item || !item->IsKindOf(TQACheatData::kClassId)) return;
  TECreateObject<TQACheatCommand>(out);
  TQACheatCommand* command = out.As<TQACheatCommand>();
  if (command && CopyObject(&command->cheatData, item) < 0) out.ReleaseRef();
}
