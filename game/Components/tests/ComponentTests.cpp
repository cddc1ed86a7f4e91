// The game's entity components on entities bound to resources that list
// them: triggerable components, the life tracker component, the FX and SFX
// spawners.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "base/Object/EProperty.h"
#include "base/Resource/ELibrary.h"
#include "base/Resource/EResourceManager.h"
#include "game/Components/Triggerable.h"
#include "game/Entity/Core/LifeTracker.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Entity/Core/tests/EntityTestSupport.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/Sound/KZSoundRecords.h"
#include "kz/World/KZWorldClock.h"
#include "kz/World/tests/WorldTestDoubles.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/MakeObject.h"

using namespace worldtest;
using testsupport::ArchiveChunk;
using testsupport::ReadArchive;
using testsupport::WriteArchive;

namespace {

// Counts its executions.
class CountingTriggerE : public TTriggerableComponentE {
  // Components<E> below picks live components by class id and then casts without a further check,
  // so the component and resource classes of these tests carry ids of their own, 0x7F5101 to
  // 0x7F5105. A repeated id would let the cast hand out the wrong type.
  TE_CLASS_INFO(CountingTriggerE, TTriggerableComponentE, 0x7F5101)

 public:
  void Execute() override { ++executed; }
  int32_t executed = 0;
};

// The stored half of the pair. Binding an entity to a resource that lists this one makes the live
// CountingTriggerE through CreateComponent, and the trigger type set here decides which event runs
// it.
class CountingTriggerR : public TTriggerableComponentR {
  TE_CLASS_INFO(CountingTriggerR, TTriggerableComponentR, 0x7F5102)

 public:
  HRESULT CreateComponent(TERef& out) override {
    // Adopt takes over the reference that comes with new, so no Release follows here, unlike in
    // List, where Add is followed by one.
    out.Adopt(new CountingTriggerE);
    return 0;
  }
};

// A component that always decides the status bar.
class BarE : public TLocalEntityComponentE {
  TE_CLASS_INFO(BarE, TLocalEntityComponentE, 0x7F5103)

 public:
  int32_t GetStatusBarInfo(StatusBarRecord* record, TEObject*) override {
    // A fixed quarter lets the life tracker test see who filled the bar. With life 40 of 40 the
    // tracker would give 1.0, so 0.25 there can only come from this component. The return value 1
    // says the bar is decided.
    record->lifeFraction = 0.25f;
    return 1;
  }
};
class BarR : public TLocalEntityComponentR {
  TE_CLASS_INFO(BarR, TLocalEntityComponentR, 0x7F5104)

 public:
  HRESULT CreateComponent(TERef& out) override {
    out.Adopt(new BarE);
    return 0;
  }
};

// Used as a bare resource in the property test; it makes no live component of its own and is never
// listed on an entity.
class AlwaysOnR : public TLocalEntityComponentR {
  TE_CLASS_INFO(AlwaysOnR, TLocalEntityComponentR, 0x7F5105)

