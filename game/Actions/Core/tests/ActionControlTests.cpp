// The action control: queueing, the purge of superseded actions, the
// interruption rule, starting and ending, with the events the character
// hears, over running actions whose answers the tests script.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/Actions/Classes/ActionClasses.h"
#include "game/Actions/Core/ActionRegistry.h"
#include "game/Characters/Core/Character.h"

namespace {

// Where scripted actions note their calls; null turns the noting off. It points into the running
// fixture, so it must be cleared before that fixture goes.
std::vector<std::string>* g_log = nullptr;

// A running action with scripted answers that notes its calls in the log.
class ScriptedAE : public TCActionE {
 public:
  explicit ScriptedAE(std::string n) : name(std::move(n)) {}
  bool CanBeInterruptedBy(TActionEntity*, const int64_t*) override { return consents; }
  int32_t Start(const int64_t* now) override {
    TCActionE::Start(now);
    if (g_log) g_log->push_back(name + ".Start");
    return startResult;
  }
  // The call is noted before the base stop and the hook runs after it, so a hook that resets the
  // control acts on an action whose base stop is already done.
  void Stop(const int64_t* now) override {
    if (g_log) g_log->push_back(name + ".Stop");
    TCActionE::Stop(now);
    if (onStop) onStop();
  }
  // The base update is not called, so neither duration nor multimedia can end the action; the hook
  // runs first and may still change the answer.
  bool Update(const int64_t*, const int64_t*) override {
    if (onUpdate) onUpdate();
    return keepsRunning;
  }
  void End() override {
    if (g_log) g_log->push_back(name + ".End");
    TCActionE::End();
  }
  std::string name;
  std::function<void()> onUpdate;
  std::function<void()> onStop;
  bool consents = true;
  bool keepsRunning = true;
  // A negative value makes the control treat the start as refused.
  int32_t startResult = 0;
};

// Scripted actions declare no class info of their own and would all answer with their base's class
// name, so they are told apart by the name given to them. Null reads as "-".
std::string NameOf(const TActionEntity* action) {
  if (auto* scripted = dynamic_cast<const ScriptedAE*>(action)) return scripted->name;
  return action ? action->GetClassName() : "-";
}

class EventLog : public TCActionListener {
 public:
  // An entry is the event's kind and the action's name: "2:A" means A ended without success, "3:A"
  // that it succeeded. The entry is written before the hook runs, so it stands even when the hook
  // resets the control.
  void OnActionEvent(TCharacterE*, const TCActionEvent& event) override {
    log->push_back(std::to_string(event.kind) + ":" + NameOf(event.action));
    if (onEvent) onEvent(event);
  }
  std::vector<std::string>* log = nullptr;
  std::function<void(const TCActionEvent&)> onEvent;
};

class ActionControl : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterActionClasses();
    g_log = &calls;
    character.Adopt(new TCharacterE());
    Character()->actionListener = &listener;
    listener.log = &events;
  }
  // The listener and the logs are declared after the character and are therefore destroyed before
  // it. The control is emptied first and both pointers are then cleared, so nothing can call into
  // them afterwards.
  void TearDown() override {
    Control().Reset();
    Character()->actionListener = nullptr;
    g_log = nullptr;
  }
  TCharacterE* Character() { return static_cast<TCharacterE*>(character.Get()); }
  TCActionControl& Control() { return Character()->actionControl; }
  // The reference kept in the list lasts for the whole test, so the plain pointer handed back
  // stays usable after the control has ended the action.
  ScriptedAE* Make(const char* name) {
    made.emplace_back();
    made.back().Adopt(new ScriptedAE(name));
    return static_cast<ScriptedAE*>(made.back().Get());
  }
  ScriptedAE* Queue(const char* name, int32_t priority, uint8_t flags) {
    ScriptedAE* action = Make(name);
    Control().QueueAction(action, priority, flags);
    return action;
  }
  // Queues and starts an action so that it is current.
  ScriptedAE* MakeCurrent(const char* name, int32_t priority, uint8_t flags) {
    ScriptedAE* action = Queue(name, priority, flags);
    Tick();
    EXPECT_EQ(Control().GetCurrentAction(), action);
    // The start has been noted by now; clearing both logs lets a test's expectations begin after
    // it.
    calls.clear();
    events.clear();
    return action;
  }
  void Tick() {
    // The clock moves before the update, by the same amount that is passed as elapsed, so the
    // first update already sees 33333.
    now += 33333;
    int64_t elapsed = 33333;
    Control().Update(&now, &elapsed);
  }
  // Names from the front of the queue to its back, joined by commas; an empty queue gives an empty
  // string.
  std::string Queued() {
    std::string out;
    for (int32_t i = 0; i < Control().GetQueueCount(); ++i) out += (i ? "," : "") + NameOf(Control().GetQueuedAction(i));
    return out;
  }
  std::string Current() { return NameOf(Control().GetCurrentAction()); }

  TERef character;
  EventLog listener;
  std::vector<std::string> events, calls;
  std::vector<TERef> made;
  int64_t now = 0;
};

