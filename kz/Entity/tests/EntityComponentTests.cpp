// Components: enabling and disabling against the entity's state, names,
// class counts, binding to an entity resource and the entity's component
// archive; entity links: resolving, auto-fix and targets.
#include <gtest/gtest.h>

#include <vector>

#include "base/Storage/EObjectCopy.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZEntityComponent.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZEntityResource.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldClock.h"
#include "testsupport/DebugCapture.h"

namespace {

using testsupport::DebugCapture;

// A component resource that makes CountingComponents and may be always
// enabled.
class TestComponentR : public TKZEComponentR {
  TE_CLASS_INFO(TestComponentR, TKZEComponentR, 0x7F2E10)

 public:
  bool IsAlwaysEnabled() override { return alwaysEnabled; }
  // Defined further down because it needs the complete CountingComponent type.
  HRESULT CreateComponent(TERef& out) override;
  bool alwaysEnabled = false;
};

// Counts the calls that reach it, so a test can tell which components an entity operation passed
// on to. The overrides do not call the base class.
class CountingComponent : public TKZEComponentE {
  TE_CLASS_INFO(CountingComponent, TKZEComponentE, 0x7F2E11)

 public:
  void Trigger() override { ++triggers; }
  void Tick(int64_t, int64_t) override { ++ticks; }
  void Notify(TENotifyMessage*) override { ++notifies; }
  int triggers = 0;
  int ticks = 0;
  int notifies = 0;
  // Archived value that shows whether a component's own fields survive a round trip.
  int32_t saved = 0;
  void SerializeFields(TEStorageStream* stream) override;
};

HRESULT TestComponentR::CreateComponent(TERef& out) {
  auto* component = new CountingComponent;
  // The reference in out is taken first; the release then leaves it as the sole owner. In the
  // other order the component would be destroyed before out could hold it.
  out = component;
  component->Release();
  return 0;
}

void CountingComponent::SerializeFields(TEStorageStream* stream) {
  // The base fields go first in both directions, since one method serves writing and reading.
  TKZEComponentE::SerializeFields(stream);
  stream->SerializeIntDefault(saved, 0, 30);
}

// An entity class with one built-in component of id 0.
class BuiltInEntity : public TKZEntity {
  TE_CLASS_INFO(BuiltInEntity, TKZEntity, 0x7F2E12)

