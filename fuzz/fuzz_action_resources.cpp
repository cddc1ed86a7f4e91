// Action resources of any class ids in a character resource's action list,
// with action sets read from hostile bytes, resolved by the action manager;
// every animation link of a resource plays a one-second animation (its speed
// and fades as the bytes give them), and every resource's running action is
// queued on a character in a running world with the priority and flags the
// bytes give, and the world ticks a few times.
//
// Bytes: [0] count n of actions; then n records of 6 bytes (class id as a
// table index or, with bit 7 of the first byte, as a raw 32-bit id; action
// id byte, priority and queue flags; with bit 4 of the flags byte a 16-bit
// length and that many bytes of the resource's own stored form follow, then
// with bit 5 a phase request of 24 bytes handed to the running action); the
// rest is the stored form of the action manager (its sets and items). A
// strike or touch skill read so has its sweep built and every box of it
// walked.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "base/Resource/ELibrary.h"
#include "base/Resource/EResourceManager.h"
#include "fuzz/FuzzArchive.h"
#include "fuzz/FuzzWorld.h"
#include "game/Actions/Classes/ActionClasses.h"
#include "game/Actions/Core/ActionRegistry.h"
#include "game/Actions/Creatures/PhaseActions.h"
#include "game/Actions/Strikes/StrikeActions.h"
#include "game/Characters/Core/Character.h"
#include "game/Characters/Catalogue/CharacterCatalogue.h"
#include "game/Characters/Movement/CharacterStarters.h"
#include "game/Characters/Resources/CharacterResource.h"
#include "game/Settings/Records/AttachPoints.h"
#include "game/Skills/SkillResources.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityManager.h"
#include "render/Models/REAnimation.h"
#include "testsupport/AnimationLinks.h"

namespace {

constexpr const char* kActionAnimationName = "[SYSTEM]SWING\\1";

// One running world with a plain map, and a resource library holding the
// one-second animation every link is pointed at.
struct ActionFuzzWorld : fuzzworld::RunningWorld {
  ActionFuzzWorld()
      : RunningWorld([] {
          RegisterEntityClasses();
          InstallActionClasses();
          RegisterCharacterClasses();
        }) {
    library.Adopt(new TELibrary);
    if (library.As<TELibrary>()->AttachToManager(&resources) != S_OK) abort();
    animation.Adopt(new TREAnimationResource);
    auto* clip = animation.As<TREAnimationResource>();
    auto* track = new TREAnimation;
    track->SetName("Root");
    track->duration = 1000000;
    clip->animations.Add(track);
    track->Release();
    clip->duration = 1000000;
    if (resources.RegisterResource(clip, kActionAnimationName, 1) != S_OK) abort();
  }
  int32_t Tick() {
    TERef data;
    TECreateObject<TKZSimulationData>(data);
    data.As<TKZSimulationData>()->tickDuration = 33333;
    return world.RunWorldTick(data.As<TKZSimulationData>());
  }
  TEResourceManager resources;
  TERef library, animation;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ActionFuzzWorld* running = new ActionFuzzWorld;  // kept to the end of the process
  if (size < 1 || size > (1 << 16)) return 0;
  const size_t count = data[0] % 24;
  size_t at = 1;
  struct Queued {
    int32_t priority;
    uint8_t flags;
    TCPhaseRequest phase;
  };
  TERef kindHeld;
  kindHeld.Adopt(new TCharacterR());
  auto* kind = kindHeld.As<TCharacterR>();
  kind->SetLibrary(running->library.As<TELibrary>());
  TCActionListR& actions = kind->actionList;
  std::vector<Queued> queueing;
  for (size_t i = 0; i < count && at + 6 <= size; ++i) {
    const uint8_t* r = data + at;
    at += 6;
    uint32_t classId = 0;
    if (r[0] & 0x80)
      classId = 0x460000u | static_cast<uint32_t>(r[1]) << 8 | r[2];
    else
      classId = ActionClassIdAt((r[0] << 8 | r[1]) % ActionClassCount());
    TERef made;
    CreateObjectByClassId(classId, made);
    if (auto* resource = made.As<TCActionR>()) resource->actionId = static_cast<int8_t>(r[3]);
    if ((r[5] & 0x10) && at + 2 <= size) {
      const size_t length = static_cast<size_t>(data[at] | data[at + 1] << 8);
      at += 2;
      const size_t take = length < size - at ? length : size - at;
      if (made) fuzzarchive::Read(made.Get(), data + at, take, false);
      at += take;
      if (made && made->GetClassId() == TCStrikeAR::kClassId) {
        auto* strike = static_cast<TCStrikeActionR*>(made.Get());
        TSwing swing;
        swing.Setup(strike->rotation, strike->startAngle, strike->endAngle, 2.0f, 0.0f, strike->heightMin,
                    strike->heightMax);
        if (swing.segmentCount < 1 || swing.segmentCount > 63) abort();
        TREOrientedBox box;
        for (int32_t s = 0; s < swing.segmentCount; ++s) swing.GetSegmentBox(s, &box);
      }
      if (auto* touch = made.As<TCTouchSR>()) {
        TSwing swing;
        swing.Setup(touch->rotation, touch->startAngle, touch->endAngle, touch->rangeMax, touch->rangeMin,
                    touch->heightMin, touch->heightMax);
        if (swing.segmentCount < 1 || swing.segmentCount > 63) abort();
        TREOrientedBox box;
        for (int32_t s = 0; s < swing.segmentCount; ++s) swing.GetSegmentBox(s, &box);
      }
    }
    Queued queued{static_cast<int32_t>(r[4] % 4), r[5], TCPhaseRequest{}};
    if ((r[5] & 0x20) && at + sizeof(TCPhaseRequest) <= size) {
      std::memcpy(&queued.phase, data + at, sizeof(TCPhaseRequest));
      at += sizeof(TCPhaseRequest);
    }
    if (made)
      for (TKZAnimationLink* link : testsupport::AnimationLinksOf(*made))
        link->GetAnimationResourceLink()->SetTargetByName(kActionAnimationName);
    actions.Add(made.Get());  // anything, even null or not an action
    queueing.push_back(queued);
  }
  TCActionManager& manager = kind->actionManager;
  if (at < size) fuzzarchive::Read(&manager, data + at, size - at, false);
  kind->ResolveLinks();
  if (!manager.defaultSet) abort();
  TCActionQuery query;
  for (int32_t i = 0; i < manager.sets.GetCount(); ++i)
    TCActionSet::BuildChanceList(static_cast<TCActionSet*>(manager.sets.GetItem(i)), query);