 public:
  bool IsAlwaysEnabled() override { return true; }
};

// Placed and scheduled, but without kPresenceView. The FX spawner test relies on that: an entity
// of this class counts as present there only once it is given a view.
class ScheduledLocalEntity : public TLocalEntity {
 public:
  uint32_t GetPresenceFlags() override { return kPresencePlaced | kPresenceScheduled; }
};

// A test first lists its component resources and then calls Bind, because binding is what makes
// the live components from the list. Bind(false) leaves the entity outside the world, so a test
// can call EnterWorld, Tick and LeaveWorld itself and count what each one does.
class ComponentTest : public WorldFixture {
 protected:
  void SetUp() override {
    WorldFixture::SetUp();
    RegisterLocalEntityClasses();
    RegisterComponentClasses();
    RegisterEntityTableClasses();
    RegisterTriggerableComponentClasses();
  }
  // Adds a component resource of the class to the entity resource's list
  // under the next index; the resource stays owned by the list.
  template <typename R>
  R* List(int32_t triggerType = -1) {
    auto* r = new R;
    r->index = nextIndex++;
    // The test is made at compile time because BarR and TLifeTrackerCR have no triggerType; with a
    // plain if the assignment would not compile for them. The default of -1 leaves the resource's
    // own trigger type in place.
    if constexpr (std::is_base_of_v<TTriggerableComponentR, R>)
      if (triggerType >= 0) r->triggerType = triggerType;
    resource.dynamicComponents.Add(r);
    // Released only after Add, so the list's reference keeps the object alive. The returned
    // pointer is borrowed and stays good as long as the list holds the component.
    r->Release();
    return r;
  }
  // A fresh entity bound to the resource (in the world when `world`).
  ScheduledLocalEntity* Bind(bool inWorld) {
    entityRef = Adopted(new ScheduledLocalEntity);
    auto* entity = static_cast<ScheduledLocalEntity*>(entityRef.Get());
    EXPECT_EQ(entity->BindResource(&resource), 0);
    if (inWorld) {
      // The world is started before the entity is added, so the components are activated in a
      // running world.
      Start();
      EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(entity), 0);
    }
    return entity;
  }
  // Walks the entity's chain from its first component and keeps its order. Tests index the result
  // by the order of their List calls, so they depend on the chain following the resource's list.
  template <typename E>
  std::vector<E*> Components(TLocalEntity* entity) {
    std::vector<E*> found;
    for (TKZEComponentE* c = entity->GetFirstComponent(); c; c = c->GetNext())
      if (c->IsKindOf(E::kClassId)) found.push_back(static_cast<E*>(c));
    return found;
  }
  void TearDown() override {
    // The entity leaves the world before its resource goes.
    if (auto* entity = entityRef.As<TLocalEntity>()) {
      // An entity bound with Bind(false) has no manager and is merely unbound; asking the root to
      // remove it would be wrong.
      if (entity->manager) world.GetEntityManager().GetRoot().RemoveEntity(entity);
      entity->UnbindResource();
    }
    entityRef = nullptr;
    WorldFixture::TearDown();
  }
  static void Send(TEObject* to, int32_t code) {
    TENotifyMessage message;
    InitNotifyMessage(&message);
    message.code = code;
    to->Notify(&message);
  }

  // A plain member that the bound entity refers to. It is declared before entityRef, so C++
  // destroys it after that reference, and TearDown unbinds the entity earlier still.
  TLocalEntityResource resource;
  TERef entityRef;
  int32_t nextIndex = 1;
};

// --- Triggerable components --------------------------------------------------

TEST_F(ComponentTest, TriggerTypesRunTheirComponentOnTheirEventOnly) {
  RegisterObjectClass<CountingTriggerR>();
  RegisterObjectClass<CountingTriggerE>();
  CountingTriggerR* fresh = List<CountingTriggerR>();
  EXPECT_EQ(fresh->triggerType, 2) << "a new resource runs when triggered";
  // With the default one above this makes five components in the order 2, 0, 1, 3, 4, which the
  // types array below repeats so that comps[i] can be matched with types[i].
  for (int32_t type : {0, 1, 3, 4}) List<CountingTriggerR>(type);
  ScheduledLocalEntity* entity = Bind(false);
  const auto comps = Components<CountingTriggerE>(entity);
  ASSERT_EQ(comps.size(), 5u);
  const int32_t types[] = {2, 0, 1, 3, 4};

  // Each component is triggered once, then the entity gets one death, two damage messages and one
  // unrelated code. Type 2 therefore runs once, type 0 once and type 4 twice.
  for (TKZEComponentE* c : comps) c->Trigger();
  Send(entity, TLifeTrackerE::kMessageDied);
  Send(entity, TLifeTrackerE::kMessageDamaged);
  Send(entity, TLifeTrackerE::kMessageDamaged);
  Send(entity, 0x7000A);  // other messages are ignored
  for (size_t i = 0; i < comps.size(); ++i) {
    // Types 1 and 3 are expected at 0: the entity was bound outside the world, so nothing has been
    // activated yet, and type 3 answers to none of these events.
    const int32_t expected = types[i] == 2 ? 1 : types[i] == 0 ? 1 : types[i] == 4 ? 2 : 0;
    EXPECT_EQ(comps[i]->executed, expected) << "type " << types[i];
  }

  // Type 1: once per activation, not per tick.
  CountingTriggerE* onActivate = comps[2];
  // Called on the component directly, since the entity is in no world. The first EnterWorld runs
  // it, five ticks of 33333 microseconds add nothing, and leaving and entering again brings the
  // count to 2.
  onActivate->EnterWorld();
  for (int32_t t = 1; t <= 5; ++t) onActivate->Tick(t * 33333, 33333);
  EXPECT_EQ(onActivate->executed, 1);
  onActivate->LeaveWorld();
  onActivate->EnterWorld();
  EXPECT_EQ(onActivate->executed, 2);
  EXPECT_EQ(comps[3]->executed, 0) << "a type 3 from data never runs";
}

