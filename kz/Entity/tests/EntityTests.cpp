// The engine entity: identity, class registration, binding, ticks and
// schedule, aliases, copies, member lists and its archive.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "base/Storage/EObjectCopy.h"
#include "base/Object/EProperty.h"
#include "base/Storage/EStream.h"
#include "base/Text/EStrings.h"
#include "kz/Entity/KZEntity.h"
#include "kz/Entity/KZResourceChangeRequest.h"
#include "kz/Entity/KZEntityAlias.h"
#include "kz/Entity/KZEntityComponent.h"
#include "kz/Entity/KZEntityList.h"
#include "kz/Entity/KZEntityManager.h"
#include "kz/Entity/KZEntityResource.h"
#include "kz/Entity/KZLocalEntity.h"
#include "kz/World/KZWorld.h"
#include "kz/World/KZWorldClock.h"
#include "testsupport/DebugCapture.h"
#include "testsupport/MakeObject.h"

namespace {

using testsupport::DebugCapture;

using testsupport::Make;

// The cast is unchecked, so T must be the object's real class or one of its bases. The pointer is
// borrowed: the reference stays with the TERef, which must outlive each use of the result.
template <class T>
T* Get(const TERef& ref) {
  return static_cast<T*>(ref.Get());
}

// An entity that counts its updates, can schedule itself and has members.
class TestEntity : public TKZEntity {
  // The id is what Clone's result is compared with in the Copies test, where the class is
  // registered before it is cloned.
  TE_CLASS_INFO(TestEntity, TKZEntity, 0x7F2E01)

 public:
  void Update(int64_t time, int64_t elapsed) override {
    ++updates;
    lastElapsed = elapsed;
    // The default of -1 leaves the next time to the interval. Zero counts as a chosen time, so the
    // test is >= 0 and not > 0.
    if (scheduleAt >= 0) ScheduleUpdate(scheduleAt);
    (void)time;
  }
  int64_t GetUpdateInterval() override { return interval; }
  uint32_t GetResourceClassId() override { return resourceClass; }
  // RaiseEvent reaches the entity through this method and answers what it finds in words[8]. In
  // reentrant mode the nested RaiseEvent runs before that word is written. It has to be refused
  // before it gets here again, or the two would call each other without end.
  void Notify(TENotifyMessage* message) override {
    TKZEntity::Notify(message);
    ++notifies;
    if (message->code == kRaiseEventCode) {
      nestedResult = reentrant ? RaiseEvent(this) : 0;
      message->words[8] = 42;
    }
  }
  // An entity without members answers null, not an empty list, so a test must set hasMembers
  // before it passes this result to the member functions.
  TKZEntityMemberList* GetMemberList() override { return hasMembers ? &memberList : nullptr; }
  void OnMembersChanged() override { ++memberChanges; }

