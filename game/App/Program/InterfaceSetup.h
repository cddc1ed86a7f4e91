// The display's set-up of its widget manager from the game's interface
// settings.
#pragma once
#include <cstdint>

class TintManager;
class TKZResourceManager;
class TCore;

// Applies the interface settings of the loaded system pack (press hold
// 200,000 us; repeat delay and interval from "InputRepeatDelay (s)" and
// "InputRepeatTick (s)"; the highlight period keeps its initial value).
// Without a system pack the manager keeps its initial timing.
void ApplyInterfaceSettings(TintManager* widgets, TKZResourceManager* resources);

// Binds under the widget manager the component trees of every interface
// resource the core's packs hold that is not bound yet (as packs load); the
// number bound. Takes the core's lock.
int32_t BindInterfaceResources(TintManager* widgets, TCore* core);
