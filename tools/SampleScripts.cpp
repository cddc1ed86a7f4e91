/*
 * Loads Lua sources from a folder and stores them in the map: three as the map's own special
 * scripts, the others as numbered scripts, three of which are started by timers. Every source is
 * read before the map is loaded, so a missing file leaves the map untouched. Timers find their
 * scripts by id, which is why the same constants appear in the script table and in the timer
 * calls. The map is saved once, after everything has been added.
 */
#include "tools/SampleScripts.h"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "kz/Core/KZMapFile.h"
#include "kz/Core/KZTimer.h"
#include "kz/Entity/KZEntityAlias.h"
#include "kz/Script/KZScript.h"
#include "kz/Script/KZScriptControl.h"
#include "kz/World/KZMap.h"
#include "testsupport/SampleMovers.h"
#include "testsupport/SampleProgression.h"
#include "testsupport/SampleScripts.h"

namespace sample {
namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "vtpack: sample scripts: %s\n", message.c_str());
  return 1;
}

// False means the file could not be opened, and `out` is then unchanged. An empty file counts as
// read and gives an empty string.
bool ReadSource(const std::string& folder, const char* name, std::string* out) {
  std::ifstream file(folder + "/" + name, std::ios::binary);
  if (!file) return false;
  std::ostringstream text;
  text << file.rdbuf();
  *out = text.str();
  return true;
}

// The script data of the source: its lines, checked and stored as the block
// (lines joined by CR LF) that the manager runs.
void FillScript(TKZScriptData& data, const char* name, const std::string& source) {
  data.name = name;
  data.SetSource(source.c_str());
  std::string block;
  // Each line gets its CR LF, the last one too: "x = 1" alone is stored as seven bytes.
  for (int32_t i = 0; i < data.source.GetCount(); ++i) block += std::string(data.source.GetItem(i)->CStr()) + "\r\n";
  data.SetChunk(block.data(), static_cast<int32_t>(block.size()));
}

// The timer ticks once a second and repeats. `enabled` sets only its starting state, and
// `scriptId` has to match a script in the map, since the link holds the number and not the script.
void AddTimer(TKZMap* map, int32_t id, const char* alias, bool enabled, int32_t scriptId) {
  TERef made;
  made.Adopt(new TKZTimer);
  auto* timer = made.As<TKZTimer>();
  timer->id = id;
  SetAliasText(timer->alias, alias);
  timer->enabled = enabled ? 1 : 0;
  // The interval is held twice, as a fraction and as whole seconds; change both together.
  timer->intervalSeconds = 1.0f;
  timer->intervalWholeSeconds = 1;
  timer->loops = 1;
  TERef link;
  link.Adopt(new TKZScriptTriggerLink);
  link.As<TKZScriptTriggerLink>()->scriptId = scriptId;
  timer->scripts.onTick.links.Add(link.Get());
  map->GetTimers().Add(timer);
}

}  // namespace

int WriteSampleScripts(const char* mapPath, const std::string& folder) {
  RegisterScriptControlClasses();
  RegisterScriptClasses();
  RegisterTimerClasses();
  // The code below picks the sources by position, so this order is fixed: index 3 is "OnTick.lua",
  // for example. A new file belongs at the end.
  struct Source {
    const char* file;
    std::string text;
  } sources[] = {{"ResourcePackLoad.lua", {}}, {"Activate.lua", {}}, {"PostLoad.lua", {}}, {"OnTick.lua", {}},
                 {"LateTick.lua", {}}, {"Voices.lua", {}}, {"WingOpened.lua", {}}};
  for (Source& source : sources)
    if (!ReadSource(folder, source.file, &source.text)) return Fail("cannot read " + folder + "/" + source.file);
  TERef held;
  if (LoadMapFile(mapPath, held, nullptr) != 0 || !held.As<TKZMap>()) return Fail(std::string("cannot read ") + mapPath);
  auto* map = held.As<TKZMap>();
  // The map's own progression group joins the active ones while it is played.
  map->progressionEventId = sampleprogression::kMapGroup;
  FillScript(map->GetLoadScript(), "[ResourcePackLoad]", sources[0].text);
  FillScript(map->GetActivationScript(), "[Special: Activate]", sources[1].text);
  FillScript(map->GetPostLoadScript(), "[Special: Post-load]", sources[2].text);
  // The texts are references into `sources`, which has to outlive this table.
  const struct {
    int32_t id;
    const char* name;
    const std::string& text;
  } scripts[] = {{samplescripts::kTickScriptId, "Sample timer tick", sources[3].text},
                 {samplescripts::kLateScriptId, "Late timer tick", sources[4].text},
                 {samplescripts::kVoiceScriptId, "Voice timer tick", sources[5].text},
                 {samplescripts::kWingOpenedScriptId, sample::kGateWingOpenedScript, sources[6].text}};
  for (const auto& script : scripts) {
    TERef made;
    made.Adopt(new TKZScript);
    made.As<TKZScript>()->id = script.id;
    FillScript(made.As<TKZScript>()->data, script.name, script.text);
    map->GetScripts().Add(made.Get());
  }
  AddTimer(map, samplescripts::kTimerId, samplescripts::kTimerAlias, true, samplescripts::kTickScriptId);
  // The late timer is the one that starts disabled. The wing script gets no timer at all.
  AddTimer(map, samplescripts::kLateTimerId, samplescripts::kLateTimerAlias, false, samplescripts::kLateScriptId);
  AddTimer(map, samplescripts::kVoiceTimerId, samplescripts::kVoiceTimerAlias, true, samplescripts::kVoiceScriptId);
  if (SaveMapFile(map, mapPath) != 0) return Fail(std::string("cannot write the map ") + mapPath);
  return 0;
}

}  // namespace sample
