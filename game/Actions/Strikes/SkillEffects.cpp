/*
 * Composes a skill's end-effect request as a fixed-size record and sends it to a character's
 * image. AnnounceSkillEndEffect takes the base path from the core, or an empty one without a core,
 * and BuildSkillEndEffectRecord checks the name byte by byte before a path is composed from it.
 */
#include "game/Actions/Strikes/SkillEffects.h"

#include <cstring>

#include "base/System/EDebug.h"
#include "game/Entity/Scene/AmbientEffectRequest.h"
#include "game/Entity/Core/LocalImage.h"
#include "kz/Core/KZCore.h"
#include "kz/Entity/KZEntity.h"

namespace {

constexpr const char kEndSuffix[] = "_end.xml";

bool IsNameByte(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == ' ';
}

}  // namespace

bool BuildSkillEndEffectRecord(const char* basePath, const char* skillName, uint8_t out[kAmbientEffectRecordSize]) {
  std::memset(out, 0, kAmbientEffectRecordSize);
  if (!skillName) return false;
  for (const char* c = skillName; *c; ++c)
    if (!IsNameByte(static_cast<unsigned char>(*c))) return false;
  TAmbientEffectRequest request;
  if (!TAmbientEffectRequest::EffectScript(basePath, "", skillName, kEndSuffix, &request)) return false;
  // The request is built in a local and copied last, so each refusal above leaves the zeroes from
  // the memset in the record.
  std::memcpy(out, &request, kAmbientEffectRecordSize);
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
  // The copy above takes this many bytes straight from the request object, so the record size and
  // the struct's size have to change together.
  static_assert(kAmbientEffectRecordSize == sizeof(TAmbientEffectRequest));
  return character->SendImageCommand(TLocalImage::kCommandCameraEffect, record, kAmbientEffectRecordSize) >= 0;
}
