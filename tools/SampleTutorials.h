// The sample's tutorial messages: "TutorialMessages.rpk" with its two items,
// their texts keys of the sample language. vtpack's "sample" command writes it.
#pragma once

#include "testsupport/SampleTutorials.h"

namespace sample {

// Writes the pack at kTutorialPackPath. 0, or 1 after a message on stderr.
int WriteSampleTutorials();

}  // namespace sample
