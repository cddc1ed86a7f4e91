// The class table of the skills: every skill resource and live skill of the
// characters with the class registry, each live skill next to its resource,
// then the records the resources embed.
#pragma once
#include <cstdint>
#include <vector>

void RegisterCharacterSkillClasses();
// The class ids in the order of registration.
const std::vector<uint32_t>& GetCharacterSkillClassIds();