// The value 3 can come from stored data only. The setter neither moves a resource to 3 nor moves
// one away from it, while the archive reader takes field 40 as it stands, so old data survives an
// edit attempt unchanged.
TEST_F(ComponentTest, TriggerTypeThreeIsNeitherChosenNorChanged) {
  TTriggerableComponentR r;
  const auto set = [&](int32_t v) { return SetObjectProperty(&r, "Trigger Type", PropertyWordFromInt(v)); };
  EXPECT_TRUE(set(4));
  EXPECT_EQ(r.triggerType, 4);
  set(3);
  EXPECT_EQ(r.triggerType, 4) << "3 cannot be chosen";
  ASSERT_TRUE(ReadArchive(r, ArchiveChunk().Int(40, 3).Bytes()));
  EXPECT_EQ(r.triggerType, 3) << "loaded as stored";
  set(1);
  EXPECT_EQ(r.triggerType, 3) << "nor changed";

  TTriggerableComponentR fresh;
  TLocalEntityComponentR plain;
  // Equal bytes with a plain component resource prove that the default leaves no trace in the
  // archive. The type 0 written below has to be stored, or it would read back as 2.
  EXPECT_EQ(WriteArchive(fresh), WriteArchive(plain)) << "type 2 is the default, not stored";
  fresh.triggerType = 0;
  TTriggerableComponentR back;
  ASSERT_TRUE(ReadArchive(back, WriteArchive(fresh)));
  EXPECT_EQ(back.triggerType, 0);
}

// The property is not offered at all, so reading and writing both fail and enabled keeps its 1.
// The ordinary resource at the end shows that the name itself is right and that the refusal comes
// from IsAlwaysEnabled.
TEST_F(ComponentTest, AnAlwaysEnabledClassShowsNoEnabledAndStaysEnabled) {
  AlwaysOnR r;
  uintptr_t word = 0;
  EXPECT_FALSE(GetObjectProperty(&r, "Enabled", &word));
  EXPECT_FALSE(SetObjectProperty(&r, "Enabled", 0));
  EXPECT_EQ(r.enabled, 1);
  TTriggerableComponentR ordinary;
  EXPECT_TRUE(GetObjectProperty(&ordinary, "Enabled", &word));
}

// --- Life tracker component --------------------------------------------------

TEST_F(ComponentTest, LifeTrackerComponentGivesTheEntityItsLifeAndBar) {
  TLifeTrackerCR* lifeR = List<TLifeTrackerCR>();
  lifeR->defences.maximumLife = 40.0f;
  lifeR->defences.regenerationRate = 2.0f;
  // Listed after the life tracker on purpose: the first component that answers decides the status
  // bar, so this one is heard only when the tracker passes.
  List<BarR>();
  ScheduledLocalEntity* entity = Bind(true);
  TLifeTrackerE* tracker = entity->GetLifeTracker();
  ASSERT_NE(tracker, nullptr);
  EXPECT_EQ(tracker->maximumLife, 40.0f);
  EXPECT_EQ(tracker->owner, entity);
  EXPECT_EQ(tracker->scriptControl.GetScriptManager(), world.GetScriptManager()) << "attached while active";

  // Damage through the entity's messages; the bar shows the fraction.
  tracker->life = 10.0f;
  StatusBarRecord bar;
  EXPECT_NE(entity->GetStatusBarInfo(&bar, nullptr), 0);
  EXPECT_FLOAT_EQ(bar.lifeFraction, 0.25f);
  tracker->life = 30.0f;
  entity->GetStatusBarInfo(&bar, nullptr);
  EXPECT_FLOAT_EQ(bar.lifeFraction, 0.75f);

  // The entity tick regenerates: two seconds at 2 per second.
  Components<TLifeTrackerCE>(entity)[0]->Tick(0, 2000000);
  // 30 + 2 s * 2 per second = 34, which is below the maximum of 40, so no upper limit plays a part
  // in the result.
  EXPECT_FLOAT_EQ(tracker->life, 34.0f);

  // "Overrid Pie Info" off leaves the bar to the next component.
  lifeR->overridePieInfo = 0;
  tracker->life = 40.0f;
  entity->GetStatusBarInfo(&bar, nullptr);
  EXPECT_FLOAT_EQ(bar.lifeFraction, 0.25f) << "the next component's bar";

  // A maximum of 0 shows an empty pie.
  lifeR->overridePieInfo = 1;
  // Life is still 40, so dividing by this maximum would give infinity. The component has to catch
  // the zero and answer an empty pie.
  tracker->maximumLife = 0.0f;
  entity->GetStatusBarInfo(&bar, nullptr);
  EXPECT_EQ(bar.lifeFraction, 0.0f);

  // Leaving the world detaches the control once; a second leave finds none.
  TKZScriptManager* scripts = world.GetScriptManager();
  // Taken before leaving and compared as a difference, because other controls may be registered
  // with the same manager.
  const int32_t registered = scripts->GetControls().GetCount();
  TLifeTrackerCE* component = Components<TLifeTrackerCE>(entity)[0];
  component->LeaveWorld();
  EXPECT_EQ(tracker->scriptControl.GetScriptManager(), nullptr);
  EXPECT_EQ(scripts->GetControls().GetCount(), registered - 1);
  component->LeaveWorld();
  EXPECT_EQ(scripts->GetControls().GetCount(), registered - 1);
}

