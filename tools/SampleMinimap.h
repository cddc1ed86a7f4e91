// The sample's minimap settings in the system pack.
#pragma once

class TSystemResourcePack;

namespace sample {

// The minimap settings' view radii.
void FillSampleMinimapSettings(TSystemResourcePack& pack);

}  // namespace sample
