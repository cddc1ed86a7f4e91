/*
 * Runs a state machine over states that log the calls they receive, so a test can compare the log
 * with the exact sequence it expects. A change request is only recorded; a later Update or Step
 * carries it out as Exit on the old state and Enter on the new one, and Step then also passes its
 * two words to the current state's Update. Messages go to the current state, which may put them
 * off through the message ring until after the next Enter. The fixture owns the machine and the
 * log, and the machine deletes the states added to it.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/Math/EHash.h"
#include "kz/Core/KZCommandRing.h"
#include "kz/Core/KZStateMachine.h"

namespace {

using Log = std::vector<std::string>;

// Names of the states the tests use, for readable logs.
std::string NameOf(uint32_t id) {
  static const char* const kNames[] = {"Bootup", "Default", "Game Info", "Idle", "Death"};
  if (id == kKZNoStateId) return "-1";
  for (const char* name : kNames)
    if (KZStateNameHash(name) == id) return name;
  return "?";
}

// Logs every call. Messages with a number listed in `defer` are deferred to
// the next state; `changeOnUpdate` / `changeOnEnter` request a change.
class RecordingState : public TKZBaseState {
 public:
  RecordingState(const char* name, Log* log) : TKZBaseState(name), name_(name), log_(log) {}
  // The machine deletes its states, so this entry shows in the log when that happens. The log must
  // still exist at that point.
  ~RecordingState() override { log_->push_back(name_ + ".deleted"); }

  void Shutdown() override { log_->push_back(name_ + ".Shutdown"); }
  void Enter(uint32_t previousId) override {
    log_->push_back(name_ + ".Enter(" + NameOf(previousId) + ")");
    // The request is made while the machine is still carrying out a change. The string stays set,
    // so entering the state again asks again.
    if (!changeOnEnter.empty()) ChangeState(changeOnEnter.c_str());
  }
  void Update(uint32_t word0, uint32_t word1) override {
    log_->push_back(name_ + ".Update(" + std::to_string(word0) + "," + std::to_string(word1) + ")");
    if (!changeOnUpdate.empty()) ChangeState(changeOnUpdate.c_str());
  }
  void Exit(uint32_t nextId) override { log_->push_back(name_ + ".Exit(" + NameOf(nextId) + ")"); }
  bool HandleMessage(int32_t message, const void* data, int32_t length) override {
    // The length bounds the payload; no terminating zero is relied on.
    const std::string text(static_cast<const char*>(data), static_cast<size_t>(length));
    // Only the key counts: an entry {1, false} would defer message 1 just as {1, true} does.
    if (deferred.count(message)) {
      log_->push_back(name_ + ".Defer(" + std::to_string(message) + ")");
      // The result is passed on, so the sender gets false when the ring did not take the message.
      return DeferMessage(message, data, length);
    }
    log_->push_back(name_ + ".Message(" + std::to_string(message) + "," + text + ")");
    return true;
  }

  std::string changeOnUpdate;
  std::string changeOnEnter;
  std::map<int32_t, bool> deferred;

 private:
  std::string name_;
  Log* log_;
};

// A started machine over the named states; the log outlives the machine.
struct MachineFixture {
  Log log;
  TKZStateMachine* machine = new TKZStateMachine;
  std::map<std::string, RecordingState*> states;

  explicit MachineFixture(std::vector<const char*> names = {"Bootup", "Default", "Game Info"},
                          bool start = true) {
    for (const char* name : names) {
      RecordingState* state = new RecordingState(name, &log);
      // EXPECT rather than ASSERT, because gtest's fatal assertions return from the function and
      // cannot be used in a constructor.
      EXPECT_EQ(machine->AddState(state), S_OK);
      states[name] = state;
    }
    if (start) machine->Start();
  }
  // The body runs before the members are destroyed, so the states can still log their deletion. A
  // test that deletes the machine itself must set the pointer to null, which makes this delete do
  // nothing.
  ~MachineFixture() { delete machine; }
  // Swapping empties the log, so each call returns only what was logged since the one before.
  Log Take() {
    Log out;
    out.swap(log);
    return out;
  }
};

TEST(StateMachine, FirstUpdateOnlyEntersTheFirstState) {
  MachineFixture f;
  EXPECT_TRUE(f.machine->IsStarted());
  for (auto& [name, state] : f.states) EXPECT_EQ(state->GetOwner(), f.machine) << name;
  f.states["Bootup"]->ChangeState("Default");  // through a state: same as the owner's request
  // Under the policy a new machine starts with, the later request replaces the earlier one, so
  // Bootup is entered and Default never appears in the log.
  f.machine->ChangeState("Bootup");
  EXPECT_EQ(f.machine->GetCurrentState(), nullptr);
  f.machine->Update();
  EXPECT_EQ(f.Take(), (Log{"Bootup.Enter(-1)"}));
  EXPECT_TRUE(f.machine->IsCurrentState("Bootup"));
  EXPECT_FALSE(f.machine->HasPendingChange());
  f.machine->Update();  // nothing pending: nothing at all
  EXPECT_TRUE(f.Take().empty());
}

TEST(StateMachine, ChangePoliciesDecideWhichRequestStands) {
  // Under policies 0 and 1 the last request decides, even when its name is unknown: "Default" then
  // "Nowhere" leaves no change. Under policy 2 the first request that found a state stands, so
  // "Nowhere" then "Game Info" still gives Game Info.
  const struct {
    int32_t policy;
    std::vector<const char*> requests;
    const char* expected;  // null: no change
  } cases[] = {
      {0, {"Default", "Game Info"}, "Game Info"},
      {1, {"Default", "Game Info"}, "Game Info"},
      {2, {"Default", "Game Info"}, "Default"},
      {0, {"Default", "Nowhere"}, nullptr},  // an unknown name cancels the request
      {1, {"Default", "Nowhere"}, nullptr},
      {2, {"Default", "Nowhere"}, "Default"},
      {2, {"Nowhere", "Game Info"}, "Game Info"},  // an unknown name leaves nothing pending
      {0, {"Nowhere"}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "policy " << c.policy << ", last " << c.requests.back());
    // A new machine for each row, so no policy or pending request carries over from the row
    // before.
    MachineFixture f;
    f.machine->SetChangePolicy(c.policy);
    f.machine->ChangeState("Bootup");
    f.machine->Update();
    // Drops the entry for entering Bootup, leaving only what the requests cause.
    f.Take();
    for (const char* name : c.requests) f.states["Bootup"]->ChangeState(name);
    EXPECT_TRUE(f.machine->IsCurrentState("Bootup"));  // nothing happens before the update
    f.machine->Update();
    if (c.expected) {
      EXPECT_EQ(f.Take(), (Log{"Bootup.Exit(" + std::string(c.expected) + ")",
                               std::string(c.expected) + ".Enter(Bootup)"}));
      EXPECT_TRUE(f.machine->IsCurrentState(c.expected));
    } else {
      EXPECT_TRUE(f.Take().empty());
      EXPECT_TRUE(f.machine->IsCurrentState("Bootup"));
    }
  }
}

TEST(StateMachine, RequestsMadeDuringAChangeWaitForTheNextUpdate) {
  MachineFixture f;
  f.states["Bootup"]->changeOnUpdate = "Default";
  f.states["Default"]->changeOnEnter = "Game Info";
  f.machine->ChangeState("Bootup");
  // The pending change comes first and the state just entered is updated in the same step. Its own
  // request, made in that update, is left for the next step.
  f.machine->Step(7, 9);
  EXPECT_EQ(f.Take(), (Log{"Bootup.Enter(-1)", "Bootup.Update(7,9)"}));
  EXPECT_TRUE(f.machine->IsCurrentState("Bootup"));  // the state that asked stays current

  f.states["Bootup"]->changeOnUpdate.clear();
  f.machine->Step(0, 0);
  // Default asks for Game Info while being entered, yet it still gets this step's update. One step
  // carries out one change, so states that request on entry cannot chain within it.
  EXPECT_EQ(f.Take(), (Log{"Bootup.Exit(Default)", "Default.Enter(Bootup)", "Default.Update(0,0)"}));
  EXPECT_EQ(f.machine->GetPendingState(), f.states["Game Info"]);
  f.machine->Update();
  EXPECT_EQ(f.Take(), (Log{"Default.Exit(Game Info)", "Game Info.Enter(Default)"}));
}

TEST(StateMachine, DeferredMessagesArriveOnceAfterTheNextEnter) {
  MachineFixture f;
  ASSERT_EQ(f.machine->CreateMessageRing(16, 1024, 64), S_OK);
  // A second ring is refused; the first stays in use for the rest of the test.
  EXPECT_EQ(f.machine->CreateMessageRing(16, 1024, 64), E_FAIL);
  f.states["Bootup"]->deferred = {{1, true}, {2, true}};
  f.states["Default"]->deferred = {{2, true}};  // defers 2 once more
  f.machine->ChangeState("Bootup");
  f.machine->Update();
  f.Take();

  EXPECT_TRUE(f.machine->HandleMessage(1, "one", 3));
  EXPECT_TRUE(f.machine->HandleMessage(2, "two", 3));
  EXPECT_TRUE(f.machine->HandleMessage(3, "three", 5));
  f.machine->Update();  // no change pending: the messages stay queued
  // Messages 1 and 2 are held. Message 3 is not in Bootup's deferred set, so it was handled at
  // once and never queued.
  EXPECT_EQ(f.machine->GetMessageRing()->GetCount(), 2);

  f.machine->ChangeState("Default");
  f.machine->Update();
  // Message 2 goes back into the ring while the ring is being delivered, yet Default sees it once.
  // Delivery has to stop at the messages that were waiting when it began, or a state that keeps
  // deferring would never let the update end.
  EXPECT_EQ(f.Take(),
            (Log{"Bootup.Defer(1)", "Bootup.Defer(2)", "Bootup.Message(3,three)", "Bootup.Exit(Default)",
                 "Default.Enter(Bootup)", "Default.Message(1,one)", "Default.Defer(2)"}));
  EXPECT_EQ(f.machine->GetMessageRing()->GetCount(), 1);

  f.machine->ChangeState("Game Info");
  f.machine->Update();
  EXPECT_EQ(f.Take(),
            (Log{"Default.Exit(Game Info)", "Game Info.Enter(Default)", "Game Info.Message(2,two)"}));
  EXPECT_EQ(f.machine->GetMessageRing()->GetCount(), 0);
}

TEST(StateMachine, DeferringFailsWithoutRoom) {
  MachineFixture f;
  RecordingState* bootup = f.states["Bootup"];
  EXPECT_FALSE(bootup->DeferMessage(1, "x", 1));  // no ring yet
  ASSERT_EQ(f.machine->CreateMessageRing(1, 64, 8), S_OK);
  // The limit is exclusive: with 8 given, 8 bytes are refused and 7 are taken.
  EXPECT_FALSE(bootup->DeferMessage(1, "12345678", 8));  // at the payload limit
  EXPECT_TRUE(bootup->DeferMessage(1, "1234567", 7));
  // An empty message is refused too, so the ring's room is not a matter of payload bytes alone.
  EXPECT_FALSE(bootup->DeferMessage(2, nullptr, 0));  // ring full

  // Lives on the stack because no machine will delete it. Declared after the fixture, it is
  // destroyed first, while the log it writes to still exists.
  RecordingState orphan("Idle", &f.log);  // never added: no owner
  EXPECT_FALSE(orphan.DeferMessage(1, "x", 1));
  orphan.ChangeState("Bootup");  // nothing to ask
  EXPECT_FALSE(f.machine->HasPendingChange());
}

TEST(StateMachine, ShutdownLeavesTheCurrentStateOnceAndKeepsTheStates) {
  {
    MachineFixture f({"Bootup", "Default"}, false);
    f.machine->Shutdown();  // never started: nothing
    EXPECT_TRUE(f.Take().empty());
    EXPECT_FALSE(f.machine->HandleMessage(1, "x", 1));  // no current state
  }
  MachineFixture f({"Bootup", "Default"});
  f.machine->ChangeState("Default");
  f.machine->Update();
  f.machine->ChangeState("Bootup");  // pending at shut-down: dropped
  f.Take();
  f.machine->Shutdown();
  // The exit names no next state (-1) although Bootup was pending. Leaving the current state comes
  // first, then each state is shut down, including Bootup, which was never entered.
  EXPECT_EQ(f.Take(), (Log{"Default.Exit(-1)", "Bootup.Shutdown", "Default.Shutdown"}));
  EXPECT_FALSE(f.machine->IsStarted());
  EXPECT_EQ(f.machine->GetCurrentState(), nullptr);
  EXPECT_FALSE(f.machine->HasPendingChange());
  EXPECT_EQ(f.machine->GetStateCount(), 2);
  f.machine->Shutdown();
  f.machine->Update();
  EXPECT_TRUE(f.Take().empty());

  // Restarting works; destruction shuts a started machine down, then deletes.
  f.machine->Start();
  // The states were kept, so they can be entered again without another AddState.
  f.machine->ChangeState("Bootup");
  f.machine->Update();
  f.Take();
  delete f.machine;
  // Keeps the fixture's destructor from deleting the machine a second time. The pointers in the
  // states map are no longer valid from here on.
  f.machine = nullptr;
  EXPECT_EQ(f.Take(), (Log{"Bootup.Exit(-1)", "Bootup.Shutdown", "Default.Shutdown", "Bootup.deleted",
                           "Default.deleted"}));
}

TEST(StateMachine, LooksUpStatesByNameHash) {
  MachineFixture f({"Bootup", "Default"});
  EXPECT_EQ(KZStateNameHash("Default"), Crc32OfString(0xFFFFFFFF, "Default"));
  EXPECT_NE(KZStateNameHash("Default"), KZStateNameHash("default"));  // case-sensitive
  EXPECT_EQ(f.machine->FindState(KZStateNameHash("Default")), f.states["Default"]);
  EXPECT_EQ(f.machine->FindState(KZStateNameHash("default")), nullptr);
  EXPECT_EQ(f.machine->FindState(kKZNoStateId), nullptr);
  // Nothing has been entered, so even the names of added states must not match, nor may an empty
  // or null name pass for "no state".
  for (const char* name : {"Bootup", "Default", "", "Idle"})
    EXPECT_FALSE(f.machine->IsCurrentState(name)) << name;
  EXPECT_FALSE(f.machine->IsCurrentState(nullptr));
  f.machine->Step(1, 2);  // no current state: nothing to update
  EXPECT_TRUE(f.Take().empty());

  EXPECT_EQ(f.machine->AddState(nullptr), E_FAIL);
  // A state that has an owner is refused, so it is listed once and deleted once.
  EXPECT_EQ(f.machine->AddState(f.states["Bootup"]), E_FAIL);  // owned once
  EXPECT_EQ(f.machine->GetStateCount(), 2);
}

}  // namespace