// The lookup stops at the first life tracker even when it is disabled, so the enabled second one
// with a maximum of 7 is not found either. Whoever lists two trackers must not count on the second
// as a fallback.
TEST_F(ComponentTest, ADisabledFirstLifeTrackerHidesEveryOtherAndKeepsItsLife) {
  TLifeTrackerCR* first = List<TLifeTrackerCR>();
  first->enabled = 0;
  List<TLifeTrackerCR>()->defences.maximumLife = 7.0f;
  ScheduledLocalEntity* entity = Bind(false);
  EXPECT_EQ(entity->GetLifeTracker(), nullptr);
  EXPECT_EQ(entity->GetOwnLifeTracker(), nullptr);
  TLifeTrackerE* hidden = Components<TLifeTrackerCE>(entity)[0]->tracker;
  const float life = hidden->life;

  // A hit reaches neither tracker through the disabled one.
  TAreaDamageRecord area;
  area.values.SetPhysical(50.0f);
  TENotifyMessage message;
  InitNotifyMessage(&message);
  message.code = TLifeTrackerE::kMessageAreaDamage;
  message.words[0] = reinterpret_cast<intptr_t>(&area);
  // Sent to the disabled component itself and not through the entity, so it is the component that
  // has to ignore the hit. The message carries only the address of area, which must live until
  // Notify returns.
  Components<TLifeTrackerCE>(entity)[0]->Notify(&message);
  EXPECT_EQ(hidden->life, life);
}

TEST_F(ComponentTest, LifeTrackerResourceStoredForm) {
  TLifeTrackerCR r;
  const auto bytes = WriteArchive(r);
  r.overridePieInfo = 0;
  const auto off = WriteArchive(r);
  EXPECT_NE(bytes, off);
  TLifeTrackerCR read;
  ASSERT_TRUE(ReadArchive(read, off));
  EXPECT_EQ(read.overridePieInfo, 0);
  TEString name;
  read.GetTypeText(name);
  EXPECT_STREQ(name.CStr(), "Life Tracker");
}

// --- FX and SFX spawners -----------------------------------------------------

// Stand-ins of the sound settings and effect resources the links accept.
class SoundSettingsR : public TEResource {
  // A link judges its target by class id, so the ids of these two classes are what matters.
  // FXLinkToAnotherKindIsCleared puts this class into an effect link to see it refused.
  TE_CLASS_INFO(SoundSettingsR, TEResource, 0x40000b0)

 public:
  void SerializeData(TEStorageStream*) override {}
  int32_t GetDataSize() override { return 0; }
};
class EffectR : public TEResource {
  TE_CLASS_INFO(EffectR, TEResource, 0x730034)

 public:
  void SerializeData(TEStorageStream*) override {}
  int32_t GetDataSize() override { return 0; }
};

