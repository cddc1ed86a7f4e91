// The developer's start in the sample: the campaign's first domain (one map,
// the debug map) and the debug map itself, a copy of the sample map.
#pragma once

class TGameplayRS;

namespace sample {

// The domain's display-name key.
constexpr const char* kSampleDomainName = "SYSTEM_RPK@DOMAINS@SAMPLE_DOMAIN";
constexpr const char* kDebugMapFile = "Maps\\DebugMap.vmp";

// Domain 1 of the gameplay settings: its name and its one map, the debug map.
int FillSampleDomain(TGameplayRS& gameplay);
// Copies the finished sample map to the debug map (replacing it whole).
int WriteSampleDebugMap(const char* sampleMap);

}  // namespace sample
