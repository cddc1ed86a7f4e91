/*
 * Fills the gameplay settings with two progression groups, their events, one script and a quest
 * with two tasks. The parts refer to each other by id: the dependency event lists the ids of the
 * gate and the counter, and the counter's trigger link carries the script's id. Each helper that
 * creates an object hangs it in its owner's list and returns a plain pointer, through which the
 * caller fills in the rest. Nothing looks for earlier entries, so the settings should not have
 * been filled before.
 */
#include "tools/SampleProgression.h"

#include <cstring>

#include "game/Settings/Records/SettingsRecords.h"
#include "game/Settings/System/GameplaySettings.h"
#include "kz/Script/KZProgressionResource.h"
#include "testsupport/SampleProgression.h"

namespace sample {
namespace {

using namespace sampleprogression;

TKZProgressionGroupResource* AddGroup(TKZProgressionResourceData& data, int32_t id, const char* name,
                                      bool activeAtStart) {
  TERef made;
  TECreateObject<TKZProgressionGroupResource>(made);
  auto* group = made.As<TKZProgressionGroupResource>();
  group->id = id;
  group->name = name;
  group->activeAtStart = activeAtStart ? 1 : 0;
  // The caller goes on using the plain pointer after `made` is gone, so the list's hold on the
  // group has to keep it alive.
  data.groups.Add(group);
  return group;
}

template <class Kind>
Kind* AddEvent(TKZProgressionGroupResource& group, int32_t id, const char* alias) {
  TERef made;
  TECreateObject<Kind>(made);
  auto* resource = made.As<Kind>();
  resource->id = id;
  resource->alias = alias;
  group.resources.Add(resource);
  return resource;
}

void SetScriptText(TKZScriptData& data, const char* name, const char* text) {
  data.name = name;
  data.SetSource(text);
  // strlen leaves out the closing zero and stops at the first one, so the text can't hold a zero
  // byte.
  data.SetChunk(text, static_cast<int32_t>(std::strlen(text)));
}

template <class T>
T* AddRecord(TESettingsList& list, const char* name) {
  TERef made;
  TECreateObject<T>(made);
  T* item = made.As<T>();
  if (!item) return nullptr;
  item->name = name;
  list.AddItem(item);
  return item;
}

}  // namespace

int FillSampleProgression(TGameplayRS& gameplay) {
  TKZProgressionResourceData& data = gameplay.progressionData;
  TKZProgressionGroupResource* start = AddGroup(data, kStartGroup, "Sample", true);
  TKZProgressionGroupResource* map = AddGroup(data, kMapGroup, "Sample map", false);
  AddEvent<TKZBooleanEventPER>(*start, kGateId, kGate);
  auto* counter = AddEvent<TKZCounterEventPER>(*start, kCounterId, kCounter);
  counter->countThreshold = kThreshold;
  auto* both = AddEvent<TKZDependencyEventPER>(*start, kBothId, kBoth);
  both->dependencies.Add(kGateId);
  both->dependencies.Add(kCounterId);
  AddEvent<TKZBooleanEventPER>(*map, kMapSeenId, kMapSeen);

  // The counter's "OnTriggered": marks the map and completes the counting task.
  TERef script;
  TECreateObject<TKZResourceScript>(script);
  auto* triggered = script.As<TKZResourceScript>();
  triggered->scriptId = kTriggeredScriptId;
  triggered->name = "Sample counter triggered";
  SetScriptText(triggered->data, "Sample counter triggered",
                "-- The sample counter reached its threshold.\n"
                "SetGlobalBool(\"SampleCounterTriggered\", GetAlias() == \"SAMPLE_COUNTER\")\n"
                "SetQuestTaskCompleted(\"SampleQuest\", \"CountThree\")\n"
                "return true\n");
  data.scripts.Add(triggered);
  TERef link;
  TECreateObject<TKZResourceScriptLink>(link);
  link.As<TKZResourceScriptLink>()->scriptId = kTriggeredScriptId;
  counter->scripts.Get(TKZProgressionResourceSC::kOnTriggered).links.Add(link.Get());

  TQuestSettings* quest = AddRecord<TQuestSettings>(gameplay.quests, kQuest);
  // The order of the tests matters: a null quest ends the chain before quest->tasks is read. On 1
  // the groups, events and script added above stay in the settings.
  if (!quest || !AddRecord<TTaskSettings>(quest->tasks, kGateTask) || !AddRecord<TTaskSettings>(quest->tasks, kCountTask))
    return 1;
  return 0;
}

}  // namespace sample
