/*
 * Keeps the list of window classes, each with a class id and a creator, and registers them as
 * object classes. The list starts as a copy of the built-in table, so it can be read before
 * anything is registered. RegisterWindowClasses rebuilds it from that table and the caller's
 * entries, then registers each distinct id with the base class id that a probe object reports.
 */
#include "game/Menus/Core/WindowClasses.h"

#include <set>
#include <vector>

#include "game/Menus/FrontEnd/CreditsWindows.h"
#include "game/Menus/Play/GameWindows.h"
#include "game/Menus/Play/HudWindows.h"
#include "game/Menus/FrontEnd/MultiplayerWindows.h"
#include "game/Menus/Play/QAWindow.h"
#include "game/Menus/FrontEnd/StartDebugWindows.h"
#include "game/Menus/Core/WindowManager.h"

namespace {
#define WINDOW_CLASS(T) VT_WINDOW_CLASS(T)
const TWindowClassEntry kWindowClasses[] = {
    // The window base and its intermediate bases.
    WINDOW_CLASS(TWindow),
    WINDOW_CLASS(THUDWindow),
    WINDOW_CLASS(TClientWindow),
    WINDOW_CLASS(TTeleportWindow),
    WINDOW_CLASS(TTowerObjectWindow),
    WINDOW_CLASS(TSaveGameWindow),
    // In-game windows.
    WINDOW_CLASS(TMinionWindow),
    WINDOW_CLASS(TConsoleActionsWindow),
    WINDOW_CLASS(TVorthaneInfoWindow),
    WINDOW_CLASS(TCommandWindow),
    WINDOW_CLASS(TDungeonWindow),
    WINDOW_CLASS(TItemRackWindow),
    WINDOW_CLASS(TSpawningPitWindow),
    WINDOW_CLASS(TWorldStoneWindow),
    WINDOW_CLASS(TAnnounceWindow),
    WINDOW_CLASS(TTutMessageWindow),
    WINDOW_CLASS(TInGameTimerWindow),
    WINDOW_CLASS(TMultiplayerScoreWindow),
    WINDOW_CLASS(TSaveMessageWindow),
    WINDOW_CLASS(TQuestMessageWindow),
    WINDOW_CLASS(TBuyableWindow),
    WINDOW_CLASS(TQAWindow),
    WINDOW_CLASS(TGameChatInputWindow),
    WINDOW_CLASS(TGameChatOutputWindow),
    WINDOW_CLASS(TEndGameWindow),
    WINDOW_CLASS(TMinionInfoWindow),
    WINDOW_CLASS(TMultiplayerMenuBackground),
    // Front-end windows.
    WINDOW_CLASS(TGameInfoWindow),
    WINDOW_CLASS(TPauseWindow),
    WINDOW_CLASS(TDeathWindow),
    WINDOW_CLASS(TChooseMapWindow),
    WINDOW_CLASS(TChooseProfileWindow),
    WINDOW_CLASS(TTitleWindow),
    WINDOW_CLASS(TMultiplayerMatchScoreWindow),
    WINDOW_CLASS(TDeathMatchScoreWindow),
    WINDOW_CLASS(TPillageScoreWindow),
    WINDOW_CLASS(TSurvivalScoreWindow),
    WINDOW_CLASS(TLoadingWindow),
    WINDOW_CLASS(TLegalWindow),
    WINDOW_CLASS(TStartWindow),
    WINDOW_CLASS(TStartDebugWindow),
    WINDOW_CLASS(TCreditsWindow),
    WINDOW_CLASS(TOptionsWindow),
    WINDOW_CLASS(TLanguageWindow),
    WINDOW_CLASS(TChangeOptionWindow),
    WINDOW_CLASS(TDisplayWindow),
    WINDOW_CLASS(TSoundWindow),
    WINDOW_CLASS(TControlsWindow),
    // The multiplayer menus.
    WINDOW_CLASS(TMultiplayerUberMenuWindow),
    WINDOW_CLASS(TMatchMenuWindow),
    WINDOW_CLASS(TNewMatchSearchWindow),
    WINDOW_CLASS(TRankedMenuWindow),
    WINDOW_CLASS(TMultiplayerMenuWindow),
    WINDOW_CLASS(TChooseMapMenuWindow),
    WINDOW_CLASS(TCreateMatchWindow),
    WINDOW_CLASS(TNewMatchLobbyWindow),
    WINDOW_CLASS(TInviteFriendWindow),
    WINDOW_CLASS(TInvitesWindow),
};
#undef WINDOW_CLASS

std::vector<TWindowClassEntry> g_windowClasses(std::begin(kWindowClasses), std::end(kWindowClasses));
}  // namespace

// The pointer leads into the list's own storage, so it is good only until the next
// RegisterWindowClasses. The count may be null.
const TWindowClassEntry* GetWindowClasses(int32_t* count) {
  if (count) *count = static_cast<int32_t>(g_windowClasses.size());
  return g_windowClasses.data();
}

void RegisterWindowClasses(const TWindowClassEntry* more, int32_t moreCount) {
  // Starting from the table again means that a second call replaces the extra entries of the first
  // instead of adding to them. For the same reason the caller's array must not be the list handed
  // out by GetWindowClasses.
  g_windowClasses.assign(std::begin(kWindowClasses), std::end(kWindowClasses));
  // A null array or a count of 0 or less adds nothing, which leaves just the built-in classes.
  for (int32_t i = 0; more && i < moreCount; ++i) g_windowClasses.push_back(more[i]);
  std::set<uint32_t> registered;
  for (const TWindowClassEntry& entry : g_windowClasses) {
    // The first entry of an id wins, so a built-in class goes before a caller's entry with the
    // same id. The later entry is not registered but stays in the list and its count.
    if (!registered.insert(entry.classId).second) continue;
    // The base id is known only to an object, so one is created for each class and let go at the
    // end of the pass. A creator that leaves the reference empty gives base id 0.
    TERef probe;
    entry.creator(probe);
    RegisterObjectClass(entry.classId, probe ? probe->GetBaseClassId() : 0, entry.creator);
  }
}
