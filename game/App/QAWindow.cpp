/*
 * Fills the cheat menu on each show and turns a picked row into a command object.
 */
#include "game/App/QAWindow.h"

#include "base/Storage/EObjectCopy.h"
#include "game/App/ClientCommands.h"
#include "game/Settings/CampaignData.h"
#include "game/Settings/QACheats.h"

void TQAWindow::Show() {
  BuildQACheatMenu(&entries, cheatScripts);
  TGameWindow::Show();
}

void TQAWindow::MakeCommand(int32_t index, TERef& out) const {
  out.ReleaseRef();
  TEObject* item = entries.GetItem(index);
  if (!item || !item->IsKindOf(TQACheatData::kClassId)) return;
  TECreateObject<TQACheatCommand>(out);
  TQACheatCommand* command = out.As<TQACheatCommand>();
  // A negative copy result drops the half-filled command, so the caller gets an empty out.
  if (command && CopyObject(&command->cheatData, item) < 0) out.ReleaseRef();
}
