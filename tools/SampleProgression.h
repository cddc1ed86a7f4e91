// The sample's progression data and quest, written into the system pack's
// gameplay settings.
#pragma once

class TGameplayRS;

namespace sample {

// Adds the groups, event resources, their resource script and the quest.
int FillSampleProgression(TGameplayRS& gameplay);

}  // namespace sample
