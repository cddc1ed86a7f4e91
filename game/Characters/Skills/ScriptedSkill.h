// What a level script's skill request finds: the script skill behaviour's
// class and queue values.
//
// Simulation thread only.
#pragma once
#include <cstdint>

// The script skill behaviour's class, made through the behaviour services.
constexpr uint32_t kScriptSkillBehaviorClassId = 0x4640dc;
constexpr int32_t kScriptSkillPriority = 88;
constexpr int32_t kScriptSkillTimeToLive = 500000;
