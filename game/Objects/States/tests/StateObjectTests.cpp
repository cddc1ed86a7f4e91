/*
 * Checks state objects from three sides: how a live object moves between its states, what its view
 * and image then draw, and how states are stored and listed for the editor. The behaviour tests
 * share a fixture that builds one resource with eight states and records the name of each script
 * the world runs, so an expected sequence of names shows both which scripts ran and in what order.
 * Time moves only through simulated ticks, which makes the end of an activation exact to the
 * microsecond. The storage tests need no world: they write objects to archive bytes, compare
 * entries by id, and read the bytes back into new objects.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "game/Objects/Objects.h"
#include "game/Objects/States/StateObject.h"
#include "game/Objects/tests/ObjectWorldFixture.h"
#include "kz/Script/KZScript.h"
#include "render/Models/REAnimation.h"
#include "render/Models/REModelResource.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/ArchiveIO.h"
#include "testsupport/DebugCapture.h"
#include "testsupport/MakeObject.h"

namespace {

using testsupport::ArchiveChunk;
using testsupport::ByteFixture;
using Bytes = std::vector<uint8_t>;

// Nested objects are written by their own writer and wrapped as raw bytes. An expected archive
// built from this checks the ids and nesting around an object, not the layout inside it.
ByteFixture Form(TEObject& object) {
  const Bytes bytes = testsupport::WriteArchive(object);
  return ByteFixture().Bytes(bytes.data(), bytes.size());
}

// A state object resource whose states the test fills: a model for the
// object, an own model for state 1 and a 2 s activation animation in state 3,
// every state with three named resource scripts ("start-N", "stop-N",
// "done-N").
class StateWorld : public objecttest::ObjectWorldFixture {
 protected:
  // Order matters here: the three linked resources are registered under their names before the
  // resource that refers to them resolves its links. A name without a registered resource behind
  // it would leave a state without its model or animation.
  void SetUp() override {
    ObjectWorldFixture::SetUp();
    RegisterObjectClasses();
    boxModel = testsupport::Make<TREModelResource>();
    wreckModel = testsupport::Make<TREModelResource>();
    twoSeconds = testsupport::Make<TREAnimationResource>();
    // The duration counts microseconds, the unit of the simulated ticks, so 2000000 is two
    // seconds.
    twoSeconds.As<TREAnimationResource>()->duration = 2000000;
    ASSERT_EQ(resources.RegisterResource(boxModel.As<TEResource>(), "BOX", 1), S_OK);
    ASSERT_EQ(resources.RegisterResource(wreckModel.As<TEResource>(), "WRECK", 2), S_OK);
    ASSERT_EQ(resources.RegisterResource(twoSeconds.As<TEResource>(), "OPEN", 3), S_OK);
    // The reference takes over the new resource, and the raw state pointer is only a shortcut to
    // it, valid as long as held keeps the object.
    held.Adopt(new TStateOR);
    state = held.As<TStateOR>();
    state->modelLink.SetTargetByName("BOX");
    state->stateAnimations.states[1].modelOverride.SetTargetByName("WRECK");
    state->stateAnimations.states[3].activateAnimation.SetTargetByName("OPEN");
    // The state number is part of each script name, so an entry such as "stop-2" identifies both
    // the event and the state it belongs to.
    for (int32_t i = 0; i < TStateOR::kStateCount; ++i) {
      TSOAttributesR* scripts = state->GetStateRecord(i);
      Script(scripts->onStartState, "start-" + std::to_string(i));
      Script(scripts->onStopState, "stop-" + std::to_string(i));
      Script(scripts->onAniActivated, "done-" + std::to_string(i));
    }
    ASSERT_EQ(resources.RegisterResource(state, "GATE", 4), S_OK);
    ASSERT_GE(state->ResolveLinks(), 0);
    // The recorder captures the fixture itself, so it must be taken off the world again in
    // TearDown. The name is stored before the optional hook runs, and the hook is tested first
    // because calling an empty std::function throws.
    world.Scripts()->onRun = [this](const std::string& name) {
      runs.push_back(name);
      if (onRun) onRun(name);
    };
  }
  void TearDown() override {
    // Taken off first, so that scripts run while the world is torn down no longer reach the
    // recorder.
    world.Scripts()->onRun = nullptr;
    ObjectWorldFixture::TearDown();
    // Links are released only after the base fixture has finished with the world and its objects.
    // The resource is still alive here because held is destroyed with the fixture, after TearDown.
    state->ReleaseLinks();
  }
  // A failed ASSERT leaves only this helper, not the calling test, and the macro requires a
  // function returning void. The 11 is the length of "return true" without its terminating zero.
  static void Script(TKZScriptData& script, const std::string& name) {
    script.name = name.c_str();
    ASSERT_TRUE(script.SetChunk("return true", 11));
  }
  // The object comes back active but in no state: its index stays -1 until a test calls SetState
  // or MarkInitialised. Tests that change the resource's default state do so before calling this.
  TStateOE* AddObject() { return AddBound<TStateOE>(objectRef, state, 4.0f, 4.0f); }
  // Counts the state-change notices the object's components would see.
  static int32_t StateNotices(const std::vector<int32_t>& codes) {
    int32_t count = 0;
    for (int32_t code : codes) count += code == TStateOE::kMessageStateChanged;
    return count;
  }

  TEResourceManager resources;
  TERef boxModel, wreckModel, twoSeconds, held, objectRef;
  // Not an owner; held keeps the resource alive.
  TStateOR* state = nullptr;
  std::vector<std::string> runs;
  std::function<void(const std::string&)> onRun;
};

// Records the messages the object handles.
class NoticedStateOE : public TStateOE {
 public:
  // The code is noted before the base class acts on the message, so codes keeps the order of
  // arrival even if handling one message sends another. A null message is not recorded but is
  // still passed on.
  void Notify(TENotifyMessage* message) override {
    if (message) codes.push_back(message->code);
    TStateOE::Notify(message);
  }
  std::vector<int32_t> codes;
};

// Covers the whole life of a state change: entering from no state, repeating the state, switching,
// refusing a bad index and leaving for no state. Entering state 2 from -1 runs no stop script, as
// there is no old state to stop.
TEST_F(StateWorld, StateChangesRunTheStopStartAndActivatedScriptsInOrder) {
  auto* object = AddBound<NoticedStateOE>(objectRef, state, 4.0f, 4.0f);
  ASSERT_TRUE(object->IsActive());
  object->SetState(2, false);
  EXPECT_EQ(runs, (std::vector<std::string>{"start-2", "done-2"}));
  runs.clear();
  // Both records are emptied so that the counts below cover only the calls that follow. The
  // repeated state must add nothing, which leaves the two notices further down to the change from
  // 2 to 5 alone.
  object->codes.clear();
  // The current state again: nothing at all.
  object->SetState(2, true);
  EXPECT_TRUE(runs.empty());
  EXPECT_EQ(StateNotices(object->codes), 0);
  // 2 -> 5 without activation: all three in the one call, the components
  // told twice (start and change), and no activation pending.
  object->SetState(5, false);
  EXPECT_EQ(runs, (std::vector<std::string>{"stop-2", "start-5", "done-5"}));
  EXPECT_EQ(StateNotices(object->codes), 2);
  EXPECT_EQ(object->pendingActivationEnd, TStateOE::kNoActivationEnd);
  // Out of range: refused and logged, nothing runs.
  runs.clear();
  testsupport::DebugCapture log;
  // These are the nearest values outside the accepted range of -1 to 7. The object stays in state
  // 5, which the "stop-5" below confirms.
  for (int32_t bad : {8, -2}) object->SetState(bad, true);
  EXPECT_TRUE(log.Contains(4, "TAnimationStateE::SetAniState(): invalid state index: 8"));
  EXPECT_TRUE(runs.empty());
  // -1: only the old state's stop.
  object->SetState(-1, false);
  EXPECT_EQ(runs, (std::vector<std::string>{"stop-5"}));
  EXPECT_EQ(object->GetStateIndex(), -1);
}

TEST_F(StateWorld, MessagesSetAndAnswerTheState) {
  TStateOE* object = AddObject();
  TENotifyMessage ask;
  ask.code = TStateOE::kMessageGetState;
  // A value that is no valid answer, so the -1 checked below must have been written by the
  // handler.
  ask.words[2] = 99;
  object->Notify(&ask);
  EXPECT_EQ(ask.words[2], -1) << "no state yet";
  TENotifyMessage set;
  set.code = TStateOE::kMessageSetState;
  // Word 2 carries the state index in both messages, as input when setting and as the answer when
  // asking. Word 3 of the set message asks for the activation to be played.
  set.words[2] = 4;
  set.words[3] = 1;  // played, but state 4 has no activation animation: done at once
  object->Notify(&set);
  object->Notify(&ask);
  EXPECT_EQ(ask.words[2], 4);
  EXPECT_EQ(runs, (std::vector<std::string>{"start-4", "done-4"}));
  EXPECT_EQ(object->pendingActivationEnd, TStateOE::kNoActivationEnd);
}

// The end is an absolute time fixed on entry: state 3 entered at 1000000 with a length of 2000000
// ends at 3000000. The tick at 2999999 is one microsecond short and must run nothing, while the
// tick at exactly 3000000 must run "done-3".
TEST_F(StateWorld, AnActivationEndsAtTheFirstUpdateAtOrAfterItsLength) {
  TStateOE* object = AddObject();
  world.SimulateTick(1000000);
  object->SetState(3, true);
  EXPECT_EQ(runs, (std::vector<std::string>{"start-3"}));
  EXPECT_EQ(object->pendingActivationEnd, 3000000);
  // The object has to stay scheduled while an activation is pending, because the end is noticed
  // only in an update.
  EXPECT_TRUE(object->IsScheduled());
  runs.clear();
  world.SimulateTick(2999999);
  EXPECT_TRUE(runs.empty());
  world.SimulateTick(3000000);
  EXPECT_EQ(runs, (std::vector<std::string>{"done-3"}));
  EXPECT_EQ(object->pendingActivationEnd, TStateOE::kNoActivationEnd);
  // The same state entered without the activation flag ends at once.
  object->SetState(0, false);
  runs.clear();
  object->SetState(3, false);
  EXPECT_EQ(runs, (std::vector<std::string>{"stop-0", "start-3", "done-3"}));
}

// Going to -1 and going to another state treat a pending end differently. The first keeps the
// stored time but does not act on it; the second discards it.
TEST_F(StateWorld, LeavingForNoStateKeepsAPendingEndUnfiredAndAnotherStateReplacesIt) {
  TStateOE* object = AddObject();
  object->SetState(3, true);
  object->SetState(-1, false);
  // The world has not ticked yet, so the end is 0 + 2000000. The tick at 2500000 below is past it,
  // and "done-3" still must not run.
  EXPECT_EQ(object->pendingActivationEnd, 2000000) << "kept";
  runs.clear();
  world.SimulateTick(2500000);
  EXPECT_TRUE(runs.empty()) << "no state: the end stays pending";
  EXPECT_FALSE(object->CheckActivationDone());
  object->SetState(3, true);
  // State 3 was entered again at 2500000, so its activation would end at 4500000. State 4 takes
  // over before that, and the tick at 5000000 shows that no "done-3" arrives late.
  object->SetState(4, false);
  runs.clear();
  world.SimulateTick(5000000);
  EXPECT_TRUE(runs.empty()) << "state 3's activation never ends once left";
}

TEST_F(StateWorld, AnInactiveOrLeavingObjectIgnoresChanges) {
  // Bound to the resource but never added to the world, so it isn't active and SetState must leave
  // it at -1.
  TStateOE loose;
  ASSERT_EQ(loose.BindResource(state), 0);
  loose.SetState(2, false);
  EXPECT_EQ(loose.GetStateIndex(), -1);
  TStateOE* object = AddObject();
  // This object is active, so only the flag can be what blocks the change. It is cleared again
  // before the checks, once the call has been made.
  object->flags |= TKZEntity::kFlagLeaving;
  object->SetState(2, false);
  object->flags &= ~TKZEntity::kFlagLeaving;
  EXPECT_EQ(object->GetStateIndex(), -1);
  EXPECT_TRUE(runs.empty());
  // This object was bound by hand rather than through AddBound, so the test also has to undo the
  // binding.
  loose.UnbindResource();
}

// MarkInitialised is what enters the default state. It changes the index and the applied model as
// SetState would, but runs neither the start nor the done script.
TEST_F(StateWorld, TheFirstStartEntersTheDefaultStateWithoutScripts) {
  state->stateAnimations.defaultStateIndex = 1;
  TStateOE* object = AddObject();
  object->MarkInitialised();
  EXPECT_EQ(object->GetStateIndex(), 1);
  EXPECT_TRUE(runs.empty());
  // State 1 shows its own model; the footprint follows it.
  EXPECT_EQ(object->GetStateModel(), wreckModel.Get());
  EXPECT_EQ(object->appliedModel, wreckModel.Get());
  // State 2 has no model of its own, so leaving state 1 must bring back the resource's model in
  // both the getter and the applied footprint.
  object->SetState(2, false);
  EXPECT_EQ(object->GetStateModel(), boxModel.Get()) << "no override: the resource's model";
  EXPECT_EQ(object->appliedModel, boxModel.Get());
}

// Here the first start happens before the object is in the world. The state is set at once, but
// the activation starts playing on entry, so the animation phase is checked only after AddEntity.
TEST_F(StateWorld, AFirstStartBeforeEnteringTheWorldPlaysTheDefaultStatesActivationOnEntry) {
  state->stateAnimations.defaultStateIndex = 3;
  TERef fresh;
  fresh.Adopt(new TStateOE);
  auto* object = fresh.As<TStateOE>();
  ASSERT_EQ(object->BindResource(state), 0);
  object->MarkInitialised();
  EXPECT_EQ(object->GetStateIndex(), 3);
  ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(object), 0);
  EXPECT_EQ(object->animationState.phase, TAnimationStateE::kPhaseActivation);
  EXPECT_EQ(object->animationState.activationLength, 2000000);
  EXPECT_TRUE(object->IsScheduled());
  // Entered at time 0 with a length of 2000000, the activation is over at exactly this tick and
  // the phase falls back to idle.
  world.SimulateTick(2000000);
  EXPECT_EQ(object->animationState.phase, TAnimationStateE::kPhaseIdle);
  EXPECT_TRUE(runs.empty()) << "no state scripts for the first state";
  // Objects added by hand are taken out of the world first and unbound from the resource
  // afterwards.
  world.GetEntityManager().GetRoot().RemoveEntity(object);
  object->UnbindResource();
}

// Follows a state from the object to the screen side: the view copies it from the entity, then
// applies it to the image. The image changes only through these two steps, so both are repeated
// after the second SetState.
TEST_F(StateWorld, TheViewAndImageDrawTheStatesModel) {
  TStateOE* object = AddObject();
  object->SetState(1, false);
  TERef view;
  object->CreateView(view);
  TERef image;
  view.As<TKZView>()->CreateImage(image);
  auto* stateImage = image.As<TStateOI>();
  ASSERT_NE(stateImage, nullptr);
  view.As<TStateOV>()->CopyFromEntity(0, object);
  view.As<TStateOV>()->ApplyToImage(1, stateImage);
  EXPECT_EQ(stateImage->GetDrawnModel(state), wreckModel.Get());
  // The state's model is what picks and sphere queries test, level 0 only.
  EXPECT_EQ(stateImage->GetCollisionMeshCount(), 1);
  EXPECT_EQ(stateImage->GetCollisionMesh(0), wreckModel.Get());
  EXPECT_EQ(stateImage->GetPickMesh(0), wreckModel.Get());
  EXPECT_EQ(stateImage->GetCollisionMesh(1), nullptr);
  EXPECT_EQ(stateImage->GetPickMesh(1), nullptr);
  object->SetState(0, false);
  view.As<TStateOV>()->CopyFromEntity(0, object);
  view.As<TStateOV>()->ApplyToImage(1, stateImage);
  EXPECT_EQ(stateImage->GetDrawnModel(state), boxModel.Get());
  EXPECT_EQ(stateImage->GetCollisionMesh(0), boxModel.Get());
  TStateOI bare;
  EXPECT_EQ(bare.GetCollisionMeshCount(), 0) << "no state model: nothing to hit";
  EXPECT_EQ(bare.GetPickMesh(0), nullptr);
}

// Three sources can supply the significance, and each gets a different number so the answer shows
// which one won: 1 from the resource, 2 from the object, 3 from state 2. The state's value is set
// from the start but counts only once state 2 is entered.
TEST_F(StateWorld, SignificanceComesFromTheStateThenTheObjectThenTheResource) {
  state->stateAnimations.states[2].significanceOverride = 3;
  state->global.significance = 1;
  TStateOE* object = AddObject();
  int32_t answer = 0;
  object->GetSignificance(&answer);
  EXPECT_EQ(answer, 1);
  object->significanceOverride = 2;
  object->GetSignificance(&answer);
  EXPECT_EQ(answer, 2);
  object->SetState(2, false);
  object->GetSignificance(&answer);
  EXPECT_EQ(answer, 3);
}

// A state can run two kinds of script on the same event: the resource's own, and map scripts
// linked to the single object. The resource's comes first, so "linked" falls between "start-6" and
// "done-6".
TEST_F(StateWorld, TheStatesTriggersRunTheirLinkedMapScriptsAfterTheResourceScripts) {
  TERef script;
  TECreateObject<TKZScript>(script);
  script.As<TKZScript>()->id = 77;
  Script(script.As<TKZScript>()->data, "linked");
  map.GetScripts().Add(script.Get());
  TERef link;
  TECreateObject<TKZScriptTriggerLink>(link);
  // The link finds its script by number: 77 matches the id given to the map script above.
  link.As<TKZScriptTriggerLink>()->scriptId = 77;
  TERef fresh;
  fresh.Adopt(new TStateOE);
  auto* object = fresh.As<TStateOE>();
  // The link goes into this object's own record for state 6, not into the shared resource. It is
  // added before the object enters the world.
  object->GetStateRecord(6)->triggers.onStartState.links.Add(link.Get());
  AddBound<TStateOE>(objectRef, state, 4.0f, 4.0f);  // a second object keeps its own links
  ASSERT_EQ(object->BindResource(state), 0);
  ASSERT_EQ(world.GetEntityManager().GetRoot().AddEntity(object), 0);
  object->SetState(6, false);
  EXPECT_EQ(runs, (std::vector<std::string>{"start-6", "linked", "done-6"}));
  world.GetEntityManager().GetRoot().RemoveEntity(object);
  // Leaving the world must clear the triggers' script manager, so that a removed object no longer
  // points to it.
  EXPECT_EQ(object->GetStateRecord(6)->triggers.GetScriptManager(), nullptr) << "deactivated: unregistered";
  object->UnbindResource();
}

// --- Stored forms ------------------------------------------------------------------------

TEST(StateObjectForms, ANewObjectWritesEightStateRecordsAndAResourceEight) {
  RegisterObjectClasses();
  RegisterScriptControlClasses();
  TKZScriptTrigger trigger;
  const ArchiveChunk control = ArchiveChunk().Raw(30, Form(trigger)).Raw(31, Form(trigger)).Raw(32, Form(trigger));
  const ArchiveChunk record = ArchiveChunk().Chunk(20, control);
  TStateOE object;
  testsupport::ArchiveEntryList expected;
  for (int32_t id = 50; id <= 57; ++id) expected.emplace_back(id, record.Fixture().Vector());
  // The range reaches past the last record on purpose: an extra entry under 58 or 59 would make
  // the lists differ.
  EXPECT_EQ(testsupport::ArchiveEntriesBetween(testsupport::WriteArchive(object), 50, 59), expected);

  TKZScriptData empty;
  const ArchiveChunk scripts = ArchiveChunk().Raw(20, Form(empty)).Raw(21, Form(empty)).Raw(22, Form(empty));
  TStateOR resource;
  const Bytes written = testsupport::WriteArchive(resource);
  expected.clear();
  for (int32_t id = 72; id <= 79; ++id) expected.emplace_back(id, scripts.Fixture().Vector());
  EXPECT_EQ(testsupport::ArchiveEntriesBetween(written, 72, 79), expected);
  // The resource's other parts are compared with what each writes on its own: the animation table
  // under 70, the mouse trap under 71 and the cross fader under 80.
  const auto animations = testsupport::ArchiveEntriesBetween(written, 70, 70);
  ASSERT_EQ(animations.size(), 1u);
  EXPECT_EQ(animations[0].second, testsupport::WriteArchive(resource.stateAnimations));
  const auto trap = testsupport::ArchiveEntriesBetween(written, 71, 71);
  ASSERT_EQ(trap.size(), 1u);
  EXPECT_EQ(trap[0].second, testsupport::WriteArchive(resource.mouseTrap));
  const auto fade = testsupport::ArchiveEntriesBetween(written, 80, 80);
  ASSERT_EQ(fade.size(), 1u);
  EXPECT_EQ(fade[0].second, testsupport::WriteArchive(resource.crossFader));
}

// Changed values sit in states 4 and 7 and not in the first one, so records stored or read under a
// shifted index would show up.
TEST(StateObjectForms, StateTablesAndRecordsReadBackAndSurviveTruncation) {
  RegisterObjectClasses();
  RegisterScriptControlClasses();
  TStateOR resource;
  resource.stateAnimations.defaultStateIndex = 4;
  resource.stateAnimations.states[4].significanceOverride = 2;
  resource.stateAnimations.states[4].modelOverride.SetTargetByName("WRECK");
  resource.GetStateRecord(7)->onAniActivated.name = "done";
  ASSERT_TRUE(resource.GetStateRecord(7)->onAniActivated.SetChunk("x", 1));
  const Bytes bytes = testsupport::WriteArchive(resource);
  TStateOR read;
  ASSERT_TRUE(testsupport::ReadArchive(read, bytes));
  EXPECT_EQ(read.stateAnimations.defaultStateIndex, 4);
  EXPECT_EQ(read.stateAnimations.states[4].significanceOverride, 2);
  EXPECT_STREQ(read.stateAnimations.states[4].modelOverride.GetReference().CStr(), "WRECK");
  EXPECT_EQ(read.GetStateRecord(7)->onAniActivated.GetChunkSize(), 1);
  // Writing the copy again must give the same entries, which also covers fields not checked one by
  // one above.
  EXPECT_EQ(testsupport::ArchiveEntriesBetween(testsupport::WriteArchive(read), 70, 80),
            testsupport::ArchiveEntriesBetween(bytes, 70, 80));
  // The table's own form: states 40-47, default 60.
  const auto table = testsupport::ArchiveEntries(testsupport::WriteArchive(resource.stateAnimations));
  std::vector<int32_t> ids;
  for (const auto& entry : table) ids.push_back(entry.first);
  EXPECT_EQ(ids, (std::vector<int32_t>{40, 41, 42, 43, 44, 45, 46, 47, 60}));
  // Cuts the archive at every seventh length, starting with no bytes at all. Whether the read
  // succeeds is deliberately not checked; what must hold is that each state still has a record,
  // since callers use GetStateRecord without a null test.
  for (size_t cut = 0; cut < bytes.size(); cut += 7) {
    TStateOR truncated;
    testsupport::ReadArchive(truncated, bytes.data(), cut);
    for (int32_t i = 0; i < TStateOR::kStateCount; ++i) EXPECT_NE(truncated.GetStateRecord(i), nullptr);
  }
  // Setting the default index clamps it to -1..7.
  EXPECT_TRUE(SetObjectProperty(&read.stateAnimations, "Default State Index", 12));
  EXPECT_EQ(read.stateAnimations.defaultStateIndex, 7);
}

// The editor's properties of the state tables and records, by name and
// description, in their order.
std::vector<std::pair<std::string, std::string>> Properties(TEObject* object) {
  TEPropertyInfoList list;
  EnumerateObjectProperties(object, &list);
  std::vector<std::pair<std::string, std::string>> out;
  for (int32_t i = 0; i < list.count; ++i) out.emplace_back(list.items[i].name, list.items[i].description);
  return out;
}

// The property names and descriptions are compared as exact text, so rewording one breaks this
// test. Object and resource must offer the same eight entries in state order.
TEST(StateObjectForms, TheEditorListsEveryStateByNameAndDescription) {
  RegisterObjectClasses();
  TStateOR resource;
  TStateOE object;
  for (TEObject* owner : {static_cast<TEObject*>(&resource), static_cast<TEObject*>(&object)}) {
    std::vector<std::pair<std::string, std::string>> states;
    for (const auto& entry : Properties(owner))
      if (entry.first.rfind("State #", 0) == 0) states.push_back(entry);
    ASSERT_EQ(states.size(), 8u);
    for (int32_t i = 0; i < 8; ++i) {
      EXPECT_EQ(states[i].first, "State #" + std::to_string(i));
      EXPECT_EQ(states[i].second, "Additional properties for state #" + std::to_string(i) + ".");
      TEObject* record = nullptr;
      uintptr_t word = 0;
      // The property value is a pointer carried in a word. Comparing addresses proves that the
      // editor gets the owner's live record and not a copy. The casts bring the two record types
      // to a common one.
      ASSERT_TRUE(GetObjectProperty(owner, states[i].first.c_str(), &word));
      record = reinterpret_cast<TEObject*>(word);
      EXPECT_EQ(record, owner == &resource ? static_cast<TEObject*>(resource.GetStateRecord(i))
                                           : static_cast<TEObject*>(object.GetStateRecord(i)));
    }
  }
  std::vector<std::string> links;
  for (const auto& entry : Properties(&resource.stateAnimations))
    if (entry.first.rfind("State Links #", 0) == 0) links.push_back(entry.first);
  ASSERT_EQ(links.size(), 8u);
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(links[i], "State Links #" + std::to_string(i));
  bool randomStart = false;
  for (const auto& entry : Properties(&resource.stateAnimations.states[0]))
    randomStart = randomStart || (entry.first == "Random Idle Anim Start" &&
                                  entry.second == "If set to true then the idle animation will start with a random offset");
  EXPECT_TRUE(randomStart);
}

// Every field gets a different value, so two swapped ids would be noticed. The times are exact
// binary fractions, which allows comparing them without a tolerance.
TEST(StateObjectForms, AStateRecordStoresItsTimesAndSignificances) {
  TAnimationStateData state;
  state.activateFadeIn = 0.25f;
  state.activateFadeOut = 0.5f;
  state.idleFadeIn = 0.75f;
  state.idleFadeOut = 1.5f;
  state.significanceOverride = 3;
  state.stateSignificance = 2;
  state.randomIdleStart = 1;
  const ArchiveChunk expected =
      ArchiveChunk().Float(46, 0.25f).Float(47, 0.5f).Float(48, 0.75f).Float(49, 1.5f).Int(50, 3).Int(51, 2).Byte(
          52, 1);
  EXPECT_EQ(testsupport::ArchiveEntriesBetween(testsupport::WriteArchive(state), 46, 52),
            testsupport::ArchiveEntries(expected.Bytes()));
  TAnimationStateData read;
  read.significanceOverride = 4;  // missing on reading: kept
  // Only ids 46, 49 and 52 are present. Fields without an entry must keep the value they had
  // before the read, as the 4 set above shows.
  ASSERT_TRUE(testsupport::ReadArchive(read, ArchiveChunk().Float(46, 0.25f).Float(49, 1.5f).Byte(52, 1).Bytes()));
  EXPECT_EQ(read.activateFadeIn, 0.25f);
  EXPECT_EQ(read.idleFadeOut, 1.5f);
  EXPECT_EQ(read.significanceOverride, 4);
  EXPECT_EQ(read.randomIdleStart, 1);
  // Negative fade times are stored as 0.
  EXPECT_TRUE(SetObjectProperty(&read, "Idle Animation Fade-In (>= 0.0) (s)", PropertyWordFromFloat(-2.0f)));
  EXPECT_EQ(read.idleFadeIn, 0.0f);
}

// An object without anything to animate must drop out of the update schedule, or each idle object
// would cost time on every tick. State 3 is entered at 200000 and runs until 2200000, so the
// object is still scheduled at 300000.
TEST_F(StateWorld, AStateWithoutAnimationsAsksForNoFurtherUpdates) {
  TStateOE* object = AddObject();
  object->SetState(2, false);
  world.SimulateTick(100000);
  world.SimulateTick(200000);
  EXPECT_FALSE(object->IsScheduled()) << "nothing animates";
  object->SetState(3, true);
  world.SimulateTick(300000);
  EXPECT_TRUE(object->IsScheduled()) << "the activation runs";
}

// An object of the damage-dealer object's class id, whose data of version 0
// used ids 50-52 for values of its own.
class OldDealerObject : public TStateOE {
  TE_CLASS_INFO(OldDealerObject, TStateOE, 0x463025)

 public:
  // Lets a test choose which data version the object reports.
  int32_t GetDataVersion() override { return version; }
  int32_t version = 0;
};

// Both versions read the same bytes, holding one link in state 0. With version 0 the records are
// skipped, leaving 0 links; with version 1 the link is read. Writing does not depend on the
// version: all eight records come out either way.
TEST(StateObjectForms, ADealerObjectOfDataVersion0ReadsNoStateRecordsButWritesThem) {
  RegisterObjectClasses();
  RegisterScriptControlClasses();
  TStateOE linked;
  TERef link;
  TECreateObject<TKZScriptTriggerLink>(link);
  link.As<TKZScriptTriggerLink>()->scriptId = 9;
  linked.GetStateRecord(0)->triggers.onStartState.links.Add(link.Get());
  const Bytes bytes = testsupport::WriteArchive(linked);
  for (int32_t version : {0, 1}) {
    OldDealerObject dealer;
    dealer.version = version;
    ASSERT_TRUE(testsupport::ReadArchive(dealer, bytes));
    EXPECT_EQ(dealer.GetStateRecord(0)->triggers.onStartState.links.GetCount(), version == 0 ? 0 : 1) << version;
    EXPECT_EQ(testsupport::ArchiveEntriesBetween(testsupport::WriteArchive(dealer), 50, 57).size(), 8u) << version;
  }
  // The control case: a plain state object reads the link from the same bytes, so the empty result
  // above comes from the dealer's class and version and not from the data.
  TStateOE plain;
  ASSERT_TRUE(testsupport::ReadArchive(plain, bytes));
  EXPECT_EQ(plain.GetStateRecord(0)->triggers.onStartState.links.GetCount(), 1);
}

}  // namespace
