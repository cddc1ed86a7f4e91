// The effects module: its counted start-up and shut-down, which the engine
// core's start-up asks for through its module hooks (the program installs
// them), and the registration of the effects classes.
#pragma once
#include <cstdint>

// Counted: the first call starts the render engine module, then registers
// the effects classes; it answers the render engine's start-up. Later calls
// only count and answer 0.
int32_t StartupEffectsModule();
// The call that brings the count to 0 shuts the render engine module down
// once and answers its result; other calls answer 0.
int32_t ShutdownEffectsModule();
int32_t GetEffectsModuleCount();

// The effects classes with their creators: settings, lists, the event link,
// the effect, the manager, the two resources, event items, the effect and
// group lists; and the engine's sound-effect settings, which derive from the
// sound-only resource. Only the first call registers.
void RegisterEffectsClasses();
