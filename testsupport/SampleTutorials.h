// The sample's tutorial messages (tools/SampleTutorials.cpp writes them into
// "TutorialMessages.rpk"), as the level scripts and the program's tests name
// them: the sample timer's first tick shows the first a second into the map
// and the ambush volume's script, on the avatar's lane 2 m ahead of its
// start, closes it as completed when the avatar walks in.
#pragma once
#include <cstdint>

namespace sample {

constexpr const char* kTutorialPackPath = "Resources\\TutorialMessages.rpk";
constexpr int32_t kTutorialPackNumber = 2;
// The resource ids the scripts name; the pack tool checks that the pack
// gives its items these.
constexpr int32_t kFirstTutorialId = 8409088;
constexpr int32_t kSecondTutorialId = 8409089;
constexpr const char* kFirstTutorialName = "SAMPLE_FIRST_STEPS";
constexpr const char* kSecondTutorialName = "SAMPLE_MINIONS";
// Their texts' keys in the sample language (tools/SampleLanguage/tutorial.txt).
constexpr const char* kFirstTutorialKey = "SYSTEM_RPK@TUTORIAL@FIRST_STEPS";
constexpr const char* kSecondTutorialKey = "SYSTEM_RPK@TUTORIAL@MINIONS";

}  // namespace sample