 public:
  BuiltInEntity() {
    auto* component = new CountingComponent;
    // Added with |= so that the flags a new component starts with, such as Enabled, are kept. Flag
    // and ID are set before AddComponent, so the entity never holds the component without them.
    component->flags |= TKZEComponentE::kFlagBuiltIn;
    component->componentId = 0;
    AddComponent(component);
    component->Release();
  }
  // Relies on the constructor having added the built-in component before any other and on new
  // components going behind it in the chain. The cast holds because that component is a
  // CountingComponent.
  CountingComponent* BuiltIn() const { return static_cast<CountingComponent*>(GetFirstComponent()); }
};

// Makes a component of type T and hands it to the entity. The returned pointer is borrowed: after
// the release the entity holds the only counted reference, so a caller that removes the component
// and still wants to read it needs a TERef of its own. Without a name the component gets no
// resource.
template <class T>
T* Add(TKZEntity& entity, const char* name = nullptr, int32_t id = -1) {
  auto* component = new T;
  component->componentId = id;
  if (name) {
    auto* resource = new TestComponentR;
    resource->SetName(name);
    // Being static in a template, there is one such vector for each T, and it lives until the
    // program ends.
    static std::vector<TERef> keep;  // the resources outlive the test's entities
    keep.emplace_back(resource);
    resource->Release();
    component->resource = resource;
  }
  entity.AddComponent(component);
  component->Release();
  return component;
}

class EntityComponentTest : public ::testing::Test {
 protected:
  // Reading an archive and creating by class ID both need the classes to be registered. This runs
  // before each test, so registering the same classes repeatedly has to work.
  void SetUp() override {
    RegisterEntityClasses();
    RegisterObjectClass<TestComponentR>();
    RegisterObjectClass<CountingComponent>();
    RegisterObjectClass<BuiltInEntity>();
  }
};

// --- Enable / disable ----------------------------------------------------------

TEST_F(EntityComponentTest, EnablingReplaysTheEntitysState) {
  TKZEntity entity;
  auto* component = Add<TKZEComponentE>(entity);
  // A new component starts enabled; cleared, it gives Enable something to do.
  component->flags = 0;
  // Set by hand, so the component has not seen any of these state changes. Enable has to bring it
  // to the matching state in one call.
  entity.flags = TKZEntity::kFlagOwned | TKZEntity::kFlagActive | TKZEntity::kFlagInGrid | TKZEntity::kFlagPaused;
  Enable(component);
  EXPECT_EQ(component->flags, TKZEComponentE::kFlagEnabled | TKZEComponentE::kFlagRegistered |
                                  TKZEComponentE::kFlagInWorld | TKZEComponentE::kFlagPaused |
                                  TKZEComponentE::kFlagSimulating);
  // Enabling again changes nothing.
  component->flags &= static_cast<uint8_t>(~TKZEComponentE::kFlagPaused);
  // Paused was just removed by hand while the entity is still paused. If a second Enable replayed
  // the state, the flag would come back.
  Enable(component);
  EXPECT_FALSE(component->flags & TKZEComponentE::kFlagPaused);

  entity.flags |= TKZEntity::kFlagSuspended;
  component->flags |= TKZEComponentE::kFlagPaused | TKZEComponentE::kFlagSuspended;
  // Disabling undoes every state along with Enabled, including Paused and Suspended, so no flag is
  // left.
  Disable(component);
  EXPECT_EQ(component->flags, 0);
}

TEST_F(EntityComponentTest, AlwaysEnabledComponentsCannotBeDisabled) {
  TKZEntity entity;
  auto* component = Add<TKZEComponentE>(entity, "LAMP");
  // The cast is valid because Add makes a TestComponentR whenever a name is given.
  static_cast<TestComponentR*>(component->resource)->alwaysEnabled = true;
  Disable(component);
  EXPECT_TRUE(component->IsEnabled());
  EXPECT_EQ(entity.DisableComponentsByName("lamp"), 0) << "matched, though nothing changed";
  EXPECT_TRUE(component->IsEnabled());
}

TEST_F(EntityComponentTest, ComponentsByName) {
  TKZEntity entity;
  auto* a = Add<CountingComponent>(entity, "SPARK");
  auto* b = Add<CountingComponent>(entity, "spark");
  auto* unnamed = Add<CountingComponent>(entity);
  // The names differ in case from each other and from this text; the match ignores case and covers
  // all components of that name, not just the first.
  EXPECT_EQ(entity.DisableComponentsByName("Spark"), 0);
  EXPECT_FALSE(a->IsEnabled());
  EXPECT_FALSE(b->IsEnabled());
  // Both matches are disabled now, and this search passes over disabled components.
  EXPECT_EQ(entity.FindEnabledComponentByName("SPARK"), nullptr);
  EXPECT_EQ(entity.FindEnabledComponentByName(nullptr), unnamed) << "two missing names are equal";
  // The result reports whether a name matched, not whether a component changed state.
  EXPECT_EQ(entity.EnableComponentsByName("nothing"), E_FAIL);
  EXPECT_EQ(entity.EnableComponentsByName("spark"), 0);
  entity.TriggerComponentsByName("SPARK");
  EXPECT_EQ(a->triggers + b->triggers, 2);
  EXPECT_EQ(unnamed->triggers, 0);

  // Ticks and messages reach the components.
  entity.Tick(10);
  EXPECT_EQ(a->ticks, 1);
  TENotifyMessage message;
  entity.Notify(&message);
  EXPECT_EQ(unnamed->notifies, 1);

  // Both components are of this class; the first in the chain is returned.
  EXPECT_EQ(entity.FindComponentByClass(CountingComponent::kClassId), a);
  EXPECT_EQ(entity.FindComponentByClass(TKZLocalEntityComponentE::kClassId), nullptr);
  // RemoveComponent gives up the entity's reference. Without this one, the component could be gone
  // before its fields are checked.
  TERef keepA(a);
  entity.RemoveComponent(a);
  EXPECT_EQ(a->entity, nullptr);
  EXPECT_EQ(entity.GetFirstComponent(), b);
}

TEST_F(EntityComponentTest, AComponentThatOutlivesItsEntityForgetsIt) {
  TERef survivor;
  {
    TKZEntity entity;
    survivor = Add<CountingComponent>(entity);
    // A second component gives the survivor a next link, so that clearing the link is really
    // tested.
    Add<CountingComponent>(entity);
  }
  auto* component = static_cast<CountingComponent*>(survivor.Get());
  EXPECT_EQ(component->entity, nullptr);
  EXPECT_FALSE(component->next);
  // With no entity there is no world to ask, and the time is 0. Enable and Disable below must also
  // cope with the missing entity.
  EXPECT_EQ(GetComponentWorldTime(component), 0);
  Enable(component);
  Disable(component);
}

TEST_F(EntityComponentTest, ClassCounts) {
  TKZEntity entity;
  auto* base = Add<TKZEComponentE>(entity);
  auto* derived = Add<CountingComponent>(entity);
  auto* other = Add<CountingComponent>(entity);
  // The first acquire raises the count on the other CountingComponent; the second on the same
  // component does not raise it again, so other is at 1 and not 2.
  AcquireClassCount(derived);
  AcquireClassCount(derived);
  EXPECT_EQ(other->sameClassCount, 1);
  EXPECT_EQ(base->sameClassCount, 0) << "a base component is not of the derived class";
  // Both derived components are also of the base class, so this raises each by one: derived from 0
  // to 1, other from 1 to 2.
  AcquireClassCount(base);
  EXPECT_EQ(derived->sameClassCount, 1);
  EXPECT_EQ(other->sameClassCount, 2);
  // Two acquires need two releases. The first returns -1 because one is still outstanding, the
  // second returns 0, and other is then back from 2 to 1.
  EXPECT_EQ(ReleaseClassCount(derived), -1);
  EXPECT_EQ(ReleaseClassCount(derived), 0);
  EXPECT_EQ(other->sameClassCount, 1);
  // Set by hand, as the entity was never put into a grid. Leaving the world also gives back the
  // count that base still holds, which takes other from 1 to 0.
  base->flags |= TKZEComponentE::kFlagInWorld;
  base->LeaveWorld();
  EXPECT_EQ(other->sameClassCount, 0);
  EXPECT_FALSE(base->flags & TKZEComponentE::kFlagInWorld);
}

TEST_F(EntityComponentTest, EntityOperationsDriveEnabledComponentsOnly) {
  TKZEntity entity;
  auto* on = Add<TKZEComponentE>(entity);
  auto* off = Add<TKZEComponentE>(entity);
  // A component without Enabled must be passed over by all the operations below, so its flags have
  // to stay 0.
  off->flags = 0;
  entity.Register(nullptr);
  entity.StartSimulation(nullptr);
  entity.AddToGrid(nullptr);
  entity.Suspend();
  entity.PauseAll();
  // InWorld is not among the flags expected here, although the entity itself is in the grid.
  EXPECT_EQ(on->flags, TKZEComponentE::kFlagEnabled | TKZEComponentE::kFlagRegistered |
                           TKZEComponentE::kFlagSimulating | TKZEComponentE::kFlagSuspended |
                           TKZEComponentE::kFlagPaused);
  EXPECT_EQ(off->flags, 0);
  EXPECT_TRUE(entity.HasFlags(TKZEntity::kFlagInitialised | TKZEntity::kFlagSimulating | TKZEntity::kFlagInGrid |
                              TKZEntity::kFlagSuspended | TKZEntity::kFlagPaused | TKZEntity::kFlagOwned));
  entity.UnpauseAll();
  entity.RemoveFromGrid();
  entity.StopSimulation();
  entity.Unregister(nullptr);
  // Nothing in this sequence resumes the component, so it keeps Suspended, while the entity ends
  // with Initialised alone.
  EXPECT_EQ(on->flags, TKZEComponentE::kFlagEnabled | TKZEComponentE::kFlagSuspended);
  EXPECT_EQ(entity.flags, TKZEntity::kFlagInitialised);
}

// --- Component resources and binding ------------------------------------------------

TEST_F(EntityComponentTest, ComponentResourceProperties) {
  TestComponentR resource;
  // The text travels as a pointer packed into a property word. The name is stored in upper case.
  ASSERT_TRUE(SetObjectProperty(&resource, "Name", PropertyWordFromPointer("torch")));
  EXPECT_STREQ(resource.name.CStr(), "TORCH");
  ASSERT_TRUE(SetObjectProperty(&resource, "Enabled", 0));
  EXPECT_EQ(resource.enabled, 0);
  resource.alwaysEnabled = true;
  uintptr_t word = 0;
  // The property depends on the object's state: a resource that is always enabled has no Enabled
  // to offer, and a built-in one below has no Name.
  EXPECT_FALSE(GetObjectProperty(&resource, "Enabled", &word));
  resource.builtIn = 1;
  EXPECT_FALSE(GetObjectProperty(&resource, "Name", &word));
}

TEST_F(EntityComponentTest, BindingMatchesTheChainToTheResource) {
  // The resource lists a built-in component 0 and dynamic components 4 and 6; the entity comes
  // with 0, 4 and 5. Binding gives 0 and 4 their resources, removes 5 because it is not listed,
  // and creates 6. Components are matched by componentId against the resource's index.
  TKZEntityResource resource;
  auto* builtInR = new TestComponentR;
  builtInR->builtIn = 1;
  builtInR->index = 0;
  builtInR->enabled = 0;
  resource.builtInComponents.Add(builtInR);
  builtInR->Release();
  auto* keptR = new TestComponentR;
  keptR->index = 4;
  resource.dynamicComponents.Add(keptR);
  keptR->Release();
  auto* newR = new TestComponentR;
  newR->index = 6;
  resource.dynamicComponents.Add(newR);
  newR->Release();

  BuiltInEntity entity;
  auto* kept = Add<CountingComponent>(entity, nullptr, 4);
  auto* stale = Add<CountingComponent>(entity, nullptr, 5);
  // Binding drops the entity's reference to this component, so one is kept here to inspect it
  // afterwards.
  TERef staleRef(stale);
  ASSERT_EQ(entity.BindResource(&resource), 0);
  EXPECT_EQ(entity.BuiltIn()->resource, builtInR);
  EXPECT_FALSE(entity.BuiltIn()->IsEnabled()) << "takes the resource's Enabled value";
  EXPECT_EQ(kept->resource, keptR);
  EXPECT_EQ(stale->entity, nullptr) << "its index is no longer listed";
  // The second argument chooses between built-in (true) and dynamic (false) components. The two
  // are looked up separately, so ID 0 is found as built-in but not as dynamic.
  TKZEComponentE* created = entity.FindComponentById(6, false);
  ASSERT_NE(created, nullptr);
  EXPECT_EQ(created->resource, newR);
  // The new component came from TestComponentR::CreateComponent, which makes a CountingComponent.
  EXPECT_EQ(created->GetClassId(), CountingComponent::kClassId);
  EXPECT_EQ(entity.FindComponentById(0, true), entity.BuiltIn());
  EXPECT_EQ(entity.FindComponentById(0, false), nullptr);

  entity.UnbindResource();
  // Built-in components belong to the entity's class and stay; 4 and 6 go.
  entity.RemoveDynamicComponents();
  EXPECT_EQ(entity.GetFirstComponent(), entity.BuiltIn());
  EXPECT_EQ(entity.BuiltIn()->GetNext(), nullptr);
}

// --- The entity's component archive ------------------------------------------------------

TEST_F(EntityComponentTest, ArchiveCarriesIdAliasStampAndComponents) {
  BuiltInEntity entity;
  entity.id = 12;
  entity.resourceId = 34;
  entity.resourceStamp = 56;
  entity.SetAlias("saved");
  entity.BuiltIn()->saved = 7;
  Add<CountingComponent>(entity, nullptr, 3)->saved = 8;
  Add<TKZEComponentE>(entity, nullptr, 9);

  TEMemoryStream stream;
  ASSERT_EQ(WriteObjectToStream(&entity, &stream), S_OK);
  // Its constructor has already made a built-in component. Reading has to fill that one instead of
  // adding another, which is why component 3 comes directly after it.
  BuiltInEntity copy;
  ASSERT_EQ(ReadObjectFromMemory(&copy, stream.GetBuffer(), stream.GetSize()), S_OK);
  EXPECT_EQ(copy.id, 12);
  EXPECT_EQ(copy.resourceId, 34);
  EXPECT_EQ(copy.resourceStamp, 56);
  EXPECT_STREQ(copy.alias, "SAVED");
  EXPECT_EQ(copy.BuiltIn()->saved, 7);
  TKZEComponentE* second = copy.BuiltIn()->GetNext();
  ASSERT_NE(second, nullptr);
  // Dynamic components are created anew from their archived class, so this check has to come
  // before the cast further down.
  EXPECT_EQ(second->GetClassId(), CountingComponent::kClassId);
  EXPECT_EQ(second->componentId, 3);
  EXPECT_EQ(static_cast<CountingComponent*>(second)->saved, 8);
  ASSERT_NE(second->GetNext(), nullptr);
  EXPECT_EQ(second->GetNext()->componentId, 9);
  EXPECT_EQ(second->GetNext()->entity, &copy);

  // Every cut of the archive reads without harm and never yields more
  // components than were written.
  for (int32_t size = 0; size < stream.GetSize(); ++size) {
    BuiltInEntity cut;
    // The result is left unchecked, as the test is about what the entity holds afterwards. The
    // limit of 3 is the built-in component plus the two added ones.
    ReadObjectFromMemory(&cut, stream.GetBuffer(), size);
    int count = 0;
    for (TKZEComponentE* c = cut.GetFirstComponent(); c; c = c->GetNext()) ++count;
    EXPECT_LE(count, 3);
  }
}

TEST_F(EntityComponentTest, AnArchiveReadIntoALiveEntityKeepsTheManagerStraight) {
  TKZEntityManager manager;
  ASSERT_EQ(manager.Open(nullptr), 0);
  TERef liveRef;
  // Adopt takes over the creation reference without adding one, so no release follows. The final
  // count of 1 depends on this.
  liveRef.Adopt(new TKZEntity);
  TKZEntity* live = static_cast<TKZEntity*>(liveRef.Get());
  live->SetAlias("OLD");
  // Its ID 3 is not in the archive read below, which brings 5, so this component is replaced.
  CountingComponent* old = Add<CountingComponent>(*live, nullptr, 3);
  ASSERT_EQ(manager.GetRoot().AddEntity(live), 0);
  // Scheduled as well, so the read has to take the old component out of the scheduler before it
  // may go.
  manager.GetComponentScheduler().AddComponent(old);
  TERef oldRef(old);
  // Taken after AddEntity, which may assign the ID.
  const int32_t id = live->id;

  TKZEntity source;
  // Differs from the live entity's ID, to show that reading does not take it over.
  source.id = 77;
  source.SetAlias("new");
  Add<CountingComponent>(source, nullptr, 5);
  TEMemoryStream stream;
  ASSERT_EQ(WriteObjectToStream(&source, &stream), S_OK);
  ASSERT_EQ(ReadObjectFromMemory(live, stream.GetBuffer(), stream.GetSize()), S_OK);

  // The manager's ID stays; the alias table follows the new alias.
  EXPECT_EQ(live->id, id);
  EXPECT_EQ(manager.FindEntityById(id), live);
  EXPECT_EQ(FindEntityByAliasText(&manager.GetAliasTable(), "NEW"), live);
  EXPECT_EQ(FindEntityByAliasText(&manager.GetAliasTable(), "OLD"), nullptr);
  // The replaced component left the world and the component scheduler; the
  // one read entered the live entity's world.
  EXPECT_EQ(old->entity, nullptr);
  EXPECT_EQ(old->flags & (TKZEComponentE::kFlagInWorld | TKZEComponentE::kFlagScheduled), 0);
  // The scheduler is required to be empty only after a tick, not right after the read.
  manager.TickManager(10);
  EXPECT_EQ(manager.GetComponentScheduler().GetCount(), 0);
  // The archive held one component, so the first in the chain is the one read.
  TKZEComponentE* read = live->GetFirstComponent();
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->componentId, 5);
  EXPECT_EQ(read->flags & (TKZEComponentE::kFlagRegistered | TKZEComponentE::kFlagInWorld |
                           TKZEComponentE::kFlagSimulating),
            TKZEComponentE::kFlagRegistered | TKZEComponentE::kFlagInWorld | TKZEComponentE::kFlagSimulating);