struct QueuedSpec {
  const char* name;
  int32_t priority;
  // As the cases below show, 0x01 supersedes at equal priority, 0x02 protects an earlier entry
  // from that, 0x04 replaces an equal current action and 0x08 lets a current action yield to an
  // equal one with 0x01. So 0x09 both supersedes and yields, and 0x0B is protected as well.
  uint8_t flags;
};

struct ControlCase {
  const char* title;
  bool withCurrent;
  QueuedSpec current;
  // This and the next answer are set once the current action has started; rows without a current
  // action ignore them.
  bool currentConsents;
  bool currentKeepsRunning;
  std::vector<QueuedSpec> queued;  // in arrival order
  bool tick;                       // Update, else the purge alone
  const char* expectCurrent;
  const char* expectQueue;
  std::vector<std::string> expectEvents;
};

// Each row starts from an emptied control. Expected events also fix the direction of the purge:
// when C of priority 3 sweeps A and B, B is reported before A, so entries leave from the back.
TEST_F(ActionControl, QueueRulesTable) {
  const ControlCase cases[] = {
      {"equal priority, later supersedes: the earlier goes", false, {}, true, true,
       {{"A", 1, 0x09}, {"B", 1, 0x09}}, false, "-", "B", {"2:A"}},
      {"a protected earlier one survives", false, {}, true, true,
       {{"A", 1, 0x0B}, {"B", 1, 0x09}}, false, "-", "A,B", {}},
      {"a higher arrival sweeps every lower one before it", false, {}, true, true,
       {{"A", 2, 0x00}, {"B", 1, 0x00}, {"C", 3, 0x00}}, false, "-", "C", {"2:B", "2:A"}},
      {"no drop without the supersede flag at equal priority", false, {}, true, true,
       {{"A", 2, 0x00}, {"B", 1, 0x00}}, false, "-", "A,B", {}},
      {"a yielding current gives way to an equal superseding head", true, {"X", 1, 0x08}, true, true,
       {{"H", 1, 0x01}}, true, "H", "", {"2:X"}},
      {"equal head without 0x01 or 0x04 waits", true, {"X", 1, 0x08}, true, true,
       {{"H", 1, 0x00}}, true, "X", "H", {}},
      {"equal head with 0x04 replaces", true, {"X", 1, 0x00}, true, true,
       {{"H", 1, 0x04}}, true, "H", "", {"2:X"}},
      {"0x01 alone does not replace a current action that does not yield", true, {"X", 1, 0x01}, true, true,
       {{"H", 1, 0x01}}, true, "X", "H", {}},
      {"a higher head switches at once", true, {"X", 1, 0x09}, true, true,
       {{"H", 2, 0x05}}, true, "H", "", {"2:X"}},
      {"a refusing current action keeps the head waiting", true, {"X", 1, 0x09}, false, true,
       {{"H", 2, 0x05}}, true, "X", "H", {}},
      {"a finished current action is followed by the head in the same tick", true, {"X", 1, 0x00}, true, false,
       {{"H", 1, 0x00}}, true, "H", "", {"2:X"}},
  };
  for (const ControlCase& c : cases) {
    SCOPED_TRACE(c.title);
    Control().Reset();
    if (c.withCurrent) {
      ScriptedAE* x = MakeCurrent(c.current.name, c.current.priority, c.current.flags);
      x->consents = c.currentConsents;
      x->keepsRunning = c.currentKeepsRunning;
    }
    // Rows without a current action do not pass through MakeCurrent, so the previous row's events
    // would still be in the log here.
    events.clear();
    for (const QueuedSpec& q : c.queued) Queue(q.name, q.priority, q.flags);
    // The purge alone starts nothing, which is why those rows expect "-" as current; a tick would
    // go on to start the head.
    if (c.tick)
      Tick();
    else
      Control().PurgeSuperseded();
    EXPECT_EQ(Current(), c.expectCurrent);
    EXPECT_EQ(Queued(), c.expectQueue);
    EXPECT_EQ(events, c.expectEvents);
  }
}

