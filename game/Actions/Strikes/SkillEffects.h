// The ambient-effects file a skill announces when its action ends: a path
// under the game's base path, built from the skill's name, handed to the
// character's image in the 300-byte ambient-effect record.
#pragma once
#include <cstdint>

class TKZEntity;

// The record's layout: the path, zero-terminated, in the first 264 bytes;
// kind 3 (no position) as a 32-bit value; two floats +infinity (x, z); 24
// bytes of nothing.
constexpr int32_t kAmbientEffectRecordSize = 300;
constexpr int32_t kAmbientEffectPathSize = 264;

// base + "amBXData\Effects\" + name (blanks as "_") + "_end.xml" into the
// record. False, with the record zeroed, when the name holds anything but
// letters, digits, "_", "-" and blanks (so no separator and no "..") or
// when the path with its terminator does not fit the path field: a path is
// never cut.
bool BuildSkillEndEffectRecord(const char* basePath, const char* skillName, uint8_t out[kAmbientEffectRecordSize]);

// Sends the record as image command 0x2060 on the character's image (the
// core's base path). Nothing for a refused name (written to the debug log
// once); answers whether a record went out.
bool AnnounceSkillEndEffect(TKZEntity* character, const char* skillName);
