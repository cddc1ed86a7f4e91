// Map images over hostile bytes: the full reader and the header-only reader of
// map lists; a map that loads (with its layers of entities, scripts, timers
// and map states) is written again and must read back with the same layers
// and states. It is then attached to a passive world and registered, as the
// core does with a map it loads, so that its sizes and layer graph are used.
#include <cstddef>
#include <cstdint>

#include "base/Object/EObject.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "base/Text/EString.h"
#include "kz/Core/KZMapFile.h"
#include "kz/Core/KZTimer.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Grid/KZGoalGraph.h"
#include "kz/Script/KZScript.h"
#include "kz/Script/KZProgressionEvent.h"
#include "kz/World/KZWorld.h"

namespace {

class FuzzMap : public TKZMap {
  TE_CLASS_INFO(FuzzMap, TKZMap, 0x7F2051)

 public:
  void SerializeFields(TEStorageStream* stream) override {
    TKZMap::SerializeFields(stream);
    stream->SerializeInt(value, 120);
    stream->SerializeString(title, 121);
    stream->SerializeObject(child, this, 122);
  }
  int32_t value = 0;
  TEString title;
  TERef child;
};

bool MapFileRegistered() {
  RegisterMapFileClasses();
  RegisterEntityModuleClasses();
  RegisterScriptControlClasses();
  RegisterScriptClasses();
  RegisterTimerClasses();
  RegisterMapClasses();
  RegisterProgressionClasses();
  RegisterGoalGraphClasses();
  RegisterObjectClass<TKZMap>();
  RegisterObjectClass<FuzzMap>();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool registered = MapFileRegistered();
  (void)registered;
  if (size > 1 << 20) return 0;
  const int32_t n = static_cast<int32_t>(size);

  TERef header;
  TEDataReadStream headerSource(data, n);
  if (ReadMapHeader(&headerSource, header) == 0 && !header) __builtin_trap();

  TERef map;
  TEDataReadStream source(data, n);
  if (ReadMapImage(&source, map) != 0) {
    if (map) __builtin_trap();
    return 0;
  }
  TKZMap* loaded = map.As<TKZMap>();
  if (!loaded) __builtin_trap();
  TEMemoryStream again;
  if (WriteMapImage(loaded, &again) != 0) __builtin_trap();
  again.SetPosition(0);
  TERef reread;
  if (ReadMapImage(&again, reread) != 0 || !reread) __builtin_trap();
  TKZMap* second = reread.As<TKZMap>();
  if (!second) __builtin_trap();
  const TKZLayerList& layers = loaded->GetLayerManager().GetLayers();
  const TKZLayerList& layersAgain = second->GetLayerManager().GetLayers();
  if (layers.GetCount() != layersAgain.GetCount()) __builtin_trap();
  for (int32_t i = 0; i < layers.GetCount(); ++i) {
    const TKZLayer* a = layers.GetLayer(i);
    const TKZLayer* b = layersAgain.GetLayer(i);
    if (!a != !b) __builtin_trap();
    if (a && (a->id != b->id || a->entities.GetCount() != b->entities.GetCount())) __builtin_trap();
  }
  if (loaded->GetMapStates().GetStates().GetCount() != second->GetMapStates().GetStates().GetCount())
    __builtin_trap();
  if (loaded->GetWidth() != second->GetWidth() || loaded->GetDepth() != second->GetDepth()) __builtin_trap();

  TKZWorld world;
  world.AddRef();
  TKZWorldAttachRecord record;
  record.passive = 1;
  record.map = loaded;
  if (world.AttachMap(record) == 0) {
    loaded->SetMapWorld(&world);
    if (loaded->Register(nullptr, nullptr, 1) != 0) __builtin_trap();
    loaded->Unregister();
  }
  map.ReleaseRef();
  return 0;
}