TEST_F(ActionControl, NegativeStartReportsThenStopsThenEnds) {
  ScriptedAE* head = Queue("H", 1, 0x09);
  // Queueing does not start the action, so its answer can still be changed here.
  head->startResult = -5;
  calls.clear();
  // Writing the event into the call log puts both in one sequence; two separate logs could not
  // show that the report comes before the stop.
  listener.onEvent = [&](const TCActionEvent&) { calls.push_back("event"); };
  Tick();
  EXPECT_EQ(calls, (std::vector<std::string>{"H.Start", "event", "H.Stop", "H.End"}));
  EXPECT_EQ(events, (std::vector<std::string>{"2:H"}));
  EXPECT_EQ(Control().GetCurrentAction(), nullptr);
  EXPECT_EQ(Control().StartAction(nullptr, &now), -1);
}

TEST_F(ActionControl, StoppedCurrentActionIsReportedBeforeItEnds) {
  ScriptedAE* x = MakeCurrent("X", 1, 0x00);
  x->keepsRunning = false;
  // This flag is what turns the reported kind from 2 into 3.
  x->runningFlags |= kActionSucceeded;
  listener.onEvent = [&](const TCActionEvent& e) {
    calls.push_back("event");
    // The listener hears of the end between Stop and End: the started flag is already gone, but
    // the action has not been ended.
    EXPECT_FALSE(e.action->runningFlags & kActionStarted);
  };
  Tick();
  EXPECT_EQ(calls, (std::vector<std::string>{"X.Stop", "event", "X.End"}));
  EXPECT_EQ(events, (std::vector<std::string>{"3:X"}));
}

TEST_F(ActionControl, InterruptQueuedTwiceIsOneActionEndingWithSuccess) {
  MakeCurrent("X", 1, 0x09);
  const int32_t first = Character()->QueueInterruptAction();
  const int32_t second = Character()->QueueInterruptAction();
  ASSERT_GE(first, 0);
  // The second request finds the interrupt still waiting and answers with its number instead of
  // queueing another.
  EXPECT_EQ(first, second);
  EXPECT_EQ(Control().GetQueueCount(), 1);
  Tick();  // priority 2 over 1: the interrupt starts
  EXPECT_TRUE(Control().IsCurrentActionOfClass(TCInterruptAE::kClassId));
  // A number counts as pending while its action is current, not only while it waits in the queue.
  EXPECT_TRUE(Control().IsActionPending(first));
  Tick();  // its first update answers false
  // X was replaced and so ended without success; the interrupt's own Stop sets the success flag,
  // which makes its end a 3.
  EXPECT_EQ(events, (std::vector<std::string>{"2:X", "3:TCInterruptAE"}));
  EXPECT_FALSE(Control().IsActionPending(first));
  EXPECT_EQ(Control().GetCurrentAction(), nullptr);
}

TEST_F(ActionControl, InterruptMovementOnlyBreaksOffMovements) {
  MakeCurrent("X", 1, 0x09);
  // The current action is no movement, so nothing is queued and the answer is -1.
  EXPECT_EQ(Character()->InterruptMovement(), -1);
  Control().Reset();
  TERef turn;
  CreateObjectByClassId(TCTurnOldAE::kClassId, turn);  // a turn resource's own action never starts
  Control().QueueAction(turn.As<TActionEntity>(), 1, 0x09);
  Tick();
  EXPECT_GE(Character()->InterruptMovement(), 0);
  EXPECT_TRUE(Control().ListHasClassId(TCInterruptAE::kClassId));
  // The general interrupt is queued at priority 2 and wins over X by that alone. This one has only
  // the movement's own priority and the 0x01 flag, so among equals it takes over from a current
  // action that yields through 0x08.
  EXPECT_EQ(Control().GetQueuedAction(0)->priority, 1);
  EXPECT_EQ(Control().GetQueuedAction(0)->queueFlags, 0x01);
}

