// The 300-byte ambient-effect record: what the game hands the ambient-effects
// manager, and what an entity sends its image as command 8288 so the client
// scene passes it on.
#pragma once
#include <cstdint>

class TKZEntity;

struct TAmbientEffectRequest {
  static constexpr int32_t kPathSize = 264;
  static constexpr int32_t kKindAtPosition = 1;   // an effect at (x, z), no path
  static constexpr int32_t kKindPlayScript = 3;   // play the script at the path

  char scriptPath[kPathSize] = {};  // zero-terminated
  int32_t kind = 0;
  float first = 0.0f;   // x; +infinity with kind 3
  float second = 0.0f;  // z; +infinity with kind 3
  uint8_t reserved[24] = {};

  // A kind-3 request for the script; a path that does not fit is cut.
  static TAmbientEffectRequest PlayScript(const char* path);
  // A request of the kind at (x, z) with no path.
  static TAmbientEffectRequest AtPosition(int32_t kind, float x, float z);
  // A kind-3 request for basePath + "amBXData\Effects\" + prefix + name
  // (blanks as "_") + suffix. False, with *out reset, when the name holds a
  // separator ("\", "/", ":"), ".." or a control byte, or when the path with
  // its terminator does not fit: such a path is never cut, so no request
  // leaves the effects folder.
  static bool EffectScript(const char* basePath, const char* prefix, const char* name, const char* suffix,
                           TAmbientEffectRequest* out);
};
static_assert(sizeof(TAmbientEffectRequest) == 300, "plug-in layout");

inline constexpr const char* kAmbientEffectScriptFolder = "amBXData\\Effects\\";

// Sends the request to the entity's image as command 8288; whether it went.
bool SendAmbientEffect(TKZEntity* entity, const TAmbientEffectRequest& request);