  // A taken alias read in is dropped like one set.
  TERef otherRef;
  otherRef.Adopt(new TKZEntity);
  ASSERT_EQ(manager.GetRoot().AddEntity(static_cast<TKZEntity*>(otherRef.Get())), 0);
  ASSERT_EQ(ReadObjectFromMemory(otherRef.Get(), stream.GetBuffer(), stream.GetSize()), S_OK);
  EXPECT_EQ(static_cast<TKZEntity*>(otherRef.Get())->alias, nullptr);
  EXPECT_EQ(FindEntityByAliasText(&manager.GetAliasTable(), "NEW"), live);

  // Removed, the entity is held by nothing of the manager's.
  manager.GetRoot().RemoveEntity(live);
  manager.GetRoot().RemoveEntity(static_cast<TKZEntity*>(otherRef.Get()));
  // Only liveRef is left; a higher count would mean that one of the manager's tables still holds
  // the entity.
  EXPECT_EQ(live->GetRefCount(), 1);
  EXPECT_EQ(manager.GetAliasTable().entries.GetCount(), 0);
}

TEST_F(EntityComponentTest, DamagedComponentCountIsRefused) {
  // A chunk 14 whose count promises far more components than it holds.
  class Forged : public TKZEntity {
   public:
    // Writes chunk 14 alone and skips the base fields, so the archive holds a count of 2147483647
    // and no component data behind it.
    void SerializeFields(TEStorageStream* stream) override {
      if (stream->BeginChunk(this, 14) == S_OK) {
        int32_t count = 0x7FFFFFFF;
        stream->SerializeInt(count, 0);
        stream->EndChunk(14);
      }
    }
  } forged;
  TEMemoryStream stream;
  ASSERT_EQ(WriteObjectToStream(&forged, &stream), S_OK);
  TKZEntity entity;
  // The count must be refused before it is used to create components, and the entity stays without
  // any.
  EXPECT_EQ(ReadObjectFromMemory(&entity, stream.GetBuffer(), stream.GetSize()), E_FAIL);
  EXPECT_EQ(entity.GetFirstComponent(), nullptr);
}

