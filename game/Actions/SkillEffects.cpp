/*
 * Turns a skill's name into a fixed-size effect record and sends it as an image command through
 * the skill's character. The builder validates, then writes the path, a position kind and two
 * floats into the caller's buffer; the announcer supplies the base path and reports success as a
 * bool.
 */
#include "game/Actions/SkillEffects.h"

#include <cstring>
#include <limits>

#include "base/System/EDebug.h"
#include "game/Entity/LocalImage.h"
#include "kz/Core/KZCore.h"
#include "kz/Entity/KZEntity.h"

namespace {

constexpr const char kEffectsFolder[] = "amBXData\\Effects\\";
constexpr const char kEndSuffix[] = "_end.xml";
constexpr int32_t kNoPositionKind = 3;

bool IsNameByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == ' ';
}

}  // namespace

bool BuildSkillEndEffectRecord(const char* basePath, const char* skillName, uint8_t out[kAmbientEffectRecordSize]) {
  // Zeroing first supplies the path's terminator and leaves an all-zero record on failure, since
  // nothing more is written until the checks have passed.
  std::memset(out, 0, kAmbientEffectRecordSize);
  if (!basePath) basePath = "";
  if (!skillName) return false;
  const size_t baseLength = std::strlen(basePath);
  const size_t nameLength = std::strlen(skillName);
  // Separators, dots and colons are refused, which keeps the name a single file name inside the
  // effects folder.
  for (size_t i = 0; i < nameLength; ++i)
    if (!IsNameByte(static_cast<unsigned char>(skillName[i]))) return false;
  const size_t folderLength = sizeof kEffectsFolder - 1;
  const size_t suffixLength = sizeof kEndSuffix - 1;
  // Each part alone is checked first so that the sum cannot wrap.
  const size_t room = kAmbientEffectPathSize - 1;
  // The folder takes 17 bytes and the suffix 8, so "Fire Ball" needs 34 plus the base path, with
  // one byte reserved for the terminator.
  if (baseLength > room || nameLength > room || baseLength + folderLength + nameLength + suffixLength > room)
    return false;
  char* path = reinterpret_cast<char*>(out);
  std::memcpy(path, basePath, baseLength);
  size_t at = baseLength;
  std::memcpy(path + at, kEffectsFolder, folderLength);
  at += folderLength;
  for (size_t i = 0; i < nameLength; ++i) path[at++] = skillName[i] == ' ' ? '_' : skillName[i];
  std::memcpy(path + at, kEndSuffix, suffixLength);
  const int32_t kind = kNoPositionKind;
  const float none = std::numeric_limits<float>::infinity();
  std::memcpy(out + kAmbientEffectPathSize, &kind, 4);
  std::memcpy(out + kAmbientEffectPathSize + 4, &none, 4);
  std::memcpy(out + kAmbientEffectPathSize + 8, &none, 4);
  return true;
}

bool AnnounceSkillEndEffect(TKZEntity* character, const char* skillName) {
  if (!character) return false;
  const TKZCore* core = GetCore();
  uint8_t record[kAmbientEffectRecordSize];
  if (!BuildSkillEndEffectRecord(core ? core->GetBasePath().CStr() : "", skillName, record)) {
    static bool logged = false;
    if (!logged) {
      logged = true;
      DebugWrite(2, "Skill end effect not announced: the skill's name does not make a file name");
    }
    return false;
  }
  // The ambient record travels under the camera effect command, so the two sizes must stay equal.
  static_assert(kAmbientEffectRecordSize == kCameraEffectRecordSize);
  return character->SendImageCommand(TLocalImage::kCommandCameraEffect, record, kAmbientEffectRecordSize) >= 0;
}
