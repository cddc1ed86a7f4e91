// A blue minion resurrects a fallen minion on the fixture's generated
// ground through the world's ticks. The test plays the part of the two
// resurrection behaviours: phase by phase it queues the blue minion's
// action and the patient's matching one through the characters' starters,
// and the pairs end together, tick for tick.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/Actions/Creatures/PhaseActions.h"
#include "game/Actions/Postures/tests/BodyFixture.h"
#include "game/Characters/Movement/CharacterStartersMore.h"

namespace {

class Log : public TCActionListener {
 public:
  void OnActionEvent(TCharacterE* character, const TCActionEvent& event) override {
    entries.push_back(std::to_string(event.kind) + "@" + std::to_string(character->localTime));
  }
  std::vector<std::string> entries;
};

class ResurrectionScene : public bodytest::BodyWorld {
 protected:
  void TearDown() override {
    if (auto* p = patientHeld.As<TCharacterE>()) p->actionControl.Reset();
    map.Deactivate();
    patientHeld.ReleaseRef();
    BodyWorld::TearDown();
  }
  // A second character of the same resource, lying on the node.
  TCharacterE* Patient(int32_t x, int32_t z) {
    patientHeld.Adopt(new TCharacterE());
    auto* p = patientHeld.As<TCharacterE>();
    EXPECT_EQ(p->BindResource(kind()), 0);
    p->lifeTracker.Bind(&kind()->lifeValues);
    EXPECT_EQ(world.GetEntityManager().GetRoot().AddEntity(p), 0);
    const TEVector3 at = At(x, z);
    p->SetWorldTransform({at, {0.0f, 0.0f, 0.0f, 1.0f}}, true);
    p->nodeX = x;
    p->nodeZ = z;
    p->nodeLayer = bodytest::kTerrain;
    p->layerTransform.position = at;
    p->posture = 1;  // lying face down
    return p;
  }
  TERef patientHeld;
};

TEST_F(ResurrectionScene, TheBluePhasesAndThePatientsRunInStep) {
  auto* blue = AddAction<TCBlueMinionResurrectAR>(TCBlueMinionResurrectAR::kClassId);
  for (int32_t i = 0; i < TCBlueMinionResurrectAR::kPhaseCount; ++i) Link(blue->animations[i], "[SYSTEM]SWING\\1");
  Link(blue->animations[3], "[SYSTEM]LAND\\2");  // the throw: 0.6 s
  blue->attachMoment = 40.0f;
  auto* patientSide = AddAction<TCMinionResurrectedAR>(TCMinionResurrectedAR::kClassId);
  for (TKZAnimationLink& link : patientSide->animations) Link(link, "[SYSTEM]SWING\\1");
  Link(patientSide->animations[6], "[SYSTEM]LAND\\2");  // dropped head-first: 0.6 s
  TCharacterE* minion = Stand(20, 20);
  TCharacterE* patient = Patient(21, 20);
  Log minionLog, patientLog;
  minion->actionListener = &minionLog;
  patient->actionListener = &patientLog;
  ASSERT_EQ(minion->localTime, patient->localTime) << "both on the world's clock";

  // (blue phase, mode, duration) with the patient's (phase, mode, duration):
  // pick up, carry running for 1.5 s, throw, the lead-in until the patient
  // has landed, resurrect.
  struct Step {
    TCPhaseRequest blue;
    TCPhaseRequest patient;
  };
  const auto phase = [](int32_t index, int32_t mode, int64_t duration) {
    TCPhaseRequest r;
    r.phase = index;
    r.durationMode = mode;
    r.duration = duration;
    return r;
  };
  const Step scene[] = {
      {phase(0, 0, 0), phase(0, 0, 0)},
      {phase(1, 2, 1500000), phase(2, 3, 1500000)},
      {phase(3, 0, 0), phase(6, 0, 0)},
      {phase(4, 1, 0), phase(8, 1, 0)},
      {phase(5, 0, 0), phase(8, 0, 0)},
  };
  int64_t pickUpLength = 0;
  for (const Step& step : scene) {
    TCActionStartInfo info;
    const TCPhaseFill fill{step.blue, &info, minion};
    const int32_t minionNumber =
        minion->StartBlueMinionResurrectAction(MakeActionRequest(kActionRequestPhaseFill, fill));
    const int32_t patientNumber =
        patient->StartMinionResurrectedAction(MakeActionRequest(kActionRequestPhase, step.patient));
    ASSERT_GE(minionNumber, 0) << step.blue.phase;
    ASSERT_GE(patientNumber, 0) << step.patient.phase;
    ASSERT_EQ(info.resource.Get(), blue);
    if (step.blue.phase == 0) pickUpLength = info.duration;
    const size_t before = minionLog.entries.size();
    if (step.blue.durationMode == 1) {
      // The lead-in runs until the patient has landed; then both sides
      // break off for the resurrection.
      for (int i = 0; i < 10; ++i) Tick();
      EXPECT_EQ(minionLog.entries.size(), before) << "the lead-in has no end of its own";
      ASSERT_GE(minion->QueueInterruptAction(), 0);
      ASSERT_GE(patient->QueueInterruptAction(), 0);
      for (int i = 0; i < 10 && minionLog.entries.size() < before + 2; ++i) Tick();
      ASSERT_EQ(minionLog.entries.size(), before + 2) << "the lead-in and the interrupt";
      continue;
    }
    for (int i = 0; i < 200 && minionLog.entries.size() == before; ++i) Tick();
    ASSERT_EQ(minionLog.entries.size(), before + 1) << step.blue.phase;
  }
  EXPECT_EQ(pickUpLength, 1000000);
  // The same events at the same ticks on both sides.
  EXPECT_EQ(minionLog.entries, patientLog.entries);
  ASSERT_EQ(minionLog.entries.size(), 6u);
  for (const std::string& e : minionLog.entries) EXPECT_EQ(e.substr(0, 2), "3@") << e;
  EXPECT_EQ(minion->actionControl.GetCurrentAction(), nullptr);
  EXPECT_EQ(patient->actionControl.GetCurrentAction(), nullptr);
}

}  // namespace
