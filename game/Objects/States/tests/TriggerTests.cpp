/*
 * Checks when a trigger object runs its scripts, whom it passes to them, what it answers to
 * interaction queries and how it is stored. The fixture gives one resource a global script and
 * links the object's trigger to map script 5, then records each script name as it runs. Tests fire
 * the object through OnUsed, ActivateBy, RaiseEvent or a message and compare the recorded names. A
 * per-test hook can act from inside a running script, which is how firing within firing is
 * reached. The archive test works without the world.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Object/EList.h"
#include "base/Resource/EResourceManager.h"
#include "game/Objects/Objects.h"
#include "game/Objects/States/Trigger.h"
#include "game/Objects/tests/ObjectWorldFixture.h"
#include "kz/Network/KZNetworkThread.h"
#include "kz/Script/KZScript.h"
#include "render/Models/REModelResource.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/DebugCapture.h"
#include "testsupport/MakeObject.h"

namespace triggertestcomponents {

// An asking entity of lock-out group 3.
class SidedAsker : public TLocalEntity {
 public:
  // Answering true makes the group count: the lock-out compares this 3 with the resource's
  // lockoutGroup.
  bool GetLockoutSideGroup(int32_t* out) override {
    *out = 3;
    return true;
  }
};

// A component whose interaction answer is fixed.
class TriggerAnsweringComponent : public TLocalEntityComponentE {
 public:
  explicit TriggerAnsweringComponent(int32_t a) : answer(a) {}
  // Leaves the match untouched, so a record found there after a query cannot have come from this
  // component.
  int32_t QueryComponentInteraction(const TInteractionQuery*, InteractionMatch*) override { return answer; }
  int32_t answer;
};

}  // namespace triggertestcomponents

namespace {

using testsupport::ArchiveChunk;
using testsupport::ByteFixture;

// A trigger resource with a global script ("global") and a trigger whose
// "OnTriggered" links map script 5 ("linked").
class TriggerWorld : public objecttest::ObjectWorldFixture {
 protected:
  void SetUp() override {
    ObjectWorldFixture::SetUp();
    RegisterObjectClasses();
    model = testsupport::Make<TREModelResource>();
    ASSERT_EQ(resources.RegisterResource(model.As<TEResource>(), "LEVER", 1), S_OK);
    held.Adopt(new TTriggerOR);
    trigger = held.As<TTriggerOR>();
    trigger->modelLink.SetTargetByName("LEVER");
    Script(trigger->globalScript, "global");
    ASSERT_EQ(resources.RegisterResource(trigger, "LEVER-TRIGGER", 2), S_OK);
    ASSERT_GE(trigger->ResolveLinks(), 0);
    TERef script;
    TECreateObject<TKZScript>(script);
    // The same id that AddLinkedTrigger puts in its link; the two must stay equal for "linked" to
    // run.
    script.As<TKZScript>()->id = 5;
    Script(script.As<TKZScript>()->data, "linked");
    map.GetScripts().Add(script.Get());
    world.Scripts()->onRun = [this](const std::string& name) {
      runs.push_back(name);
      others.push_back(world.Scripts()->GetEvent());
      // The hook runs last, after the name is stored, so scripts started from inside it are listed
      // after the one that started them. The test for an empty function is needed because calling
      // one throws.
      if (onRun) onRun(name);
    };
  }
  void TearDown() override {
    // The callback captures this fixture and must not outlive it.
    world.Scripts()->onRun = nullptr;
    ObjectWorldFixture::TearDown();
    trigger->ReleaseLinks();
  }
  // Returns void because ASSERT_TRUE needs that. A failure leaves this helper only, and the caller
  // carries on.
  static void Script(TKZScriptData& script, const char* name) {
    script.name = name;
    // 11 is the length of the text without its terminating zero.
    ASSERT_TRUE(script.SetChunk("return true", 11));
  }
  // The object is kept alive by fresh and the returned pointer is borrowed. There is one such
  // slot, so a test works with one linked trigger at a time.
  TTriggerOE* AddLinkedTrigger() {
    TERef link;
    TECreateObject<TKZScriptTriggerLink>(link);
    link.As<TKZScriptTriggerLink>()->scriptId = 5;
    fresh.Adopt(new TTriggerOE);
    auto* object = fresh.As<TTriggerOE>();
    object->triggerControl.onTriggered.links.Add(link.Get());
    EXPECT_EQ(object->BindResource(trigger), 0);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(object), 0);
    return object;
  }
  void RemoveTrigger(TTriggerOE* object) {
    // Lets a test take the object out of the world itself and still call this for the unbinding.
    if (object->IsActive()) world.GetEntityManager().GetRoot().RemoveEntity(object);
    object->UnbindResource();
  }

  TEResourceManager resources;
  TERef model, held, fresh;
  TTriggerOR* trigger = nullptr;
  std::vector<std::string> runs;
  std::vector<int32_t> others;
  // Set by a test that needs to act while a script is running; empty otherwise.
  std::function<void(const std::string&)> onRun;
};

// Records the other entity of every run.
class OtherRecorder : public TKZWorldScriptManager {
 public:
  int32_t ExecuteScript(TKZEntity* entity, TKZScriptData* script, uint8_t* result, TKZEntity* other,
                        const TKZScriptOrigin* origin) override {
    // The base class really runs the script, so a run nested inside it would be recorded before
    // the outer one.
    const int32_t run = TKZWorldScriptManager::ExecuteScript(entity, script, result, other, origin);
    seen.push_back(other);
    return run;
  }
  std::vector<TKZEntity*> seen;
};

TEST_F(TriggerWorld, FiringRunsTheGlobalScriptThenTheLinkedScriptsAndAnswers0) {
  TTriggerOE* object = AddLinkedTrigger();
  EXPECT_EQ(object->OnUsed(nullptr), 0);
  EXPECT_EQ(runs, (std::vector<std::string>{"global", "linked"}));
  runs.clear();
  // The trigger event fires it too.
  EXPECT_EQ(object->RaiseEvent(nullptr), 0);
  EXPECT_EQ(runs, (std::vector<std::string>{"global", "linked"}));
  RemoveTrigger(object);
}

TEST_F(TriggerWorld, TheTriggerEventPassesNoActorEvenWithACharacterAsSender) {
  TTriggerOE* object = AddLinkedTrigger();
  OtherRecorder recorder;
  // The recorder needs the map's scripts to find the linked id 5.
  recorder.SetScriptTable(&map.GetScripts());
  recorder.Open();
  // From here both the global and the linked script run through the recorder, where the other
  // entity can be seen.
  TKZScriptControl::Attach(&recorder, &object->triggerControl, nullptr);
  TLocalEntity actor;
  TENotifyMessage event;
  // The sender is set on purpose: both runs must still get null, so the sender is not taken as the
  // actor.
  event.sender = &actor;
  event.code = TKZEntity::kRaiseEventCode;
  object->Notify(&event);
  EXPECT_EQ(recorder.seen, (std::vector<TKZEntity*>{nullptr, nullptr}));
  // A character's trigger action passes the character.
  recorder.seen.clear();
  // Here the character does arrive, but at the linked script alone; the global script gets null on
  // either path.
  EXPECT_EQ(object->ActivateBy(&actor), 0);
  EXPECT_EQ(recorder.seen, (std::vector<TKZEntity*>{nullptr, &actor})) << "the global script has no other entity";
  // The recorder is a local of this test, so the control has to let go of it before the test ends.
  object->triggerControl.Detach();
  RemoveTrigger(object);
}

TEST_F(TriggerWorld, AScriptFiringItsOwnTriggerIsRefusedOnce) {
  TTriggerOE* object = AddLinkedTrigger();
  int32_t inner = 0;
  onRun = [&](const std::string& name) {
    // Fires again while the outer RaiseEvent is still in progress. Limiting it to "linked" gives a
    // single inner attempt.
    if (name == "linked") inner = object->RaiseEvent(nullptr);
  };
  testsupport::DebugCapture log;
  EXPECT_EQ(object->RaiseEvent(nullptr), 0);
  // Just the inner call is refused; the outer one still finishes with 0.
  EXPECT_EQ(inner, -1);
  int32_t refusals = 0;
  for (const std::string& message : log.Messages())
    refusals += message.find("Recursive trigger event detected and aborted!") != std::string::npos;
  EXPECT_EQ(refusals, 1);
  // A refused call runs neither script, so the list is no longer than for a plain firing.
  EXPECT_EQ(runs, (std::vector<std::string>{"global", "linked"}));
  RemoveTrigger(object);
}

TEST_F(TriggerWorld, BeforeActivationAndAfterDeactivationFiringRunsNothing) {
  // Bound to its resource but never added to the world. Firing it still answers 0, so the result
  // does not tell whether scripts ran.
  TTriggerOE loose;
  ASSERT_EQ(loose.BindResource(trigger), 0);
  EXPECT_EQ(loose.OnUsed(nullptr), 0);
  EXPECT_TRUE(runs.empty());
  loose.UnbindResource();
  TTriggerOE* object = AddLinkedTrigger();
  // Taken out by hand, so RemoveTrigger at the end finds it inactive and just unbinds it.
  world.GetEntityManager().GetRoot().RemoveEntity(object);
  EXPECT_EQ(object->OnUsed(nullptr), 0);
  EXPECT_TRUE(runs.empty());
  RemoveTrigger(object);
}

// In a multiplayer game an asker of another lock-out group gets nothing,
// not even a component's interaction.
TEST_F(TriggerWorld, TheLockOutRefusesTheInteractionQueryBeforeTheComponents) {
  TTriggerOE* object = AddLinkedTrigger();
  // The component always answers 0, so a -1 below has to come from the trigger, before the
  // component is asked.
  TERef component = Adopted(new triggertestcomponents::TriggerAnsweringComponent(0));
  object->AddComponent(component.As<TKZEComponentE>());
  triggertestcomponents::SidedAsker asker;
  TInteractionQuery query;
  query.asking = &asker;
  InteractionMatch match;
  EXPECT_EQ(object->QueryComponentInteraction(&query, &match), 0) << "single player: no lock-out";
  trigger->global.multiplayer.lockoutGroup = 2;
  // Turns the multiplayer rule on. The asker's group 3 against the trigger's 2 is refused; with
  // the trigger at 3 the component's 0 comes through.
  SetNetworkGameFlags(false, true);
  EXPECT_EQ(object->QueryComponentInteraction(&query, &match), -1);
  trigger->global.multiplayer.lockoutGroup = 3;
  EXPECT_EQ(object->QueryComponentInteraction(&query, &match), 0) << "its own group";
  // The flags are not part of the fixture, so they are reset here for the tests that follow.
  SetNetworkGameFlags(false, false);
  trigger->global.multiplayer.lockoutGroup = 0;
  object->RemoveComponent(component.As<TKZEComponentE>());
  RemoveTrigger(object);
}

TEST_F(TriggerWorld, ADisabledTriggerOffersNoTaskButStillFires) {
  TTriggerOE* object = AddLinkedTrigger();
  TEIntList kinds;
  EXPECT_EQ(object->ListInteractionTypes(nullptr, &kinds), 0);
  ASSERT_EQ(kinds.GetCount(), 1);
  EXPECT_EQ(kinds.GetAt(0), 3);
  TTriggerTaskOffer offer;
  // No priority set resolved: refused, the record filled all the same.
  EXPECT_EQ(object->QueryTriggerTask(nullptr, &offer), -1);
  // The record is filled in spite of the -1, so a caller must go by the result and not by the
  // contents.
  EXPECT_EQ(offer.kind, 3);
  EXPECT_EQ(offer.radius, 2.0f);
  EXPECT_EQ(object->QueryTriggerTask(nullptr, nullptr), -1) << "no record to fill";
  // The entity's interaction query answers the same offer as its record.
  TInteractionQuery query;
  InteractionMatch match;
  EXPECT_EQ(object->QueryComponentInteraction(&query, &match), -1);
  // The match points at the object's own taskOffer and not at a copy, so the record is no longer
  // valid than the object.
  ASSERT_EQ(match.record, &object->taskOffer);
  EXPECT_EQ(object->taskOffer.kind, 3);
  // The match is used again below, where its record has to be null.
  match.Release();
  // A component's interaction comes first and answers 0, whatever it gave.
  TERef component = Adopted(new triggertestcomponents::TriggerAnsweringComponent(0));
  object->AddComponent(component.As<TKZEComponentE>());
  EXPECT_EQ(object->QueryComponentInteraction(&query, &match), 0);
  EXPECT_EQ(match.record, nullptr);
  // Without this the component would go on answering 0 and hide the trigger's own answer when it
  // is disabled.
  object->RemoveComponent(component.As<TKZEComponentE>());
  // Starts at 9 so that the 0 written by the call can be told from an untouched variable.
  int32_t value = 9;
  EXPECT_EQ(object->QueryTaskValue(nullptr, &value), 0);
  EXPECT_EQ(value, 0);
  object->SetEnabled(false);
  // Empties the list of the kind found earlier, so a count of 0 afterwards shows that the disabled
  // trigger added nothing.
  kinds.SetCount(0);
  EXPECT_EQ(object->ListInteractionTypes(nullptr, &kinds), -1);
  EXPECT_EQ(kinds.GetCount(), 0);
  TTriggerTaskOffer none;
  EXPECT_EQ(object->QueryTriggerTask(nullptr, &none), -1);
  // Unlike the refusal above, which filled in kind 3, a disabled trigger leaves the kind at 0.
  EXPECT_EQ(none.kind, 0);
  EXPECT_EQ(object->QueryComponentInteraction(&query, &match), -1) << "disabled";
  EXPECT_EQ(match.record, nullptr);
  // Disabling affects what is offered to askers; a direct event still runs both scripts.
  EXPECT_EQ(object->RaiseEvent(nullptr), 0);
  EXPECT_EQ(runs, (std::vector<std::string>{"global", "linked"}));
  RemoveTrigger(object);
}

TEST_F(TriggerWorld, StatesAndTheCentreAreTheStateObjects) {
  TTriggerOE* object = AddLinkedTrigger();
  TENotifyMessage set;
  set.code = TStateOE::kMessageSetState;
  // words[2] carries the state in both directions: the set message brings 1 in it, and the get
  // message finds the answer in its own words[2].
  set.words[2] = 1;
  object->Notify(&set);
  TENotifyMessage ask;
  ask.code = TStateOE::kMessageGetState;
  object->Notify(&ask);
  EXPECT_EQ(ask.words[2], 1);
  EXPECT_TRUE(runs.empty()) << "state messages do not fire it; its states have no scripts to run";
  LocationRecord where;
  EXPECT_EQ(object->GetCenterLocation(&where), 0);
  EXPECT_EQ(where.entity, object);
  // The three node fields stay at -1, so the place has to be read from worldPosition.
  EXPECT_EQ(where.nodeX, -1);
  EXPECT_EQ(where.nodeZ, -1);
  EXPECT_EQ(where.nodeLayer, -1);
  EXPECT_EQ(where.worldPosition.x, object->GetWorldTransform().position.x);
  EXPECT_EQ(object->GetScriptControl(), &object->triggerControl);
  RemoveTrigger(object);
}

TEST(TriggerForms, TheResourceAndObjectAddTheirMembersAfterTheStateObjects) {
  RegisterObjectClasses();
  RegisterScriptControlClasses();
  TTriggerOR resource;
  const auto written = testsupport::WriteArchive(resource);
  // 201 lies within the range but is not written, which is why two entries are expected.
  const auto own = testsupport::ArchiveEntriesBetween(written, 200, 202);
  ASSERT_EQ(own.size(), 2u);
  EXPECT_EQ(own[0].first, 200);
  EXPECT_EQ(own[0].second, testsupport::WriteArchive(resource.globalScript));
  EXPECT_EQ(own[1].first, 202);
  EXPECT_EQ(own[1].second, testsupport::WriteArchive(resource.task));
  EXPECT_STREQ(resource.GetTypeTag(), "Trigger");

  TKZScriptTrigger empty;
  const auto triggerBytes = testsupport::WriteArchive(empty);
  // The expected bytes are built by hand, level by level: an empty trigger's archive goes under id
  // 40, and that chunk is the content of the object's entry 60.
  const ArchiveChunk control = ArchiveChunk().Raw(40, ByteFixture().Bytes(triggerBytes.data(), triggerBytes.size()));
  TTriggerOE object;
  const auto entries = testsupport::ArchiveEntriesBetween(testsupport::WriteArchive(object), 58, 60);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].first, 60);
  EXPECT_EQ(entries[0].second, control.Bytes());
  // A stored link comes back.
  TERef link;
  TECreateObject<TKZScriptTriggerLink>(link);
  link.As<TKZScriptTriggerLink>()->scriptId = 12;
  // Added only now, since the comparison above needs the same object with an empty trigger.
  object.triggerControl.onTriggered.links.Add(link.Get());
  TTriggerOE read;
  ASSERT_TRUE(testsupport::ReadArchive(read, testsupport::WriteArchive(object)));
  ASSERT_EQ(read.triggerControl.onTriggered.links.GetCount(), 1);
  // The lookup by name must return the read object's own member, so addresses are compared.
  EXPECT_EQ(read.triggerControl.FindTrigger("OnTriggered"), &read.triggerControl.onTriggered);
}

}  // namespace
