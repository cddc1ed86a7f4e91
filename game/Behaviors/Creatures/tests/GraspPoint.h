// A victim held at a grasp point of its holder's attach tracker, for the
// tests of the creatures that seize their prey.
#pragma once
#include <gtest/gtest.h>

#include "game/Behaviors/Creatures/GraspBehavior.h"
#include "game/Characters/Core/Character.h"
#include "game/Entity/Core/AttachTracker.h"

namespace grasptest {

// Adds one grasp point to the tracker kind, binds the holder's tracker to it
// and attaches the victim there.
inline void HoldAtGraspPoint(TCharacterE* holder, TCharacterE* victim, TAttachTrackerR* trackerKind,
                             TAttachPlacement* placement, const TEVector3& at = {0.0f, 3.0f, 0.0f}) {
  auto* point = new TAttachPoint;
  point->position = at;
  point->type = TGraspB::kGraspAttachPointType;
  trackerKind->points.Add(point);
  point->Release();
  auto* prop = new TATRAttachPointProp;
  prop->type = TGraspB::kGraspAttachPointType;
  trackerKind->props.Add(prop);
  prop->Release();
  ASSERT_EQ(holder->attachParent.Bind(holder, trackerKind, placement), 0);
  holder->stateFlags &= ~TCharacterE::kStateNoAttachPoint;
  const int32_t key =
      victim->attachChild.RequestAttach(TGraspB::kGraspAttachPointType, 0, holder, nullptr, nullptr, nullptr);
  ASSERT_GE(key, 0);
  ASSERT_TRUE(victim->attachChild.AttachRequest(key, false));
}

}  // namespace grasptest
