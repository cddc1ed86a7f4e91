// The sample's OBJ collision files, written loose into the resource folder
// for the physics objects: a crate (one box) and a breakable wall (three box
// pieces and one convex cap).
#pragma once
#include <string>

namespace sample {

inline constexpr const char* kCrateCollisionFile = "Resources\\Physics\\Crate.obj";
inline constexpr const char* kWallCollisionFile = "Resources\\Physics\\BreakableWall.obj";

std::string CrateCollisionText();
std::string WallCollisionText();

}  // namespace sample