// --- Entity links ------------------------------------------------------------------------

// A link that accepts only local entities.
class LocalOnlyLink : public TKZELink {
 public:
  // The list ends with kFilterEnd, so its length is not passed along. It is static because the
  // caller reads it after the function has returned.
  const uint32_t* GetClassFilter() override {
    static const uint32_t filter[] = {0x4000072, 0x7F2E12, kFilterEnd};
    return filter;
  }
};

class Listener : public TEObject {
 public:
  void Notify(TENotifyMessage* message) override {
    // Counts target changes only; messages with other codes are ignored.
    if (message->code == TKZELink::kTargetChangedCode) ++changes;
  }
  int changes = 0;
};

TEST_F(EntityComponentTest, LinkResolution) {
  DebugCapture capture;
  TKZEntityManager manager;
  ASSERT_EQ(manager.Open(nullptr), 0);
  TERef entityRef;
  ASSERT_EQ(CreateObjectByClassId(TKZEntity::kClassId, entityRef), S_OK);
  auto* entity = static_cast<TKZEntity*>(entityRef.Get());
  // An ID set beforehand is kept by AddEntity, so the links below can name 300.
  entity->id = 300;
  ASSERT_EQ(manager.GetRoot().AddEntity(entity), 0);

  TKZELink none;
  // A link that names no entity resolves successfully to no target, and still remembers the
  // manager.
  EXPECT_EQ(none.Resolve(&manager), 0);
  EXPECT_EQ(none.GetTarget(), nullptr);
  EXPECT_EQ(none.manager, &manager);

  TKZELink any;
  any.targetId = 300;
  EXPECT_EQ(any.Resolve(&manager), 0);
  EXPECT_EQ(any.GetTarget(), entity);
  TEObjectList candidates;
  any.CollectCandidates(&candidates);
  EXPECT_EQ(candidates.GetCount(), 1);

  LocalOnlyLink picky;
  picky.targetId = 300;
  // The entity exists but its class is not allowed, so the link is cut by setting the ID to -1.
  // With an entity that cannot be found, as below, the ID is kept.
  EXPECT_EQ(picky.Resolve(&manager), -1);
  EXPECT_EQ(picky.targetId, -1) << "auto-fixed";
  EXPECT_FALSE(picky.target);
  // In hex, class 67108867 is 0x4000003, and the allowed ones are 0x4000072 and 0x7F2E12 from the
  // link's filter.
  EXPECT_TRUE(capture.Contains(4, "Invalid entity link: entity with ID 300 has class ID 67108867 but filter only "
                                  "allows: 67108978, 8334866"));
  EXPECT_TRUE(capture.Contains(4, "Applying auto-fix!"));

  TKZELink broken;
  broken.targetId = 301;
  EXPECT_EQ(broken.Resolve(&manager), -1);
  EXPECT_EQ(broken.targetId, 301) << "the ID stays";
  EXPECT_TRUE(capture.Contains(4, "Broken entity link! Cannot find entity ID in any layer: 301"));

  TKZELink unresolvedManager;
  unresolvedManager.targetId = 300;
  EXPECT_EQ(unresolvedManager.Resolve(nullptr), -1);

  manager.GetRoot().RemoveEntity(entity);
  // A link resolved earlier checks its target again on each access: once the entity has left the
  // manager, GetTarget returns null and also lets go of the held reference.
  EXPECT_EQ(any.GetTarget(), nullptr) << "no longer registered";
  EXPECT_FALSE(any.target);
}