TEST_F(ActionControl, ResetSendsNoEventsAndEndsEverything) {
  MakeCurrent("X", 1, 0x00);
  Queue("A", 1, 0x00);
  Queue("B", 1, 0x00);
  Control().Reset();
  EXPECT_TRUE(events.empty());
  // Actions still in the queue never started, so they get End without Stop, from front to back.
  EXPECT_EQ(calls, (std::vector<std::string>{"X.Stop", "X.End", "A.End", "B.End"}));
  EXPECT_EQ(Control().GetQueueCount(), 0);
  EXPECT_EQ(Control().GetCurrentAction(), nullptr);
}

// An action whose own Stop resets the control (a character leaving the
// world inside it): it ends once, with exactly the events the outer call
// owes, whichever call stopped it.
TEST_F(ActionControl, AResetFromInsideAStopEndsTheActionOnceWithTheOuterCallsEvents) {
  struct Case {
    const char* title;
    std::vector<std::string> calls, events;
  };
  const Case cases[] = {
      {"a reset", {"X.Stop", "X.End"}, {}},
      {"a refused start", {"X.Start", "X.Stop", "X.End"}, {"2:X"}},
      {"its own successful end", {"X.Stop", "X.End"}, {"3:X"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const std::string title = c.title;
    // The refused start needs an action that has not started yet; the other cases need one that is
    // already current.
    ScriptedAE* x = title == "a refused start" ? Queue("X", 1, 0x00) : MakeCurrent("X", 1, 0x00);
    // The nested reset meets the same action while the outer call is still at work on it; without
    // a guard, Stop and End would be noted twice.
    x->onStop = [&] { Control().Reset(); };
    calls.clear();
    events.clear();
    if (title == "a reset") {
      Control().Reset();
    } else {
      // Both remaining cases get all three settings. The queued action is refused on its start
      // result and is reported as 2 in spite of the success flag; the current one has already
      // started, so only the other two settings matter and it is reported as 3.
      x->startResult = -5;
      x->keepsRunning = false;
      x->runningFlags |= kActionSucceeded;
      Tick();
    }
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(events, c.events);
    EXPECT_EQ(Control().GetCurrentAction(), nullptr);
    x->onStop = nullptr;
  }
}

// Unlike Reset, this reports each dropped action, from the back of the queue to the front, and
// leaves the current one running.
TEST_F(ActionControl, EndAllActionsReportsLastFirstAndKeepsTheCurrentAction) {
  MakeCurrent("X", 1, 0x00);
  Queue("A", 1, 0x00);
  Queue("B", 1, 0x00);
  Control().EndAllActions();
  EXPECT_EQ(events, (std::vector<std::string>{"2:B", "2:A"}));
  EXPECT_EQ(Current(), "X");
  EXPECT_EQ(Control().GetQueueCount(), 0);
}

TEST_F(ActionControl, EndQueuedActionsOfClassTakesOnlyThatClass) {
  Queue("A", 1, 0x00);
  TERef turn;
  CreateObjectByClassId(TCTurnAE::kClassId, turn);
  Control().QueueAction(turn.As<TActionEntity>(), 1, 0x00);
  // The answer tells whether an entry was taken out; with no entry of the class the queue stays as
  // it was.
  EXPECT_FALSE(Control().EndQueuedActionsOfClass(TCMoveAE::kClassId));
  EXPECT_TRUE(Control().EndQueuedActionsOfClass(TCTurnAE::kClassId));
  EXPECT_EQ(Queued(), "A");
  EXPECT_EQ(events, (std::vector<std::string>{"2:TCTurnAE"}));
}

TEST_F(ActionControl, HandlerQueueingOnAnEndedEventMidPurgeLosesNothing) {
  Queue("A", 1, 0x00);
  Queue("B", 1, 0x00);
  Queue("C", 2, 0x00);
  bool queued = false;
  listener.onEvent = [&](const TCActionEvent&) {
    // Without this guard the handler would queue another action for the second dropped entry too.
    if (queued) return;
    queued = true;
    Queue("D", 1, 0x00);
  };
  // C sweeps B, whose event appends D behind C while the purge is still under way; A goes next. D
  // stays because a lower priority arriving later is not swept by an earlier, higher one. A purge
  // that relied on positions taken before the event could remove the wrong entry.
  Control().PurgeSuperseded();
  EXPECT_EQ(events, (std::vector<std::string>{"2:B", "2:A"}));
  EXPECT_EQ(Queued(), "C,D");
}

// The queue's own add, find and take-out, at every position of lists of one
// to four entries: the order closes up, the slot behind the last is cleared
// and the list's reference goes with the entry.
TEST_F(ActionControl, QueueListTakesAnEntryOutAtAnyPosition) {
  const std::string names = "ABCD";
  for (int32_t count = 1; count <= 4; ++count) {
    // The range reaches one position past each end, where taking out must change nothing.
    for (int32_t index = -1; index <= count; ++index) {
      std::vector<TERef> actions(static_cast<size_t>(count));
      TActionEntityList list;
      list.SetCapacity(4);
      for (int32_t i = 0; i < count; ++i) {
        actions[static_cast<size_t>(i)].Adopt(new ScriptedAE(names.substr(static_cast<size_t>(i), 1)));
        EXPECT_EQ(list.Append(actions[static_cast<size_t>(i)].Get()), i);
      }
      const bool inside = index >= 0 && index < count;
      TEObject* leaving = inside ? actions[static_cast<size_t>(index)].Get() : nullptr;
      // Outside the list the searched pointer is null, which must not be found either.
      EXPECT_EQ(list.Find(leaving), inside ? index : -1);
      list.TakeOut(index);
      std::string left;
      for (int32_t i = 0; i < list.GetCount(); ++i) left += NameOf(static_cast<TActionEntity*>(list.GetItem(i)));
      std::string expected = names.substr(0, static_cast<size_t>(count));
      // With three entries and index 1, "ABC" becomes "AC".
      if (inside) expected.erase(static_cast<size_t>(index), 1);
      EXPECT_EQ(left, expected) << count << " " << index;
      if (inside) {
        // The one reference left is the test's own, so the list has given up its hold.
        EXPECT_EQ(leaving->GetRefCount(), 1) << count << " " << index;
        EXPECT_EQ(list.Find(leaving), -1);
        // The capacity of 4 keeps this slot inside the array: taking one entry out of four leaves
        // a count of 3, and slot 3 must be null.
        EXPECT_EQ(list.GetItems()[list.GetCount()], nullptr) << count << " " << index;
      }
    }
  }
}

TEST_F(ActionControl, NullActionIsRefusedWithoutUsingANumber) {
  EXPECT_EQ(Control().QueueAction(nullptr, 1, 0x09), -1);
  EXPECT_EQ(Control().nextSequence, 0);
  EXPECT_EQ(Control().GetQueueCount(), 0);
  const int32_t number = Queue("A", 1, 0x09)->sequenceNumber;
  // Numbers begin at 0, so 0 is a valid number and only a negative answer means refusal.
  EXPECT_EQ(number, 0);
  EXPECT_TRUE(Control().IsActionPending(number));
  // Class id 0 matches no action, even with one in the queue.
  EXPECT_TRUE(Control().HasActionOfClass(0) == false);
}

TEST_F(ActionControl, EventOrderListenerCallbacksThenOwnOperation) {
  class Recording : public TCharacterE {
   public:
    std::vector<std::string>* log = nullptr;

   protected:
    void NotifyStateOfActionEvent(const TCActionEvent&) override { log->push_back("state"); }
    void NotifyPlayerOfActionEvent(const TCActionEvent&) override { log->push_back("player"); }
    void OnActionEnded(const TCActionEvent&) override { log->push_back("ended"); }
    void OnActionSucceeded(const TCActionEvent&) override { log->push_back("succeeded"); }
  };
  TERef held;
  held.Adopt(new Recording());
  auto* recording = static_cast<Recording*>(held.Get());
  std::vector<std::string> order;
  recording->log = &order;
  EventLog first;
  first.log = &order;
  recording->actionListener = &first;
  // The lambda captures nothing; the log reaches it through the context pointer.
  recording->AddActionCallback([](void* context, TCharacterE*, const TCActionEvent&) {
    static_cast<std::vector<std::string>*>(context)->push_back("callback");
  }, &order);
  TCActionEvent event;
  event.kind = TCActionEvent::kSucceeded;
  recording->OnActionEvent(event);
  // The event carries no action, hence the "-". A success runs only the succeeded operation, not
  // the ended one as well.
  EXPECT_EQ(order, (std::vector<std::string>{"3:-", "state", "player", "callback", "succeeded"}));
  // A trigger's firing (kind 1) is neither an end nor a success.
  order.clear();
  event.kind = TCActionEvent::kFired;
  recording->OnActionEvent(event);
  EXPECT_EQ(order, (std::vector<std::string>{"1:-", "state", "player", "callback"}));
  // The listener is declared after the reference that holds the character and is destroyed first,
  // so the pointer must not outlive it.
  recording->actionListener = nullptr;
}

// A control whose class overrides the slots: the update still goes through
// each of them, in the order of the plain control's own steps.
TEST_F(ActionControl, UpdateCallsTheSlotsASubclassOverrides) {
  class Slots : public TCActionControl {
   public:
    std::vector<std::string>* log = nullptr;
    int32_t StartAction(TActionEntity* action, const int64_t* now) override {
      log->push_back("start:" + NameOf(action));
      return TCActionControl::StartAction(action, now);
    }
    void StopCurrentAction(TActionEntity* action, const int64_t* now) override {
      // The name comes from the current action, not from the argument, which shows that the slot
      // runs while the control still holds the action it is stopping.
      log->push_back("stop:" + NameOf(GetCurrentAction()));
      TCActionControl::StopCurrentAction(action, now);
    }
    void NotifyActionEnded(TActionEntity* action, int32_t succeeded) override {
      log->push_back("notify:" + NameOf(action));
      TCActionControl::NotifyActionEnded(action, succeeded);
    }
  };
  Slots control;
  std::vector<std::string> slots;
  control.log = &slots;
  // The second control shares the fixture's character, so its events still reach the fixture's
  // listener.
  control.SetCharacter(Character());
  int64_t elapsed = 33333;
  control.QueueAction(Make("X"), 1, 0x08);
  control.Update(&now, &elapsed);
  control.QueueAction(Make("A"), 1, 0x09);
  ScriptedAE* b = Make("B");
  control.QueueAction(b, 1, 0x09);
  control.Update(&now, &elapsed);  // A dropped, X yields to B
  b->keepsRunning = false;
  control.Update(&now, &elapsed);  // B stops
  const ScriptedAE* refused = Make("R");
  control.QueueAction(const_cast<ScriptedAE*>(refused), 1, 0x09);
  static_cast<ScriptedAE*>(control.GetQueuedAction(0))->startResult = -1;
  control.Update(&now, &elapsed);  // a refused start is reported through the slot
  // R has a start and a notify entry but no stop: it never became current, so the slot that stops
  // the current action is not used for it.
  EXPECT_EQ(slots, (std::vector<std::string>{"start:X", "notify:A", "stop:X", "notify:X", "start:B", "stop:B",
                                             "notify:B", "start:R", "notify:R"}));
  EXPECT_EQ(events, (std::vector<std::string>{"2:A", "2:X", "2:B", "2:R"}));
  control.Reset();
}

// An action the current one's update starts in its place is stopped with a
// hold of its own: a handler that resets the control on its event cannot
// free it under the stop.
TEST_F(ActionControl, ActionStartedByTheCurrentOnesUpdateIsStoppedSafely) {
  ScriptedAE* x = MakeCurrent("X", 1, 0x00);
  // X answers false only after Y has taken its place, so the stop that follows falls on Y.
  x->keepsRunning = false;
  x->onUpdate = [&] {
    TERef y;
    y.Adopt(new ScriptedAE("Y"));  // held by the control alone once started
    Control().StartAction(y.As<TActionEntity>(), &now);
  };
  listener.onEvent = [&](const TCActionEvent&) { Control().Reset(); };
  Tick();
  EXPECT_EQ(events, (std::vector<std::string>{"2:Y"}));
  // The tick makes the first Y.Stop and then reports the event. The handler's reset adds the
  // second Y.Stop and a Y.End, and the tick finishes with its own Y.End, which needs Y to be still
  // alive. X appears in neither log, as it was replaced without being stopped.
  EXPECT_EQ(calls, (std::vector<std::string>{"Y.Start", "Y.Stop", "Y.Stop", "Y.End", "Y.End"}));
  EXPECT_EQ(Control().GetCurrentAction(), nullptr);
  x->onUpdate = nullptr;
}

}  // namespace
