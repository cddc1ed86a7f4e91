// The display's set-up of its widget manager from the game's interface
// settings.
#pragma once

class TintManager;
class TKZResourceManager;

// Applies the interface settings of the loaded system pack (press hold
// 200,000 us; repeat delay and interval from "InputRepeatDelay (s)" and
// "InputRepeatTick (s)"; the highlight period keeps its initial value).
// Without a system pack the manager keeps its initial timing.
void ApplyInterfaceSettings(TintManager* widgets, TKZResourceManager* resources);