TEST_F(ComponentTest, SFXSpawnerPlaysAnEntryOfItsSoundOnlyWhenItHasOne) {
  TSFXComponentR* silent = List<TSFXComponentR>(2);
  TSFXComponentR* sounding = List<TSFXComponentR>(2);
  EXPECT_EQ(silent->playIn3D, 1);
  TEString name;
  silent->GetTypeText(name);
  EXPECT_STREQ(name.CStr(), "SFX Spawner");

  TEResourceManager manager;
  TERef library;
  library.Adopt(new TELibrary);
  ASSERT_EQ(manager.AddLibrary("sounds", library.As<TELibrary>()), S_OK);
  TERef sound = Adopted(new SoundSettingsR);
  ASSERT_EQ(manager.RegisterResource(sound.As<TEResource>(), "Crackle", 7), S_OK);
  sounding->sound.settings.SetResourceId(7);
  silent->ResolveLinks(library.As<TELibrary>(), &resource);
  sounding->ResolveLinks(library.As<TELibrary>(), &resource);
  ASSERT_EQ(sounding->sound.settings.GetTarget(), sound.Get());

  // The fill hook is a lambda without captures, as a plain function pointer needs, so it reaches
  // the local vector through this static pointer.
  static std::vector<TEObject*>* picked = nullptr;
  std::vector<TEObject*> seen;
  picked = &seen;
  SetSoundEventFill([](TEObject* settings, TSESamplePlayInfo*) -> int32_t {
    picked->push_back(settings);
    return 0;
  });
  ScheduledLocalEntity* entity = Bind(true);
  for (TKZEComponentE* c : Components<TSFXComponentE>(entity)) c->Trigger();
  EXPECT_EQ(seen, std::vector<TEObject*>{sound.Get()}) << "the empty link never picks an entry";
  // A spawner not bound to a resource, with or without its entity, plays
  // nothing.
  TSFXComponentE loose;
  // The first call has neither resource nor entity, the second has an entity but still no
  // resource. Both must return before the hook is reached, so the count stays at the one entry
  // from above.
  loose.Execute();
  loose.entity = entity;
  loose.Execute();
  EXPECT_EQ(seen.size(), 1u);
  // The hook is taken out before seen goes out of scope; a sound played later would otherwise
  // write through a dangling pointer.
  SetSoundEventFill(nullptr);
  // The links are let go while the local library and manager still exist. The two component
  // resources live on in the fixture's list until after this function has returned.
  sounding->ReleaseLinks();
  silent->ReleaseLinks();
}

// "Play In 3D" is stored only when off: on is its default, also for data
// saved without it.
TEST_F(ComponentTest, SFXSpawnerStoresPlayIn3DOnlyWhenOff) {
  TSFXComponentR on;
  TSFXComponentR off;
  off.playIn3D = 0;
  const auto onBytes = WriteArchive(on), offBytes = WriteArchive(off);
  EXPECT_NE(onBytes, offBytes);
  TSFXComponentR back;
  // Set to 0 first, so the 1 seen after reading must have been written by the reader and is not
  // left over from construction. Field 40 is the trigger type and says nothing about 3D; field 51
  // is the switch.
  back.playIn3D = 0;
  ASSERT_TRUE(ReadArchive(back, ArchiveChunk().Int(40, 1).Bytes()));
  EXPECT_EQ(back.playIn3D, 1) << "missing from the data: on";
  ASSERT_TRUE(ReadArchive(back, offBytes));
  EXPECT_EQ(back.playIn3D, 0);
  ASSERT_TRUE(ReadArchive(back, ArchiveChunk().Byte(51, 1).Bytes()));
  EXPECT_EQ(back.playIn3D, 1);
}

TEST_F(ComponentTest, FXLinkToAnotherKindIsCleared) {
  TFXComponentR* fx = List<TFXComponentR>(1);
  TFXComponentR* other = List<TFXComponentR>(1);
  TEString name;
  fx->GetTypeText(name);
  EXPECT_STREQ(name.CStr(), "FX Spawner");
  TEResourceManager manager;
  TERef library;
  library.Adopt(new TELibrary);
  ASSERT_EQ(manager.AddLibrary("effects", library.As<TELibrary>()), S_OK);
  TERef effect = Adopted(new EffectR);
  TERef sound = Adopted(new SoundSettingsR);
  ASSERT_EQ(manager.RegisterResource(effect.As<TEResource>(), "Sparks", 8), S_OK);
  ASSERT_EQ(manager.RegisterResource(sound.As<TEResource>(), "Crackle", 9), S_OK);
  fx->effect.effect.SetResourceId(8);
  fx->effect.index = 2;
  fx->effect.offset = {0.5f, 1.5f, -1.0f};
  other->effect.effect.SetResourceId(9);
  fx->ResolveLinks(library.As<TELibrary>(), &resource);
  other->ResolveLinks(library.As<TELibrary>(), &resource);
  EXPECT_EQ(fx->effect.effect.GetTarget(), effect.Get());
  // Resolving the link also fills the play description: the reference takes the effect's resource
  // id, word takes the index and the offset is copied. Spawning works from this description, so a
  // refused link has to leave its reference at 0.
  EXPECT_EQ(fx->playDescription.soundReference, 8);
  EXPECT_EQ(fx->playDescription.word, 2);
  EXPECT_FLOAT_EQ(fx->playDescription.offset[0], 0.5f);
  EXPECT_FLOAT_EQ(fx->playDescription.offset[1], 1.5f);
  EXPECT_FLOAT_EQ(fx->playDescription.offset[2], -1.0f);
  EXPECT_EQ(other->effect.effect.GetTarget(), nullptr);
  EXPECT_EQ(other->playDescription.soundReference, 0) << "nothing to spawn";
  fx->ReleaseLinks();
  other->ReleaseLinks();
}