  TERef character;
  character.Adopt(new TCharacterE());
  auto* ch = static_cast<TCharacterE*>(character.Get());
  if (ch->BindResource(kind) != 0) abort();
  ch->lifeTracker.Bind(&kind->lifeValues);
  TKZEntityManagerRoot& root = running->world.GetEntityManager().GetRoot();
  if (root.AddEntity(ch) != 0) abort();
  ch->SetWorldTransform({{32.0f, 0.0f, 32.0f}, {0.0f, 0.0f, 0.0f, 1.0f}}, true);
  for (int32_t i = 0; i < actions.GetCount(); ++i) {
    auto* resource = static_cast<TEObject*>(actions.GetItem(i));
    if (!resource || !resource->IsKindOf(TCActionR::kClassId)) continue;
    TERef action;
    static_cast<TCActionR*>(resource)->CreateAction(action);
    auto* entity = action.As<TActionEntity>();
    if (!entity) continue;
    const Queued& q = queueing[static_cast<size_t>(i) < queueing.size() ? i : 0];
    if (q.flags & 0x40) entity->duration = q.flags & 0x3f;
    // A refused phase is queued all the same: its start must fail cleanly.
    if (q.flags & 0x20) entity->FillRequest(MakeActionRequest(kActionRequestPhase, q.phase));
    const int32_t number = ch->actionControl.QueueAction(entity, q.priority, q.flags & 0x0f);
    if (number < 0) abort();
    if (q.flags & 0x80) ch->QueueInterruptAction();
  }
  for (int tick = 0; tick < 6; ++tick) running->Tick();
  // An action can take its character out of the world (a teleport out).
  if (ch->GetEntityWorld()) {
    ch->actionControl.EndAllActions();
    ch->actionControl.Reset();
    if (ch->actionControl.GetQueueCount() != 0 || ch->actionControl.GetCurrentAction()) abort();
    root.RemoveEntity(ch);
  }
  ch->BindResource(nullptr);
  character.ReleaseRef();
  kind->ReleaseLinks();
  kind->SetLibrary(nullptr);
  return 0;
}