  int updates = 0;
  int64_t lastElapsed = -1;
  int64_t interval = 0;
  int64_t scheduleAt = -1;
  uint32_t resourceClass = kAnyResourceClass;
  int notifies = 0;
  bool reentrant = false;
  int32_t nestedResult = 0;
  bool hasMembers = false;
  int memberChanges = 0;
  // The list is given its owner here, and that pointer is what ends up in a member's memberOwner.
  TKZEntityMemberList memberList{this};
  // A shorthand for the list inside memberList. It is declared after memberList because members
  // are initialised in order of declaration.
  TKZEntityList& members = memberList.members;
};

class EntityTest : public ::testing::Test {
 protected:
  // This runs before every test of the fixture, so registering the same classes again in one
  // process has to be harmless. A derived fixture that overrides SetUp must call this one.
  void SetUp() override { RegisterEntityClasses(); }
  // A new TestEntity added to the manager; `ref` keeps it.
  static TestEntity* AddNew(TKZEntityManager& manager, TERef& ref) {
    ref = Make<TestEntity>();
    auto* entity = Get<TestEntity>(ref);
    // EXPECT is used because gtest's ASSERT macros return without a value and so cannot stand in a
    // function that returns a pointer.
    EXPECT_EQ(manager.GetRoot().AddEntity(entity), 0);
    return entity;
  }
};

// --- Classes -------------------------------------------------------------------

TEST_F(EntityTest, ModuleClassesAreCreatedByClassId) {
  // Each row gives a class id, the id of its direct base and the class name. TKZLocalEntity, for
  // example, names 0x4000003 as its base, which is the id of TKZEntity in the first row.
  struct Row {
    uint32_t id;
    uint32_t base;
    const char* name;
  };
  const Row rows[] = {
      {0x4000003, 0x400009, "TKZEntity"},
      {0x4000072, 0x4000003, "TKZLocalEntity"},
      {0x40000A7, 0x400009, "TKZELink"},
      {0x400000B, 0x400005F, "TKZEntityResource"},
      {0x4000074, 0x400000B, "TKZLocalEntityResource"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    TERef object;
    ASSERT_EQ(CreateObjectByClassId(row.id, object), S_OK);
    ASSERT_TRUE(object);
    EXPECT_EQ(object->GetClassId(), row.id);
    EXPECT_EQ(object->GetBaseClassId(), row.base);
    EXPECT_STREQ(object->GetClassName(), row.name);
    // The created object comes with one reference, and `object` holds it, so it is freed at the
    // end of each round.
    EXPECT_EQ(object->GetRefCount(), 1);
  }
  TERef local;
  ASSERT_EQ(CreateObjectByClassId(0x4000072, local), S_OK);
  EXPECT_TRUE(local->IsKindOf(0x4000003));
  // Names are compared without regard to case and also match a base class, but the whole name has
  // to agree: one extra letter, as in TKZEntityX, is enough to fail.
  EXPECT_TRUE(local->IsKindOfName("tkzENTITY"));
  EXPECT_TRUE(local->IsKindOfName("TKZLocalEntity"));
  EXPECT_FALSE(local->IsKindOfName("TKZEntityX"));
  EXPECT_EQ(Get<TKZEntity>(local)->GetPresenceFlags(), 3u);
}

TEST_F(EntityTest, BareEntityDefaults) {
  TKZEntity entity;
  EXPECT_EQ(entity.id, -1);
  EXPECT_EQ(entity.layerId, -1);
  // All ones (-1) in nextUpdateTime means not scheduled. Zero would be a real time, the one
  // ScheduleNow sets.
  EXPECT_EQ(entity.nextUpdateTime, -1);
  EXPECT_EQ(entity.mayUnschedule, 1);
  EXPECT_EQ(entity.GetPresenceFlags(), 0u);
  EXPECT_EQ(entity.GetResourceClassId(), 0xFFFFFFFFu);
  EXPECT_TRUE(entity.RefreshNodesOnGridRemoval());
  EXPECT_TRUE(entity.HandleClientCommand(nullptr, nullptr));
  EXPECT_FALSE(entity.IsCharacter());
  EXPECT_EQ(entity.GetMemberList(), nullptr);
  EXPECT_EQ(entity.GetScriptControl(), nullptr);
}

// --- Describe and properties ------------------------------------------------------

TEST_F(EntityTest, DescribeNamesResourceAliasOrIdAndClass) {
  TKZEntity entity;
  TEString text;
  entity.Describe(text);
  // With no resource the brackets stay empty, and the unset id -1 is printed as unsigned hex,
  // which gives ffffffff.
  EXPECT_STREQ(text.CStr(), "[]:#ffffffff {Class: TKZEntity}");

  TKZEntityResource resource;
  resource.SetName("Crate");
  ASSERT_EQ(entity.BindResource(&resource), 0);
  entity.id = 0x2000000;
  entity.Describe(text);
  EXPECT_STREQ(text.CStr(), "[Crate]:#2000000 {Class: TKZEntity}");
  entity.SetAlias("gate_1");
  entity.Describe(text);
  // An alias takes the place of the number sign and id together, in its stored upper-case form.
  // The resource name in front is not affected.
  EXPECT_STREQ(text.CStr(), "[Crate]:GATE_1 {Class: TKZEntity}");

  TEStringList lines;
  entity.layerId = 7;
  entity.DescribeDetails(&lines);
  ASSERT_EQ(lines.GetCount(), 2);
  EXPECT_STREQ(lines.GetItem(1)->CStr(), "Layer ID: 7");
}

TEST_F(EntityTest, AliasPropertyGetsAndSets) {
  TKZEntity entity;
  // Property values travel as one pointer-sized word, so the text goes in as a pointer and is cast
  // back on reading. The setter applies the same upper-casing as SetAlias: "door" is stored as
  // DOOR.
  ASSERT_TRUE(SetObjectProperty(&entity, "Alias", PropertyWordFromPointer("door")));
  EXPECT_STREQ(entity.alias, "DOOR");
  uintptr_t word = 0;
  ASSERT_TRUE(GetObjectProperty(&entity, "Alias", &word));
  EXPECT_STREQ(reinterpret_cast<const char*>(word), "DOOR");
  TEPropertyInfoList list;
  EnumerateObjectProperties(&entity, &list);
  ASSERT_EQ(list.count, 1);
  EXPECT_EQ(list.items[0].type, kPropertyTypeText);
}

// --- Events ------------------------------------------------------------------------

TEST_F(EntityTest, RaiseEventAnswersTheNinthWordAndRefusesRecursion) {
  DebugCapture capture;
  TestEntity entity;
  // The 42 is what Notify wrote to words[8]. The guard must be back at 0 afterwards, or the next
  // event on this entity would be taken for a nested one.
  EXPECT_EQ(entity.RaiseEvent(nullptr), 42);
  EXPECT_EQ(entity.eventGuard, 0);

  entity.reentrant = true;
  // The outer call raises the guard and enters Notify, whose nested call finds it raised and
  // answers -1. The outer call still completes with 42, and the refused one leaves the guard
  // balanced.
  EXPECT_EQ(entity.RaiseEvent(&entity), 42);
  EXPECT_EQ(entity.nestedResult, -1);
  EXPECT_TRUE(capture.Contains(1, "Recursive trigger event detected and aborted!"));
  EXPECT_EQ(entity.eventGuard, 0);
}

TEST_F(EntityTest, ImageCommandsNeedAViewOrViewOnlyPresence) {
  TKZEntity entity;
  const int32_t data = 5;
  // Without a view the command is refused, even though data and size are valid.
  EXPECT_EQ(entity.SendImageCommand(8209, &data, 4), -1);
  entity.view = Make<TKZEntity>();  // any object stands in for the view
  // Without a ring the command is refused, never lost silently as success.
  EXPECT_EQ(entity.SendImageCommand(8209, &data, 4), -1);
  // Static storage lets the lambda below write the variable without capturing it.
  static int posted = 0;
  TKZWorldClockHooks hooks;
  hooks.postEntityCommand = [](TKZEntity*, int32_t command, const void*, int32_t size) {
    posted = command + size;
    return 0;
  };
  SetWorldClockHooks(&hooks);
  EXPECT_EQ(entity.SendImageCommand(8209, &data, 4), 0);
  // 8209 + 4 = 8213, so both the command number and the size reached the hook unchanged.
  EXPECT_EQ(posted, 8213);
  EXPECT_EQ(entity.SendImageCommand(8209, nullptr, 4), -1);
  // The hooks are global state. They are taken away again so that later tests start without them
  // and the local object is no longer in use when it goes out of scope.
  SetWorldClockHooks(nullptr);
}

// --- Binding -------------------------------------------------------------------------

TEST_F(EntityTest, BindingRules) {
  TKZEntityResource resource;
  resource.SetId(17);
  TKZEntityResource other;

  TKZEntity entity;
  // Binding copies the resource's id into the entity. Unbinding below clears the flag and the
  // pointer but leaves this copy, so resourceId alone does not tell whether an entity is bound.
  ASSERT_EQ(entity.BindResource(&resource), 0);
  EXPECT_TRUE(entity.HasFlags(TKZEntity::kFlagBound));
  EXPECT_EQ(entity.resourceId, 17);
  EXPECT_EQ(entity.GetResource(), &resource);
  EXPECT_EQ(entity.BindResource(&other), -1) << "already bound";
  entity.UnbindResource();
  EXPECT_FALSE(entity.HasFlags(TKZEntity::kFlagBound));
  EXPECT_EQ(entity.resourceId, 17) << "the resource id stays";
  EXPECT_EQ(entity.GetResource(), nullptr);

  // Stamps: 0 on either side accepts; two non-zero stamps must agree.
  struct Case {
    int32_t entityStamp, resourceStamp;
    HRESULT result;
  } cases[] = {{0, 0, 0}, {0, 5, 0}, {5, 0, 0}, {5, 5, 0}, {5, 6, -1}};
  // Each case uses a new entity and resource, because a successful bind would make the next one
  // fail as already bound. Only 5 against 6 is refused: both stamps are set and they differ.
  for (const Case& c : cases) {
    TKZEntity e;
    TKZEntityResource r;
    e.resourceStamp = c.entityStamp;
    r.stamp = c.resourceStamp;
    EXPECT_EQ(e.BindResource(&r), c.result) << c.entityStamp << "/" << c.resourceStamp;
  }

  TestEntity picky;
  // The entity now asks for the local resource class. The plain resource is of its base class and
  // is refused, although an entity that accepts any class bound it earlier.
  picky.resourceClass = TKZLocalEntityResource::kClassId;
  EXPECT_EQ(picky.BindResource(&resource), -1);
  TKZLocalEntityResource local;
  EXPECT_EQ(picky.BindResource(&local), 0);
  EXPECT_EQ(picky.BindResource(nullptr), -1);
}

TEST_F(EntityTest, ChangeResource) {
  TKZWorld world;
  TKZEntityResource first, second;
  TKZEntity entity;
  TKZResourceChangeRequest request;
  ASSERT_EQ(entity.BindResource(&first), 0);
  EXPECT_EQ(entity.ChangeResource(&request, nullptr, &second), -1);
  EXPECT_EQ(entity.ChangeResource(&request, &world, nullptr), -1);
  // Changing to the resource already bound succeeds while the entity is still inactive, so this
  // case is answered before the active check that refuses `second` on the next line.
  EXPECT_EQ(entity.ChangeResource(&request, &world, &first), 0);
  EXPECT_EQ(entity.ChangeResource(&request, &world, &second), -1) << "inactive";
  entity.Activate(&world);
  second.stamp = 9;
  EXPECT_EQ(entity.ChangeResource(nullptr, &world, &second), -1) << "no request";
  // A refused change leaves the old binding in place; nothing is unbound before the checks have
  // passed.
  EXPECT_EQ(entity.GetResource(), &first);
  // Flags and name change nothing for an entity that is not a character.
  request.name = "Mounting";
  request.keepLife = request.takeResists = request.keepMana = 1;
  EXPECT_EQ(entity.ChangeResource(&request, &world, &second), 0);
  EXPECT_EQ(entity.GetResource(), &second);
  // The entity takes over the stamp of its new resource. A stale stamp would make a later bind of
  // a copy fail.
  EXPECT_EQ(entity.resourceStamp, 9);
}

TEST_F(EntityTest, AFreshResourceChangeRequestHoldsNothing) {
  TKZResourceChangeRequest request;
  // The fields are filled first so that the call has something to reset.
  request.name = "Dismounting";
  request.keepLife = request.takeResists = request.keepMana = 1;
  EXPECT_EQ(InitResourceChangeRequest(&request), &request);
  // The name ends with no buffer at all, null characters and capacity 0, rather than an empty text
  // in a kept buffer.
  EXPECT_EQ(request.name.GetCharacters(), nullptr);
  EXPECT_EQ(request.name.GetCapacity(), 0);
  EXPECT_EQ(request.keepLife + request.takeResists + request.keepMana, 0);
  // The function returns its argument, and a null pointer passes through without being written to.
  EXPECT_EQ(InitResourceChangeRequest(nullptr), nullptr);
}

// --- Ticks and schedule ------------------------------------------------------------------

TEST_F(EntityTest, TickPassesElapsedTimeAndReschedulesByInterval) {
  TKZEntityManager manager;
  ASSERT_EQ(manager.Open(nullptr), 0);
  TERef ref = Make<TestEntity>();
  auto* entity = Get<TestEntity>(ref);
  entity->interval = 1000;
  ASSERT_EQ(manager.GetRoot().AddEntity(entity), 0);
  ASSERT_TRUE(entity->IsActive());

  // Tick is called directly and not through the manager, so the manager's world time stays 0.
  // Elapsed time comes from the tick argument, but the next update time comes from the world
  // clock: 0 + 1000, not 5000 + 1000.
  entity->Tick(5000);
  EXPECT_EQ(entity->lastElapsed, 0) << "first tick";
  EXPECT_EQ(entity->nextUpdateTime, 1000) << "world time 0 plus the interval";
  EXPECT_TRUE(entity->HasFlags(TKZEntity::kFlagLinked));
  entity->Tick(7000);
  // 7000 - 5000, the time since the previous tick.
  EXPECT_EQ(entity->lastElapsed, 2000);

  // An interval of 0 unschedules, unless unscheduling is held off.
  entity->interval = 0;
  entity->mayUnschedule = 0;
  entity->Tick(8000);
  EXPECT_TRUE(entity->IsScheduled());
  entity->mayUnschedule = 1;
  entity->Tick(9000);
  EXPECT_FALSE(entity->IsScheduled());
  EXPECT_FALSE(entity->HasFlags(TKZEntity::kFlagLinked));

  // An Update that reschedules itself keeps its choice.
  entity->scheduleAt = 123;
  entity->Tick(10000);
  EXPECT_EQ(entity->nextUpdateTime, 123);
  // The entity is taken out while the manager it is linked to still exists.
  manager.GetRoot().RemoveEntity(entity);
}

TEST_F(EntityTest, PauseBlocksScheduling) {
  TKZEntityManager manager;
  ASSERT_EQ(manager.Open(nullptr), 0);
  TERef ref;
  TestEntity* entity = AddNew(manager, ref);
  entity->ScheduleUpdate(50);
  EXPECT_TRUE(entity->HasFlags(TKZEntity::kFlagLinked | TKZEntity::kFlagRescheduled));
  EXPECT_EQ(manager.GetScheduler().GetCount(), 1);

  // Pausing takes the entity off the scheduler but keeps nextUpdateTime, so Unpause can link it
  // again for the same time, here 50.
  entity->Pause();
  EXPECT_FALSE(entity->HasFlags(TKZEntity::kFlagLinked));
  EXPECT_EQ(manager.GetScheduler().GetCount(), 0);
  entity->ScheduleUpdate(99);
  EXPECT_EQ(entity->nextUpdateTime, 50) << "ignored while paused";
  // Pauses are not counted. After two of them a single Unpause links the entity again.
  entity->Pause();
  entity->Unpause();
  EXPECT_TRUE(entity->HasFlags(TKZEntity::kFlagLinked));
  EXPECT_EQ(manager.GetScheduler().GetCount(), 1);
  entity->Unpause();
  EXPECT_EQ(manager.GetScheduler().GetCount(), 1) << "unpausing twice links once";

  entity->ScheduleNow();
  EXPECT_EQ(entity->nextUpdateTime, 0);
  entity->Unschedule();
  EXPECT_EQ(manager.GetScheduler().GetCount(), 0);
  manager.GetRoot().RemoveEntity(entity);
}

TEST_F(EntityTest, EnterAndLeaveTheWorld) {
  TKZEntityManager manager;
  ASSERT_EQ(manager.Open(nullptr), 0);
  TERef ref = Make<TestEntity>();
  auto* entity = Get<TestEntity>(ref);
  // The field is set directly because there is no scheduler yet. Entering the world links an
  // entity whose time is already set, which is why kFlagLinked is expected below.
  entity->nextUpdateTime = 10;  // scheduled before it enters
  ASSERT_EQ(manager.GetRoot().AddEntity(entity), 0);
  EXPECT_TRUE(entity->HasFlags(TKZEntity::kFlagOwned | TKZEntity::kFlagActive | TKZEntity::kFlagSimulating |
                               TKZEntity::kFlagInitialised | TKZEntity::kFlagLinked));
  // This flag is up only while the entity is being added.
  EXPECT_FALSE(entity->HasFlags(TKZEntity::kFlagEntering));
  manager.GetRoot().RemoveEntity(entity);
  // kFlagInitialised is left out of the mask, so the test makes no claim about it after leaving.
  EXPECT_EQ(entity->flags & (TKZEntity::kFlagOwned | TKZEntity::kFlagActive | TKZEntity::kFlagLinked |
                             TKZEntity::kFlagLeaving | TKZEntity::kFlagSimulating),
            0u);
  EXPECT_EQ(manager.GetScheduler().GetCount(), 0);
}

TEST_F(EntityTest, LeavingTheWorldUnlinksALinkedEntityWhateverItsNextUpdateTime) {
  TKZEntityManager manager;
  ASSERT_EQ(manager.Open(nullptr), 0);
  TERef ref;
  TestEntity* entity = AddNew(manager, ref);
  entity->ScheduleNow();
  // Unscheduled while inactive: the time becomes all ones, the link stays.
  entity->Deactivate();
  entity->Unschedule();
  entity->Activate(nullptr);
  // These two assertions prove the odd state was reached. Without it the removal below would test
  // nothing new.
  ASSERT_FALSE(entity->IsScheduled());
  ASSERT_TRUE(entity->HasFlags(TKZEntity::kFlagLinked));
  manager.GetRoot().RemoveEntity(entity);
  EXPECT_FALSE(entity->HasFlags(TKZEntity::kFlagLinked));
  EXPECT_EQ(manager.GetScheduler().GetCount(), 0);
  // This drops the test's own reference, after which `entity` must not be used. A link left in the
  // scheduler would now point at freed memory, and the tick that follows would walk into it.
  ref.ReleaseRef();
  manager.TickManager(100);  // walks no freed entity
}

// --- Aliases ---------------------------------------------------------------------------

// Two plain entities in an open manager.
class EntityAliasTest : public EntityTest {
 protected:
  void SetUp() override {
    // The override hides the base version, so the class registration has to be called for here.
    EntityTest::SetUp();
    ASSERT_EQ(manager.Open(nullptr), 0);
    ASSERT_EQ(manager.GetRoot().AddEntity(Get<TKZEntity>(a)), 0);
    ASSERT_EQ(manager.GetRoot().AddEntity(Get<TKZEntity>(b)), 0);
  }
  void TearDown() override {
    // One test of this fixture removes both entities itself, so RemoveEntity also has to accept an
    // entity that is no longer in the world.
    manager.GetRoot().RemoveEntity(Get<TKZEntity>(a));
    manager.GetRoot().RemoveEntity(Get<TKZEntity>(b));
  }

  // Declared first and so destroyed last, after the manager and both entities.
  DebugCapture capture;
  TKZEntityManager manager;
  TERef a = Make<TKZEntity>();
  TERef b = Make<TKZEntity>();
};

TEST_F(EntityAliasTest, SetAliasUpperCasesValidatesAndRefusesTakenAliases) {

  Get<TKZEntity>(a)->SetAlias("tower");
  EXPECT_STREQ(Get<TKZEntity>(a)->alias, "TOWER");
  // The table is searched by the stored upper-case text, not by the form the caller gave.
  EXPECT_EQ(FindEntityByAliasText(&manager.GetAliasTable(), "TOWER"), Get<TKZEntity>(a));

  // The message quotes the character code: '1' is ASCII 49. The refused text is not stored, and
  // the entity stays without an alias.
  Get<TKZEntity>(b)->SetAlias("1ABC");
  EXPECT_EQ(Get<TKZEntity>(b)->alias, nullptr);
  EXPECT_TRUE(capture.Contains(1, "Alias name may not start with a cipher, found ASCII: '49'!"));

  // Upper-casing comes before the comparison, so "Tower" collides with the TOWER that the first
  // entity holds.
  Get<TKZEntity>(b)->SetAlias("Tower");
  EXPECT_EQ(Get<TKZEntity>(b)->alias, nullptr);
  EXPECT_TRUE(capture.Contains(1, "The alias name 'TOWER' is already used by an other entity!"));

  // Renaming moves the table entry.
  Get<TKZEntity>(a)->SetAlias("keep");
  EXPECT_EQ(FindEntityByAliasText(&manager.GetAliasTable(), "TOWER"), nullptr);
  EXPECT_EQ(FindEntityByAliasText(&manager.GetAliasTable(), "KEEP"), Get<TKZEntity>(a));
  Get<TKZEntity>(a)->SetAlias("");
  // Having no alias is shown by a null pointer, and the table entry goes at the same time.
  EXPECT_EQ(Get<TKZEntity>(a)->alias, nullptr);
  EXPECT_EQ(FindEntityByAliasText(&manager.GetAliasTable(), "KEEP"), nullptr);
}

TEST_F(EntityAliasTest, AnAliasIsCutBeforeItIsCheckedAgainstTheTable) {
  Get<TKZEntity>(a)->SetAlias("ABCDEFGHIJKLMNOPQRSTUVWX");  // 24: kept whole
  // 26 characters are stored as the same 24: taken.
  Get<TKZEntity>(b)->SetAlias("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(Get<TKZEntity>(b)->alias, nullptr);
  EXPECT_TRUE(
      capture.Contains(1, "The alias name 'ABCDEFGHIJKLMNOPQRSTUVWX' is already used by an other entity!"));
  EXPECT_EQ(FindEntityByAliasText(&manager.GetAliasTable(), "ABCDEFGHIJKLMNOPQRSTUVWX"), Get<TKZEntity>(a));
  // The refused attempt added no second entry.
  EXPECT_EQ(manager.GetAliasTable().entries.GetCount(), 1);

  // The holder giving its own alias in the longer form changes nothing.
  Get<TKZEntity>(a)->SetAlias("abcdefghijklmnopqrstuvwxyz");
  EXPECT_STREQ(Get<TKZEntity>(a)->alias, "ABCDEFGHIJKLMNOPQRSTUVWX");
  EXPECT_EQ(FindEntityByAliasText(&manager.GetAliasTable(), "ABCDEFGHIJKLMNOPQRSTUVWX"), Get<TKZEntity>(a));
  // A 26-character text whose characters past the 24th are invalid is still
  // refused as a whole.
  Get<TKZEntity>(b)->SetAlias("ZYXWVUTSRQPONMLKJIHGFEDCB-");
  EXPECT_EQ(Get<TKZEntity>(b)->alias, nullptr);

  manager.GetRoot().RemoveEntity(Get<TKZEntity>(a));
  manager.GetRoot().RemoveEntity(Get<TKZEntity>(b));
  // Removing an entity also removes its alias entry, so none is left pointing at an entity outside
  // the world.
  EXPECT_EQ(manager.GetAliasTable().entries.GetCount(), 0);
}

TEST_F(EntityTest, ActivationWithATakenAliasClearsIt) {
  DebugCapture capture;
  TKZEntityManager manager;
  ASSERT_EQ(manager.Open(nullptr), 0);
  TERef holderRef = Make<TKZEntity>();
  TERef localRef = Make<TKZLocalEntity>();
  auto* holder = Get<TKZEntity>(holderRef);
  auto* local = Get<TKZLocalEntity>(localRef);
  holder->id = 100;
  local->id = 200;
  local->layerId = 3;
  local->nodeX = 4;
  local->nodeZ = 5;
  local->nodeLayer = 127;
  holder->SetAlias("BRIDGE");
  local->SetAlias("BRIDGE");  // no manager yet: nothing to compare with
  // The order decides who keeps the alias. The holder enters first and registers it; the local
  // entity then finds it taken. Adding it still answers 0, because losing an alias does not stop
  // activation.
  ASSERT_EQ(manager.GetRoot().AddEntity(holder), 0);
  ASSERT_EQ(manager.GetRoot().AddEntity(local), 0);
  EXPECT_TRUE(local->IsActive()) << "stays active without its alias";
  EXPECT_EQ(local->alias, nullptr);
  EXPECT_STREQ(holder->alias, "BRIDGE");
  EXPECT_TRUE(capture.Contains(1, "Entity #200 failed to register its alias (\"BRIDGE\") because it already exists.\r\n"));
  EXPECT_TRUE(capture.Contains(1, "Entity 1: ID: 100, LID: -1, XZL: 0:0:0\r\n"));
  // The last three numbers are nodeX, nodeZ and nodeLayer, set to different values above so that a
  // mix-up would show. The holder left them unset and prints 0:0:0, with layer id -1.
  EXPECT_TRUE(capture.Contains(1, "Entity 2: ID: 200, LID: 3, XZL: 4:5:127\r\n"));
  EXPECT_TRUE(capture.Contains(1, "Alias of Entity \"BRIDGE\" has been cleared.\n"));

  // Deactivation takes the holder's alias out of the table.
  manager.GetRoot().RemoveEntity(holder);
  EXPECT_EQ(FindEntityByAliasText(&manager.GetAliasTable(), "BRIDGE"), nullptr);
  manager.GetRoot().RemoveEntity(local);
}

// --- Copies ------------------------------------------------------------------------------

TEST_F(EntityTest, Copies) {
  TKZEntityResource resource;
  resource.stamp = 3;
  TestEntity entity;
  // TestEntity is not one of the module's own classes, so RegisterEntityClasses does not cover it.
  RegisterObjectClass<TestEntity>();
  entity.SetAlias("ORIGINAL");
  entity.id = 77;
  ASSERT_EQ(entity.BindResource(&resource), 0);

  TERef copy;
  ASSERT_EQ(entity.Clone(copy), 0);
  auto* clone = Get<TKZEntity>(copy);
  EXPECT_EQ(clone->GetClassId(), TestEntity::kClassId);
  // A plain clone loses the alias, since an alias may belong to only one entity in a manager, but
  // keeps the id and the resource. CloneBound below keeps the alias as well.
  EXPECT_EQ(clone->alias, nullptr);
  EXPECT_EQ(clone->id, 77);
  EXPECT_EQ(clone->GetResource(), &resource);
  EXPECT_TRUE(clone->HasFlags(TKZEntity::kFlagCopy | TKZEntity::kFlagBound));

  TERef bound;
  ASSERT_EQ(entity.CloneBound(bound), 0);
  EXPECT_STREQ(Get<TKZEntity>(bound)->alias, "ORIGINAL");
  EXPECT_TRUE(Get<TKZEntity>(bound)->HasFlags(TKZEntity::kFlagBoundCopy | TKZEntity::kFlagBound));

  // A copy whose stamp no longer matches cannot bind.
  TERef refused;
  // The entity was bound at stamp 3, so its copy brings 3 against the resource's 4. Both are
  // non-zero and differ, which BindResource refuses, and the output reference stays empty.
  resource.stamp = 4;
  EXPECT_EQ(entity.CloneBound(refused), -1);
  EXPECT_FALSE(refused);
  // The stamp is put back so that the detached copy below does not fail for the same reason.
  resource.stamp = 3;

  entity.Activate(nullptr);
  TERef detached;
  EXPECT_EQ(entity.CloneDetached(detached), -1) << "active and not paused";
  entity.Pause();
  // Pausing lifts the refusal. This call also changes its source, which the other two copies are
  // not shown to do.
  ASSERT_EQ(entity.CloneDetached(detached), 0);
  EXPECT_TRUE(Get<TKZEntity>(detached)->HasFlags(TKZEntity::kFlagInitialised | TKZEntity::kFlagCopy));
  EXPECT_TRUE(entity.HasFlags(TKZEntity::kFlagSuspended)) << "the original is suspended";
}

// --- Members ----------------------------------------------------------------------------

TEST_F(EntityTest, MembersHaveOneOwner) {
  TestEntity first, second;
  first.hasMembers = second.hasMembers = true;
  TERef memberRef = Make<TestEntity>();
  auto* member = Get<TestEntity>(memberRef);

  AddEntityMember(first.GetMemberList(), member);
  // Adding a member twice to the same owner is accepted and does nothing.
  AddEntityMember(first.GetMemberList(), member);
  EXPECT_EQ(first.members.GetCount(), 1);
  EXPECT_EQ(member->memberOwner, &first);

  AddEntityMember(second.GetMemberList(), member);
  EXPECT_EQ(member->memberOwner, &second);
  EXPECT_EQ(first.members.GetCount(), 0) << "left its previous owner";
  // The two adds before were not reported to the first owner; the one change is the member leaving
  // for the second.
  EXPECT_EQ(first.memberChanges, 1);

  // Clearing the old owner's list never touches the new owner's field.
  ClearEntityMembers(first.GetMemberList());
  EXPECT_EQ(member->memberOwner, &second);

  TickMembers(second.GetMemberList(), 500);
  EXPECT_EQ(member->lastTickTime, 500);
  // Only listed by the first (as a group lists its members): the first's
  // tick leaves it to its owner, so it never ticks twice a tick.
  first.members.Add(member);
  TickMembers(first.GetMemberList(), 600);
  EXPECT_EQ(member->lastTickTime, 500);
  first.members.Remove(member);

  // -1 is the default id of an entity never given one, and the search treats it like any other
  // value.
  EXPECT_EQ(FindEntityInListById(&second.members, -1), member);
  EXPECT_EQ(FindEntityInListById(&second.members, 5), nullptr);
  member->SetAlias("M");
  EXPECT_EQ(FindAliasIndex(&second.members, "M"), 0);
  // This search compares the text exactly, so callers must pass the upper-case form in which
  // aliases are stored.
  EXPECT_EQ(FindAliasIndex(&second.members, "m"), -1);

  RemoveEntityMember(member, &second);
  EXPECT_EQ(member->memberOwner, nullptr);
  EXPECT_EQ(second.members.GetCount(), 0);
  EXPECT_EQ(second.memberChanges, 1);
}

TEST_F(EntityTest, AnOwnerThatGoesLetsGoOfItsMembers) {
  TKZEntityManager manager;
  ASSERT_EQ(manager.Open(nullptr), 0);
  TERef memberRef;
  TestEntity* member = AddNew(manager, memberRef);
  // This links the member to the scheduler, which would otherwise have nothing to tick once the
  // owner is gone.
  member->ScheduleNow();
  {
    // Freed while it holds the member, without leaving the world first.
    TERef ownerRef = Make<TestEntity>();
    Get<TestEntity>(ownerRef)->hasMembers = true;
    AddEntityMember(Get<TestEntity>(ownerRef)->GetMemberList(), member);
    ASSERT_EQ(member->memberOwner, Get<TKZEntity>(ownerRef));
  }
  // The owner's destructor has to reset this field. The member outlives it, and a pointer left
  // behind would name a freed entity and keep the scheduler from ticking the member.
  EXPECT_EQ(member->memberOwner, nullptr);
  // The scheduler ticks it again, and it can join another owner.
  manager.TickManager(1000);
  EXPECT_EQ(member->updates, 1);
  TestEntity other;
  other.hasMembers = true;
  AddEntityMember(other.GetMemberList(), member);
  EXPECT_EQ(member->memberOwner, &other);
  manager.GetRoot().RemoveEntity(member);
}

TEST_F(EntityTest, MembershipsThatCloseACycleAreRefused) {
  DebugCapture capture;
  TestEntity a, b, c;
  for (TestEntity* e : {&a, &b, &c}) {
    e->hasMembers = true;
    e->AddRef();  // stack objects: the member lists' references must never free them
  }
  // Two ids are set so that the message below can be told apart: it names entity 1 and entity 3.
  a.id = 1;
  c.id = 3;
  // Together with the next line this builds a chain in which a owns b and b owns c.
  AddEntityMember(a.GetMemberList(), &b);
  AddEntityMember(b.GetMemberList(), &c);
  // Itself, its owner, its owner's owner: each would own itself.
  AddEntityMember(a.GetMemberList(), &a);
  AddEntityMember(b.GetMemberList(), &a);
  AddEntityMember(c.GetMemberList(), &a);
  AddEntityMember(c.GetMemberList(), &b);
  EXPECT_EQ(a.members.GetCount(), 1);
  EXPECT_EQ(b.members.GetCount(), 1);
  EXPECT_EQ(c.members.GetCount(), 0);
  EXPECT_EQ(a.memberOwner, nullptr);
  // The owner in question is indirect: a owns c only through b. The check therefore follows the
  // whole line of owners upwards from the new owner, not just one step.
  EXPECT_TRUE(capture.Contains(1, "Entity #1 cannot become a member of entity #3, which it owns."));
  // Ticking the owner reaches every member once and ends.
  a.Tick(10);
  EXPECT_EQ(c.lastTickTime, 10);
  // A member moving down its own former owner's line is no cycle.
  AddEntityMember(a.GetMemberList(), &c);
  // c leaves b's list as it joins a's. The check asks whether the new member owns its new owner,
  // and c does not own a.
  EXPECT_EQ(c.memberOwner, &a);
  EXPECT_EQ(b.members.GetCount(), 0);
  // Locals are destroyed in reverse order, c and b before a, so the list is emptied while its
  // members still exist.
  ClearEntityMembers(a.GetMemberList());
}

TEST_F(EntityTest, DeactivationClearsTheMemberList) {
  TestEntity owner;
  owner.hasMembers = true;
  TERef memberRef = Make<TestEntity>();
  AddEntityMember(owner.GetMemberList(), Get<TestEntity>(memberRef));
  owner.Activate(nullptr);
  // Deactivating is enough to release the members; the owner need not be destroyed or belong to a
  // manager.
  owner.Deactivate();
  EXPECT_FALSE(owner.IsActive());
  EXPECT_EQ(owner.members.GetCount(), 0);
  EXPECT_EQ(Get<TestEntity>(memberRef)->memberOwner, nullptr);
}

TEST_F(EntityTest, RecordMasksLoseTheDescriptorsBits) {
  TKZEntity entity;
  const uint32_t descriptor[2] = {0x0F, 0xF0};
  // The descriptor's first word is cleared from maskA and its second from maskB: 0xFF without 0x0F
  // leaves 0xF0, and 0xFF without 0xF0 leaves 0x0F.
  TKZEntityMaskRecord record{descriptor, 0, 0xFF, 0xFF};
  entity.ClearRecordMasks(nullptr, &record);
  EXPECT_EQ(record.maskA, 0xF0u);
  EXPECT_EQ(record.maskB, 0x0Fu);
}

TEST(ThreadedEntityThreadCheck, OnlyTheClaimingThreadCountsAsTheSimulationThread) {
  EXPECT_TRUE(IsOnSimulationThread()) << "unclaimed: any thread";
  ClaimSimulationThread();
  EXPECT_TRUE(IsOnSimulationThread());
  // The variable starts with the opposite of the expected answer, so a thread that never wrote it
  // could not pass. Joining before the read makes the thread's write visible here.
  bool other = true;
  std::thread([&] { other = IsOnSimulationThread(); }).join();
  EXPECT_FALSE(other);
  // The claim is shared by the whole process. Releasing it returns to the state in which any
  // thread counts, which later tests may need.
  ReleaseSimulationThread();
  std::thread([&] { other = IsOnSimulationThread(); }).join();
  EXPECT_TRUE(other);
}

}  // namespace