// An FX spawner run on activation posts its effect command (the entity's
// world point and the resource's description) only when the entity has a
// view or is present (presence 2); an entity that enters without either
// posts nothing.
class PresentLocalEntity : public TLocalEntity {
 public:
  uint32_t GetPresenceFlags() override { return kPresenceView; }
};

// One posted command. The position is copied out, while the description is kept as a bare address,
// because the test asks whether it is the resource's own description.
struct PostedCommand {
  int32_t entityId, command;
  float at[3];
  const TMultimediaPlayDescription* description;
};
std::vector<PostedCommand> g_posted;
int32_t RecordPost(TKZEntity* entity, int32_t command, const void* data, int32_t size) {
  PostedCommand posted{entity->id, command, {}, nullptr};
  // Only a record of exactly this size is unpacked. A command with other data is still listed,
  // with a zero position and no description.
  if (size == static_cast<int32_t>(sizeof(TMultimediaPlayRecord))) {
    TMultimediaPlayRecord record;
    std::memcpy(&record, data, sizeof(record));
    std::memcpy(posted.at, record.words, sizeof(posted.at));
    posted.description = record.description;
  }
  g_posted.push_back(posted);
  return 0;
}

TEST_F(ComponentTest, FXSpawnerPostsItsEffectOnlyWithAViewOrPresence) {
  TFXComponentR* fx = List<TFXComponentR>(kTriggerOnActivate);
  // Set by hand in place of resolving a link; a reference of 0 would mean there is nothing to
  // spawn.
  fx->playDescription.soundReference = 8;
  // The current hooks are copied and just one entry is replaced, so the rest of the world clock
  // goes on as before. They are put back before the entities are removed, which keeps anything
  // posted on the way out of the list.
  const TKZWorldClockHooks kept = GetWorldClockHooks();
  TKZWorldClockHooks hooks = kept;
  hooks.postEntityCommand = &RecordPost;
  SetWorldClockHooks(&hooks);
  g_posted.clear();
  Start();
  const TEVector3 at = {3.0f, 1.5f, -2.0f};
  // The view, the id and both positions are set before AddEntity, because activation happens
  // inside it and the spawner posts at once with whatever the entity holds then.
  const auto enter = [&](TLocalEntity* entity, int32_t id, bool withView) {
    entity->id = id;
    entity->layerTransform.position = at;
    entity->worldTransform.position = at;
    if (withView) entity->view = testsupport::Make<TLocalView>();
    EXPECT_EQ(entity->BindResource(&resource), 0);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(entity), 0);
  };
  TERef hidden = Adopted(new ScheduledLocalEntity), seen = Adopted(new ScheduledLocalEntity),
        present = Adopted(new PresentLocalEntity);
  enter(hidden.As<TLocalEntity>(), 71, false);
  enter(seen.As<TLocalEntity>(), 72, true);
  enter(present.As<TLocalEntity>(), 73, false);
  SetWorldClockHooks(&kept);
  // These three are not held by entityRef, so TearDown does not know them. They must be removed
  // and unbound here, before the fixture's resource goes.
  for (TERef* entity : {&hidden, &seen, &present}) {
    world.GetEntityManager().GetRoot().RemoveEntity(entity->As<TKZEntity>());
    entity->As<TLocalEntity>()->UnbindResource();
  }
  ASSERT_EQ(g_posted.size(), 2u) << "not for the entity without view or presence";
  // The posts come in the order of entering: 72 has the view, 73 has the presence flag, and 71 is
  // missing.
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(g_posted[i].entityId, 72 + static_cast<int32_t>(i));
    EXPECT_EQ(g_posted[i].command, TLocalImage::kCommandPlayEffect);
    EXPECT_EQ(std::memcmp(g_posted[i].at, &at, sizeof(g_posted[i].at)), 0);
    EXPECT_EQ(g_posted[i].description, &fx->playDescription);
  }
}

}  // namespace
