/*
 * Fills the first gameplay domain with one map and copies the finished sample map over that map's
 * file. Both halves rest on kDebugMapFile: the settings store it as a relative path, the copy
 * writes it under C:\, so the two must go on sharing the constant.
 */
#include "tools/SampleDebugStart.h"

#include <cstdio>
#include <vector>

#include "base/Storage/EFileReplace.h"
#include "base/Storage/EStream.h"
#include "game/Settings/Records/SettingsRecords.h"
#include "game/Settings/System/GameplaySettings.h"

namespace sample {

// By the time 1 is returned the domain already has its display name, but no map.
int FillSampleDomain(TGameplayRS& gameplay) {
  TDomainSettings& domain = gameplay.domains[0];
  domain.displayName.SetKey(kSampleDomainName);
  TERef made;
  TECreateObject<TMapSettings>(made);
  auto* map = made.As<TMapSettings>();
  if (!map) return 1;
  map->map = kDebugMapFile;
  map->displayName.SetKey(kSampleDomainName);
  domain.maps.AddItem(map);
  return 0;
}

int WriteSampleDebugMap(const char* sampleMap) {
  TEFileStream file;
  if (Failed(file.Open(TEFileStream::kModeRead, sampleMap, true))) {
    std::fprintf(stderr, "vtpack: debug map: cannot read %s\n", sampleMap);
    return 1;
  }
  // An empty file skips the read: 0 bytes read equals size 0, so the check below still lets an
  // empty copy through.
  std::vector<uint8_t> bytes(static_cast<size_t>(file.GetSize()));
  const int32_t read = bytes.empty() ? 0 : file.Read(bytes.data(), static_cast<int32_t>(bytes.size()));
  file.Close();
  const std::string target = std::string("C:\\") + kDebugMapFile;
  if (read != static_cast<int32_t>(bytes.size()) ||
      Failed(ReplaceFileContents(target.c_str(), bytes.data(), static_cast<int32_t>(bytes.size())))) {
    std::fprintf(stderr, "vtpack: debug map: cannot write %s\n", target.c_str());
    return 1;
  }
  std::printf("%s: debug map, a copy of %s\n", target.c_str(), sampleMap);
  return 0;
}

}  // namespace sample
