// Registration of the effect and condition classes of this folder.
#pragma once

// The lure, corruption, enchantment, marker and utility effects.
void RegisterStateEffectClasses();
