/*
 * Builds the fixed-size records that describe one ambient effect and passes a finished record to
 * an entity as the raw bytes of an image command. The builders start from a default-constructed
 * record, so the unused path bytes and the reserved tail go out as zeros. PlayScript shortens a
 * long path, while EffectScript assembles a path from parts and refuses it outright when a rule is
 * broken.
 */
#include "game/Entity/Scene/AmbientEffectRequest.h"

#include <cstring>
#include <limits>

#include "game/Entity/Core/LocalImage.h"
#include "kz/Entity/KZEntity.h"

// SendAmbientEffect passes the struct's own bytes, so a changed field has to be matched by the
// command's record size or the build stops here.
static_assert(sizeof(TAmbientEffectRequest) == kCameraEffectRecordSize, "command 8288 carries the record");

TAmbientEffectRequest TAmbientEffectRequest::PlayScript(const char* path) {
  TAmbientEffectRequest request;
  if (path) {
    const size_t length = std::strlen(path);
    // At most 263 characters are copied, and the last byte stays zero as the terminator: a
    // 300-character path keeps its first 263.
    const size_t kept = length < kPathSize - 1 ? length : kPathSize - 1;
    std::memcpy(request.scriptPath, path, kept);
  }
  request.kind = kKindPlayScript;
  request.first = std::numeric_limits<float>::infinity();
  request.second = std::numeric_limits<float>::infinity();
  return request;
}

TAmbientEffectRequest TAmbientEffectRequest::AtPosition(int32_t kind, float x, float z) {
  TAmbientEffectRequest request;
  request.kind = kind;
  request.first = x;
  request.second = z;
  return request;
}

bool TAmbientEffectRequest::EffectScript(const char* basePath, const char* prefix, const char* name,
                                         const char* suffix, TAmbientEffectRequest* out) {
  if (!out) return false;
  *out = TAmbientEffectRequest();
  if (!name) return false;
  if (!basePath) basePath = "";
  if (!prefix) prefix = "";
  if (!suffix) suffix = "";
  const size_t nameLength = std::strlen(name);
  for (size_t i = 0; i < nameLength; ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    // The unsigned cast matters: where char is signed, bytes from 0x80 up would be negative and be
    // refused as control bytes.
    if (c < 0x20 || c == 0x7f || c == '\\' || c == '/' || c == ':') return false;
  }
  // Two dots are refused anywhere in the name, so "a..b" fails too.
  if (std::strstr(name, "..")) return false;
  // The name must stay at index 3, because the copy loop turns blanks into "_" for that index
  // alone.
  const char* parts[] = {basePath, kAmbientEffectScriptFolder, prefix, name, suffix};
  size_t lengths[5];
  size_t total = 0;
  const size_t room = kPathSize - 1;
  // Each part alone is checked first so that the sum cannot wrap.
  for (int i = 0; i < 5; ++i) {
    lengths[i] = std::strlen(parts[i]);
    if (lengths[i] > room) return false;
    total += lengths[i];
  }
  // A total of 263 passes and 264 is refused. Nothing has been copied yet, so a refusal leaves the
  // output in its reset state.
  if (total > room) return false;
  size_t at = 0;
  for (int i = 0; i < 5; ++i) {
    for (size_t k = 0; k < lengths[i]; ++k)
      out->scriptPath[at++] = (i == 3 && parts[i][k] == ' ') ? '_' : parts[i][k];
  }
  out->kind = kKindPlayScript;
  out->first = std::numeric_limits<float>::infinity();
  out->second = std::numeric_limits<float>::infinity();
  return true;
}

bool SendAmbientEffect(TKZEntity* entity, const TAmbientEffectRequest& request) {
  if (!entity) return false;
  return entity->SendImageCommand(TLocalImage::kCommandCameraEffect, &request, sizeof request) >= 0;
}
