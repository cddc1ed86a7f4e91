// The sample map's level scripts: the Lua sources of tools/SampleScripts
// written into the map as its special scripts and as the scripts of two
// timers.
#pragma once
#include <string>

namespace sample {

// Reads the sources from `folder` and adds them to the map file.
int WriteSampleScripts(const char* mapPath, const std::string& folder);

}  // namespace sample