TEST_F(EntityComponentTest, LinkToADeactivatedLayer) {
  DebugCapture capture;
  // Static, so that the lambda below can use it without a capture.
  static TKZEntity layered;
  TKZWorldClockHooks hooks;
  hooks.findLayerEntity = [](const TKZWorld*, int32_t id) -> TKZEntity* { return id == 8 ? &layered : nullptr; };
  // Hands over the address of a local, so the hooks have to be reset before this test returns.
  SetWorldClockHooks(&hooks);
  TKZWorld world;
  TKZEntityManager manager;
  ASSERT_EQ(manager.Open(&world), 0);
  TKZELink link;
  link.targetId = 8;
  // The manager does not know ID 8 but the layer hook does, which gives a message of its own
  // instead of the one for a broken link.
  EXPECT_EQ(link.Resolve(&manager), -1);
  EXPECT_TRUE(capture.Contains(4, "Invalid entity link! Entity ID 8 is located in a deactivated layer!"));
  SetWorldClockHooks(nullptr);
  manager.Close();
}

TEST_F(EntityComponentTest, SetTargetTellsTheListenerOfChanges) {
  Listener listener;
  TKZELink link;
  link.listener = &listener;
  TKZEntity unregistered;
  unregistered.id = 4;
  // An entity that is not registered is refused as a target and leaves the link empty.
  link.SetTarget(&unregistered);
  EXPECT_FALSE(link.target);
  EXPECT_EQ(link.targetId, -1);
  EXPECT_EQ(listener.changes, 0) << "nothing was set before";

  TKZEntity registered;
  registered.id = 5;
  // This is enough for the link to accept the entity, even though the owner is null.
  registered.SetOwner(nullptr);
  link.SetTarget(&registered);
  EXPECT_EQ(link.targetId, 5);
  EXPECT_EQ(listener.changes, 1);
  link.SetTarget(&registered);
  // Setting the same target again is no change and sends no message.
  EXPECT_EQ(listener.changes, 1);
  // The refused entity still clears the old target, from 5 to -1, and that counts as a change.
  link.SetTarget(&unregistered);
  EXPECT_EQ(link.targetId, -1);
  EXPECT_EQ(listener.changes, 2);
  EXPECT_EQ(link.notifying, 0);

  TEMemoryStream stream;
  // Set directly and not resolved: the archive carries the ID, and the copy can be read without a
  // manager.
  link.targetId = 77;
  ASSERT_EQ(WriteObjectToStream(&link, &stream), S_OK);
  TKZELink copy;
  ASSERT_EQ(ReadObjectFromMemory(&copy, stream.GetBuffer(), stream.GetSize()), S_OK);
  EXPECT_EQ(copy.targetId, 77);
}

}  // namespace
