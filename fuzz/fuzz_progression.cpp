// Progression data and a saved event list over hostile bytes: a 32-bit
// length (little-endian, clamped) splits the rest into the data's archive and
// the event list's. The data is
// attached (dependents rebuilt whatever the ids), the events synced to it in
// a manager with every group active, every event evaluated, set and counted
// by alias (loops and missing ids must end), detached, and the list written
// and read back to the same archive.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz/FuzzArchive.h"
#include "kz/Script/KZProgressionEvent.h"
#include "kz/Script/KZProgressionResource.h"
#include "kz/World/KZResourceScript.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = (RegisterResourceScriptClasses(), RegisterProgressionClasses(), true);
  (void)registered;
  if (size < 4 || size > (1 << 18)) return 0;
  const uint32_t given = data[0] | (data[1] << 8) | (data[2] << 16) | (static_cast<uint32_t>(data[3]) << 24);
  const size_t split = 4 + (given < size - 4 ? given : size - 4);
  TKZProgressionResourceData resources;
  fuzzarchive::Read(&resources, data + 4, split - 4, false);
  TKZProgressionEventManager manager;
  fuzzarchive::Read(&manager.GetEvents(), data + split, size - split, false);
  for (int32_t i = 0; i < manager.GetEvents().GetCount(); ++i) {
    const uint32_t kind = manager.GetEvents().GetItem(i)->GetClassId();
    if (kind == TKZProgressionEvent::kClassId) abort();  // only the five kinds come in
  }

  resources.Attach(nullptr);
  manager.ActivateGroups(&resources);
  for (int32_t g = 0; g < resources.groups.GetCount(); ++g) manager.AddActiveGroup(resources.groups.GetGroup(g)->id);
  manager.SetResourceData(&resources);
  manager.SyncEvents();
  manager.RebuildActiveList();
  manager.AttachEvents();
  TKZProgressionEventList& events = manager.GetEvents();
  for (int32_t i = 0; i < events.GetCount(); ++i) {
    TKZProgressionEvent* event = events.GetEvent(i);
    if (!event || !event->GetResource() || event->GetResource()->id != event->id) abort();
    const char* alias = event->alias.CStr();
    event->EvaluateOnLoad();
    manager.SetEventCounter(alias, i + 1);
    manager.SetEvent(alias);
    int32_t counter = 0;
    manager.GetEventCounter(alias, &counter);
    event->Evaluate();
    TEString text;
    event->DescribeState(&text);
  }
  manager.RunPreLoadScripts();
  manager.DetachEvents();
  resources.Detach();

  const std::vector<uint8_t> written = fuzzarchive::Write(&events);
  TKZProgressionEventList again;
  fuzzarchive::Read(&again, written.data(), written.size(), false);
  if (again.GetCount() != events.GetCount() || fuzzarchive::Write(&again) != written) abort();
  return 0;
}
