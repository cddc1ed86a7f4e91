#include "tools/SampleInteractions.h"

#include <cstdio>
#include <string>

#include "game/Components/EntityEnumerator.h"
#include "game/Components/Timer.h"
#include "game/Objects/Objects.h"
#include "kz/Core/KZResourcePack.h"
#include "kz/World/KZLayer.h"
#include "kz/World/KZMap.h"
#include "kz/World/KZResourceScript.h"
#include "tools/SampleCharacters.h"
#include "tools/SampleCustomObjects.h"

namespace sample {
namespace {

int Fail(const std::string& message) {
  std::fprintf(stderr, "vtpack: sample interactions: %s\n", message.c_str());
  return 1;
}

// The crate: its timer's "On Timeout" runs the resource's script, which sets
// a map global.
TERef NewTimedCrate() {
  TERef held = NewCrateObject();
  auto* custom = held.As<TCustomOR>();
  auto* timer = AddComponent<TTimerCR>(custom, kTimedCrateComponent);
  if (!timer) return TERef();
  timer->timeOut = kTimedCrateTimeOut;
  TERef script;
  TECreateObject<TKZResourceScript>(script);
  auto* timeout = script.As<TKZResourceScript>();
  timeout->scriptId = kTimedCrateScriptId;
  timeout->name = "Sample crate timed out";
  const std::string text =
      std::string("-- The sample crate's timer ran out.\nSetGlobalBool(\"") + kTimedCrateGlobal + "\", true)\nreturn true\n";
  timeout->data.name = timeout->name;
  timeout->data.SetSource(text.c_str());
  timeout->data.SetChunk(text.c_str(), static_cast<int32_t>(text.size()));
  custom->helper.scripts.Add(timeout);
  TERef link;
  TECreateObject<TKZResourceScriptLink>(link);
  link.As<TKZResourceScriptLink>()->scriptId = kTimedCrateScriptId;
  timer->scripts.GetTimeoutTrigger()->links.Add(link.Get());
  return held;
}

TERef NewShrine() {
  TERef held = NewCrateObject();
  auto* seeker = AddComponent<TEntityEnumeratorCR>(held.As<TCustomOR>(), kShrineComponent);
  if (!seeker) return TERef();
  seeker->radius = kShrineRadius;
  seeker->clearDelay = 1.0f;
  return held;
}

}  // namespace

int WriteSampleInteractions(const char* mapPath) {
  // The pack's components are stored by class.
  RegisterTimerComponentClasses();
  RegisterEntityEnumeratorClasses();
  TKZResourcePack pack;
  pack.AssignPackNumber(kInteractionPackNumber);
  pack.SetPackName("SampleInteractions");
  pack.SetNextResourceNumber(kMinNextResourceNumber);
  pack.SetFilePath((std::string("C:\\") + kInteractionPackPath).c_str());
  TERef crate = NewTimedCrate(), shrine = NewShrine();
  if (!crate || !shrine) return Fail("cannot make the crate and the shrine");
  const int32_t crateId = AddToPackLibrary(pack, crate, "TIMED_CRATE");
  const int32_t shrineId = AddToPackLibrary(pack, shrine, "SHRINE");
  if (crateId < 0 || shrineId < 0) return Fail("cannot make the crate and the shrine");
  if (Failed(SavePackFile(&pack))) return Fail(std::string("cannot write ") + kInteractionPackPath);
  TERef held;
  TKZLayer* base = ReadMapWithBase(mapPath, held);
  if (!base) return Fail(std::string("cannot read the map and its base layer ") + mapPath);
  auto* map = held.As<TKZMap>();
  const struct {
    int32_t id;
    int32_t resourceId;
    const float* at;
    const char* alias;
  } placed[] = {{kTimedCrateId, crateId, kTimedCratePosition, kTimedCrateAlias},
                {kShrineId, shrineId, kShrinePosition, nullptr}};
  for (const auto& p : placed) {
    TERef made;
    made.Adopt(new TCustomOE);
    auto* object = made.As<TCustomOE>();
    object->id = p.id;
    object->resourceId = p.resourceId;
    if (p.alias) object->SetAlias(p.alias);
    StandOnGround(*map, object, p.at[0], p.at[1], 0.0f);
    object->enabled = 1;
    base->entities.Add(object);
  }
  if (!SaveMapWithPack(map, mapPath, kInteractionPackNumber, "SampleInteractions", kInteractionPackFile))
    return Fail(std::string("cannot write the map ") + mapPath);
  return 0;
}

}  // namespace sample
