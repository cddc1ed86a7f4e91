// The sample's minimap (tools/SampleMinimap.cpp fills it): the sample map has
// no minimap of its own, so the player explores one automatic minimap whose
// picture comes from the terrain; the view radii the system pack's minimap
// settings give, as the program's tests name them.
#pragma once

namespace sample {

// "Vorthane View Radius" and "Minion View Radius", metres.
constexpr float kAvatarViewRadius = 24.0f;
constexpr float kMinionViewRadius = 12.0f;

}  // namespace sample
