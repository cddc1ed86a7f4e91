/*
 * Checks how a model attached to a skeleton takes over its pose, and what new models contain.
 * Frames are matched by name into a list that gives, for each matrix index of the attached set,
 * the skeleton's index or -1; that list then picks matrices out of the skeleton's pose. The last
 * test covers the empty state of plain and composed models and one composed item.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "render/Models/REComposedModel.h"
#include "render/Models/REModelResource.h"
#include "render/Module/RenderModule.h"
#include "testsupport/DebugCapture.h"

namespace {

// Frames as roots with the given matrix indices (-1: none).
void AddFrames(TREModelFrameSet* set, std::initializer_list<std::pair<const char*, int32_t>> frames) {
  for (const auto& [name, index] : frames) {
    const int32_t f = set->AddFrame(IdentityMatrix(), name, -1);
    set->GetFrame(f).matrixIndex = index;
  }
  // The matrix indices were written straight into the frames, so what the set derives from them
  // has to be rebuilt before it is used.
  set->RebuildDerived();
}

TEST(FrameSetMapping, AttachedFramesFindTheSkeletonsByName) {
  TREModelFrameSet skeleton;
  AddFrames(&skeleton, {{"Root", 0}, {"Pelvis", 1}, {"Spine", 2}});
  TREModelFrameSet armour;
  AddFrames(&armour, {{"spine", 0}, {"pelvis", 2}, {"Buckle", 1}, {"Strap", -1}});
  TEIntList map;
  // A leftover entry, to show that the mapping clears the list first.
  map.Add(42);
  ASSERT_EQ(EConstructModelFrameSetMapping(&map, &skeleton, &armour), 0);
  ASSERT_EQ(map.GetCount(), 3);
  // The position is the armour's matrix index and the value the skeleton's: "spine" has 0 here and
  // 2 there. Case is ignored, and "Strap" adds no entry because it has no index.
  EXPECT_EQ(map.GetAt(0), 2);
  EXPECT_EQ(map.GetAt(1), -1);  // the skeleton has no buckle
  EXPECT_EQ(map.GetAt(2), 1);

  // The skeleton's pose seen by the armour.
  TEMatrix4x4 skeletonMatrices[3];
  // Matrix i moves by i along y, so the y of a mapped matrix tells which skeleton matrix it came
  // from.
  for (int32_t i = 0; i < 3; ++i) MatrixFromTranslation(&skeletonMatrices[i], {0.0f, static_cast<float>(i), 0.0f});
  TREModelPose pose;
  pose.matrices = skeletonMatrices;
  pose.matrixCount = 3;
  TEMatrixList4x4 list;
  TREModelPose mapped;
  ASSERT_EQ(BuildMappedPose(&mapped, &list, &pose, &map), 0);
  EXPECT_EQ(mapped.matrices[0].m[3][1], 2.0f);
  // An entry of -1 gives the identity.
  EXPECT_EQ(std::memcmp(&mapped.matrices[1], &IdentityMatrix(), sizeof(TEMatrix4x4)), 0);

  // Without matrix indices: an empty map, no failure.
  TREModelFrameSet plain;
  AddFrames(&plain, {{"Cape", -1}});
  EXPECT_EQ(EConstructModelFrameSetMapping(&map, &skeleton, &plain), 0);
  EXPECT_EQ(map.GetCount(), 0);
  // The list must come back empty even when the call fails for want of a skeleton.
  map.Add(1);
  EXPECT_EQ(EConstructModelFrameSetMapping(&map, nullptr, &plain), -1);
  EXPECT_EQ(map.GetCount(), 0);
}

TEST(FrameSetMapping, TwoCounterpartsForOneIndexAreAmbiguous) {
  TREModelFrameSet skeleton;
  AddFrames(&skeleton, {{"Pelvis", 0}, {"Spine", 1}});
  TREModelFrameSet attached;
  // Frames may share an index if they lead to the same skeleton index, as "Pelvis" and "PELVIS"
  // both lead to 0. "Tail" shares index 1 with "Spine" but has no counterpart, which disagrees
  // with the 1 already found and stops the mapping.
  AddFrames(&attached, {{"Spine", 1}, {"Pelvis", 0}, {"PELVIS", 0}, {"Tail", 1}, {"Neck", 2}});
  testsupport::DebugCapture log;
  TEIntList map;
  EXPECT_EQ(EConstructModelFrameSetMapping(&map, &skeleton, &attached), -1);
  EXPECT_TRUE(log.Contains(1, "EConstructModelFrameSetMapping(): ambiguous mapping for frame 'Tail'!\n"));
  ASSERT_EQ(map.GetCount(), 3);
  EXPECT_EQ(map.GetAt(0), 0);
  EXPECT_EQ(map.GetAt(1), 1);
  EXPECT_EQ(map.GetAt(2), -1);  // not reached
}

TEST(ComposedModels, StartEmpty) {
  ASSERT_GE(InitRenderEngineModule(), 0);
  TREModel plain;
  EXPECT_EQ(plain.scale, 1.0f);
  ASSERT_EQ(plain.matrices.GetCount(), 1);
  EXPECT_EQ(std::memcmp(plain.matrices.GetMatrices(), &IdentityMatrix(), sizeof(TEMatrix4x4)), 0);
  EXPECT_EQ(plain.GetItemCount(), 0);
  // A plain model has neither bounds nor frame set, whereas the composed model below returns a
  // zero box and an empty set.
  EXPECT_EQ(plain.GetBounds(), nullptr);
  EXPECT_EQ(plain.GetFrameSet(), nullptr);

  TERef made;
  ASSERT_GE(CreateObjectByClassId(0x41009f, made), 0);
  auto* composed = made.As<TREComposedModel>();
  ASSERT_NE(composed, nullptr);
  EXPECT_EQ(composed->GetItemCount(), 0);
  const TREOrientedBox zero{};
  EXPECT_EQ(std::memcmp(composed->GetBounds(), &zero, sizeof zero), 0);
  EXPECT_EQ(composed->GetFrameSet()->GetCount(), 0);
  EXPECT_EQ(composed->GetFrameSet()->GetFirstRoot(), -1);
  EXPECT_EQ(composed->GetItemResource(0), nullptr);
  EXPECT_EQ(composed->value, 0);

  auto* item = new TREComposedModelItem;
  TERef model;
  model.Adopt(new TREModelResource);
  item->model = model.Get();
  MatrixFromTranslation(&item->placement, {0, 0, 4});
  composed->items.Add(item);
  item->Release();
  EXPECT_EQ(composed->GetItemCount(), 1);
  EXPECT_EQ(composed->GetItemResource(0), model.Get());
  EXPECT_EQ(composed->GetItemPlacement(0)->m[3][2], 4.0f);
  // An index past the last item gives null rather than failing.
  EXPECT_EQ(composed->GetItemPlacement(1), nullptr);
  made = nullptr;
  ShutdownRenderEngineModule();
}

}  // namespace
