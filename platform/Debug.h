// Debugger output: written to stderr when VT_DEBUG_OUTPUT is set to a value
// other than "0", else dropped.
#pragma once

namespace plat {

void DebugOutput(const char* text);
bool DebugOutputEnabled();

}  // namespace plat
