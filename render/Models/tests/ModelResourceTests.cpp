/*
 * Runs model resources through their life: links resolved and released, fields stored and read
 * back, bounds rebuilt from mesh vertices, and poses built from frames, a mixer or an index map.
 * Most tests take a model from MakeModel, which is already registered, resolved and in use, and
 * whose meshes are found by the names given in SetUp. The last tests store chains of 3000 frames,
 * read them back and build their poses on a worker with a small stack, to show that depth is no
 * obstacle.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "base/Resource/ELibrary.h"
#include "base/System/EThread.h"
#include "render/Models/REMixer.h"
#include "render/Models/tests/ModelFixture.h"

namespace {

using modeltest::AddMeshFrame;
using modeltest::MakeRigidMesh;
using modeltest::MakeSkinnedMesh;
using modeltest::Translation;

class ModelResources : public modeltest::ModelTest {
 protected:
  // The base SetUp goes first, because it starts the module and attaches the device to the manager
  // that Register uses. The names given here are the ones the tests link to: a skinned chain of
  // three bones, a mesh with two vertices hung one up on "Hand", the same without vertices, and a
  // unit box.
  void SetUp() override {
    ModelTest::SetUp();
    Register(MakeSkinnedMesh({"Hips", "Spine", "Chest"}), "Body");
    Register(MakeRigidMesh("Hand", Translation(0, 1, 0), {{-1, 0, 0}, {1, 2, 0}}), "Sword");
    Register(MakeRigidMesh("Hand", IdentityMatrix(), {}), "Empty");
    TREOrientedBox unit = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {1, 1, 1}, {0, 0, 0}};
    auto* collider = new TREColliderResource;
    collider->SetBoxes(&unit, 1);
    Register(collider, "Box");
  }
};

// Compares bytes, not values: 0.0 and -0.0 count as different. That suits matrices expected to be
// copied or computed in the same way.
bool ModelResourceSameMatrix(const TEMatrix4x4& a, const TEMatrix4x4& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST_F(ModelResources, LinksResolveOnceAndReleaseOnce) {
  TREModelResource* model = MakeModel({"Body", "Sword"});
  EXPECT_EQ(model->ResolveLinks(), E_FAIL);  // resolved on registration
  TREModelComponent* body = model->components.GetComponent(0);
  EXPECT_EQ(body->GetOwner(), model);
  EXPECT_NE(body->GetMesh(), nullptr);
  EXPECT_NE(body->GetMaterialInstance(), nullptr);  // in use on the manager's device
  EXPECT_EQ(model->GetDevice(), &device_);
  EXPECT_EQ(body->GetMesh()->GetUseCount(), 1);
  EXPECT_FALSE(model->HasCollider());
  // The model's links are already resolved, so a new target name takes effect at once, without
  // another ResolveLinks.
  model->collider.SetTargetByName("Box");
  EXPECT_TRUE(model->HasCollider());
  model->animation.SetTargetByName("Walk");  // nothing of that name: resolves to nothing

  EXPECT_EQ(model->ReleaseLinks(), S_OK);
  EXPECT_EQ(model->ReleaseLinks(), E_FAIL);
  EXPECT_EQ(body->GetStateFlags() & kComponentAttached, 0u);
  EXPECT_FALSE(model->HasCollider());
  EXPECT_STREQ(model->GetTypeTag(), "OBJ");

  // Use is counted apart from links. The links are gone by now, yet GetMesh still returns the
  // mesh, and it is this call that drops the material instance and takes the mesh's use count from
  // 1 to 0.
  model->ReleaseUse();
  EXPECT_EQ(body->GetMaterialInstance(), nullptr);
  EXPECT_EQ(body->GetMesh()->GetUseCount(), 0);
  model->AddUse();  // the fixture gives it back
}

TEST_F(ModelResources, StoredFieldsRoundTrip) {
  TREModelResource* model = MakeModel({"Body", "Sword"});
  model->scale = 2.0f;
  // Gives the box a value other than zero, so that the comparison after reading proves something.
  model->RebuildBounds();
  model->collider.SetTargetByName("Box");
  model->animation.SetTargetByName("Walk");
  TEMemoryStream stream;
  ASSERT_EQ(WriteObjectToStream(model, &stream), S_OK);
  stream.Seek(0, 0);
  TERef holder;
  holder.Adopt(new TREModelResource);
  auto* read = holder.As<TREModelResource>();
  ASSERT_EQ(ReadObjectFromStream(read, &stream), S_OK);
  ASSERT_EQ(read->components.GetCount(), 2);
  for (int32_t i = 0; i < 2; ++i) EXPECT_EQ(read->components.GetComponent(i)->GetOwner(), read);
  EXPECT_STREQ(read->components.GetComponent(1)->meshLink.GetReference().CStr(), "Sword");
  EXPECT_EQ(read->scale, 2.0f);
  EXPECT_EQ(std::memcmp(&read->box, &model->box, sizeof model->box), 0);
  // The read model is never registered, so its frames and maps come from the stream and not from
  // its meshes.
  EXPECT_EQ(read->frameSet.GetCount(), 4);  // Hips, Spine, Chest, Hand
  EXPECT_EQ(read->frameSet.GetMatrixCount(), 4);
  ASSERT_EQ(read->matrixMaps.GetCount(), 2);
  ASSERT_NE(read->GetMatrixMap(1), nullptr);
  // A map leads from a mesh's own matrix slots to the model's. The sword has one entry, its attach
  // frame, which has slot -1 in the mesh but a matrix of its own in the model.
  EXPECT_EQ(read->GetMatrixMap(1)->GetAt(0), read->frameSet.GetFrameMatrixIndex("Hand"));
  EXPECT_STREQ(read->collider.GetReference().CStr(), "Box");
  EXPECT_STREQ(read->animation.GetReference().CStr(), "Walk");

  // Absent fields: scale 1, a zero box, nothing else.
  TREModelResource empty;
  TEMemoryStream bare;
  ASSERT_EQ(WriteObjectToStream(&empty, &bare), S_OK);
  bare.Seek(0, 0);
  // Reads into the object that has just been filled, so the reader must replace what is there: two
  // components become none and the scale goes from 2 back to 1.
  ASSERT_EQ(ReadObjectFromStream(read, &bare), S_OK);
  EXPECT_EQ(read->scale, 1.0f);
  EXPECT_EQ(read->components.GetCount(), 0);
  const TREOrientedBox zero{};
  EXPECT_EQ(std::memcmp(&read->box, &zero, sizeof zero), 0);
}

TEST_F(ModelResources, BoundsGatherVerticesUnderTheAttachFrame) {
  TREModelResource* model = MakeModel({"Sword", "Body"});  // the skinned body has no vertices
  model->scale = 2.0f;
  model->RebuildBounds();
  // (-1, 0, 0) and (1, 2, 0) one up on the hand: centre (0, 2, 0), extents
  // (1, 1, 0), then scaled by 2.
  EXPECT_FLOAT_EQ(model->box.centre.y, 4.0f);
  EXPECT_FLOAT_EQ(model->box.extents[0], 2.0f);
  EXPECT_FLOAT_EQ(model->box.extents[1], 2.0f);
  EXPECT_FLOAT_EQ(model->box.extents[2], 0.0f);
  float radius = 0.0f;
  TEVector3 centre;
  EXPECT_EQ(model->GetBoundingSphere(&centre, &radius), 0);
  // The radius is the length of the half extents, sqrt(2 * 2 + 2 * 2 + 0), wherever the centre
  // lies.
  EXPECT_FLOAT_EQ(radius, std::sqrt(8.0f));

  // Without vertices the box is zero.
  TREModelResource* bare = MakeModel({"Empty"});
  // A stale value, so that a zero box afterwards shows that RebuildBounds wrote it even with no
  // vertices to gather.
  bare->box.extents[0] = 7.0f;
  bare->RebuildBounds();
  const TREOrientedBox zero{};
  EXPECT_EQ(std::memcmp(&bare->box, &zero, sizeof zero), 0);

  // No rebuild follows: the sphere is taken from the box as it stands, and extents 3, 4, 0 give 5.
  bare->box.extents[0] = 3.0f;
  bare->box.extents[1] = 4.0f;
  TRESphere sphere;
  bare->GetBoundingSphereRecord(&sphere);
  EXPECT_EQ(sphere.radius, 5.0f);
}

TEST_F(ModelResources, PosesFromFramesMixerAndMaps) {
  TREModelResource* model = MakeModel({"Body"});
  const TEMatrix4x4 root = Translation(10, 0, 0);
  TEMatrixList4x4 list;
  TREModelPose pose;
  // Set by the caller beforehand; BuildPose leaves it alone.
  pose.scale = 3.0f;
  ASSERT_EQ(BuildPose(&root, model, &list, &pose), &pose);
  ASSERT_EQ(pose.matrixCount, 3);
  // The pose holds pointers to the list's matrices and to the root, not copies, so both must
  // outlive it.
  EXPECT_EQ(pose.matrices, list.GetMatrices());
  EXPECT_EQ(pose.root, &root);
  EXPECT_EQ(pose.scale, 3.0f);
  const int32_t chest = model->frameSet.GetFrameMatrixIndex("Chest");
  EXPECT_EQ(pose.matrices[chest].m[3][1], 2.0f);  // model space: two bones up

  // The mixer's matrices without tracks are the rest pose.
  TREAnimationMixer mixer;
  TEMatrixList4x4 animated;
  TREModelPose record;
  EXPECT_EQ(BuildAnimatedPoseRecord(&root, &mixer, &record, model, &animated), 0);
  ASSERT_EQ(record.matrixCount, 3);
  EXPECT_TRUE(ModelResourceSameMatrix(record.matrices[chest], pose.matrices[chest]));
  EXPECT_EQ(BuildAnimatedPose(nullptr, model, &mixer), -1);

  // A map through the pose: entries outside its matrices read the identity.
  TEIntList map;
  // The pose has three matrices, 0 to 2, so -1 and 7 fall outside on either side.
  for (int32_t entry : {chest, -1, 7, 0}) map.Add(entry);
  // A list of its own, because the source pose still points into the first one.
  TEMatrixList4x4 mappedList;
  TREModelPose mapped;
  ASSERT_EQ(BuildMappedPose(&mapped, &mappedList, &pose, &map), 0);
  ASSERT_EQ(mapped.matrixCount, 4);
  EXPECT_EQ(mapped.scale, 3.0f);
  EXPECT_EQ(mapped.root, &root);
  EXPECT_TRUE(ModelResourceSameMatrix(mapped.matrices[0], pose.matrices[chest]));
  EXPECT_TRUE(ModelResourceSameMatrix(mapped.matrices[1], IdentityMatrix()));
  EXPECT_TRUE(ModelResourceSameMatrix(mapped.matrices[2], IdentityMatrix()));
  EXPECT_TRUE(ModelResourceSameMatrix(mapped.matrices[3], pose.matrices[0]));
  // Without a map the call fails but still resets the pose, so nothing of the earlier mapping is
  // left in it.
  EXPECT_EQ(BuildMappedPose(&mapped, &mappedList, &pose, nullptr), -1);
  EXPECT_EQ(mapped.scale, 1.0f);
  EXPECT_EQ(mapped.matrixCount, 0);
  EXPECT_EQ(mapped.matrices, nullptr);

  // A model without matrix indices gives a pose without matrices.
  TREModelResource bare;
  TEMatrixList4x4 none;
  // The pose still holds the three matrices from above; the failing call has to clear them.
  EXPECT_EQ(BuildPose(&root, &bare, &none, &pose), nullptr);
  EXPECT_EQ(pose.matrixCount, 0);
  EXPECT_EQ(pose.matrices, nullptr);
  EXPECT_EQ(none.GetCount(), 0);
}

TEST_F(ModelResources, FrameSetsCompatibleComparesNamesExactly) {
  TREModelResource a, b, c;
  for (TREModelResource* model : {&a, &b, &c}) {
    const int32_t hips = model->frameSet.AddFrame(IdentityMatrix(), "Hips", -1);
    model->frameSet.AssignMatrixIndex(hips);
    model->frameSet.AddFrame(IdentityMatrix(), model == &c ? "SPINE" : "Spine", hips);
  }
  b.frameSet.AddFrame(IdentityMatrix(), "Chest", 1);
  // The order of arguments matters: the second set may have frames beyond those of the first, but
  // not fewer. Here b has "Chest" in addition to the two frames of a.
  EXPECT_TRUE(FrameSetsCompatible(&a, &b));
  EXPECT_FALSE(FrameSetsCompatible(&b, &a));  // fewer frames
  EXPECT_FALSE(FrameSetsCompatible(&a, &c));  // case differs
  EXPECT_FALSE(FrameSetsCompatible(&a, nullptr));
}

TEST_F(ModelResources, AMeshNamesItsDefaultMaterialThroughAMaterialLink) {
  TREMeshResource mesh;
  EXPECT_TRUE(mesh.defaultMaterial.IsKindOf(TREMaterialLink::kClassId));
  // The fixture's material is of a derived class, so acceptance goes by kind and not by exact
  // class.
  EXPECT_TRUE(mesh.defaultMaterial.AcceptsResource(material_));
  EXPECT_FALSE(mesh.defaultMaterial.AcceptsResource(&mesh));
}

TEST_F(ModelResources, OwnLibraryReferencesNameTheModelsLibrary) {
  TERef library;
  library.Adopt(new TELibrary);
  library.As<TELibrary>()->SetName(nullptr, "SYSTEM");
  TREModelResource model;
  auto* component = new TREModelComponent;
  // Empty brackets stand for the model's own library and are filled in with its name once
  // SetLibrary has given it one. A reference without brackets, like "Paint", stays as it is.
  component->meshLink.SetTargetByName("[]Body");
  component->materialLink.SetTargetByName("Paint");
  model.components.Add(component);
  component->Release();
  model.collider.SetTargetByName("[]Box");
  model.animation.SetTargetByName("[]Walk");
  model.SetLibrary(library.As<TELibrary>());
  model.ExpandLinkReferences();
  EXPECT_STREQ(component->meshLink.GetReference().CStr(), "[SYSTEM]Body");
  EXPECT_STREQ(component->materialLink.GetReference().CStr(), "Paint");
  EXPECT_STREQ(model.collider.GetReference().CStr(), "[SYSTEM]Box");
  EXPECT_STREQ(model.animation.GetReference().CStr(), "[]Walk");  // not among the expanded links
  model.SetLibrary(nullptr);
  model.ExpandLinkReferences();  // lets go of the library
}

// Runs the body on a worker with the simulation thread's stack (128 KB), where
// the engine builds poses and frame sets.
class SimulationStackThread : public TEThread {
 public:
  // Waits for the worker to finish, so the body may capture the caller's locals by reference and
  // the caller can check the results afterwards.
  static void RunOn(std::function<void()> body) {
    SimulationStackThread thread(std::move(body));
    thread.Start(0);
    thread.WaitUntilFinished();
  }
  // Stops the thread here and not in the base destructor, since body_ and this Run are gone by the
  // time that one runs.
  ~SimulationStackThread() override { StopAndWait(); }
  int32_t Run() override {
    body_();
    return 0;
  }

 private:
  // The size must be set before Start creates the thread.
  explicit SimulationStackThread(std::function<void()> body) : body_(std::move(body)) { SetStackSize(0x20000); }
  std::function<void()> body_;
};

class ThreadedModelChains : public modeltest::ModelTest {
 protected:
  // On a stack of 131072 bytes, a walk recursing once per frame would have about 43 bytes for each
  // level and would overflow.
  static constexpr int32_t kChain = 3000;

  // Reads the stored object into `into` with the object's own reader.
  static void StoreAndRead(TEObject* from, TEObject* into) {
    // A failed ASSERT leaves only this helper, so the callers check the frame count themselves.
    TEMemoryStream stream;
    ASSERT_EQ(WriteObjectToStream(from, &stream), S_OK);
    stream.Seek(0, 0);
    ASSERT_EQ(ReadObjectFromStream(into, &stream), S_OK);
  }
};

TEST_F(ThreadedModelChains, AStoredChainOfThousandsOfFramesPosesOnTheSimulationStack) {
  TREModelResource written;
  written.frameSet.Suspend();
  // Each frame becomes the parent of the next, which makes the depth equal to the count. Each also
  // gets a matrix index, without which the pose would have no matrix for it.
  for (int32_t i = 0, parent = -1; i < kChain; ++i) {
    parent = written.frameSet.AddFrame(Translation(0, 1, 0), ("Bone" + std::to_string(i)).c_str(), parent);
    written.frameSet.AssignMatrixIndex(parent);
  }
  written.frameSet.Resume();
  TERef holder;
  holder.Adopt(new TREModelResource);
  auto* model = holder.As<TREModelResource>();
  StoreAndRead(&written, model);
  ASSERT_EQ(model->frameSet.GetCount(), kChain) << "the reader's link checks take a chain";

  const TEMatrix4x4 root = IdentityMatrix();
  TEMatrixList4x4 list;
  TREModelPose pose;
  TREModelPose* built = nullptr;
  SimulationStackThread::RunOn([&] { built = BuildPose(&root, model, &list, &pose); });
  ASSERT_EQ(built, &pose);
  ASSERT_EQ(pose.matrixCount, kChain);
  EXPECT_EQ(pose.matrices[0].m[3][1], 1.0f);
  // Frame i lies i + 1 up, so the last one is at 3000; whole numbers this small are exact in a
  // float.
  EXPECT_EQ(pose.matrices[kChain - 1].m[3][1], static_cast<float>(kChain));
}

TEST_F(ThreadedModelChains, AStoredMeshChainMergesIntoTheModelOnTheSimulationStack) {
  TREMeshResource written;
  for (int32_t i = 0, parent = -1; i < kChain; ++i) {
    parent = AddMeshFrame(written.frameSet, ("Bone" + std::to_string(i)).c_str(), parent, i, Translation(0, 1, 0));
    written.frameSet.boneOffsets.Add(IdentityMatrix());
  }
  auto* mesh = new TREMeshResource;
  StoreAndRead(&written, mesh);
  Register(mesh, "Chain");
  ASSERT_EQ(mesh->frameSet.frames.size(), static_cast<size_t>(kChain));
  TREModelResource* model = MakeModel({"Chain"});

  const TEMatrix4x4 root = IdentityMatrix();
  TEMatrixList4x4 list;
  TREModelPose pose;
  TREModelPose* built = nullptr;
  SimulationStackThread::RunOn([&] {
    // MakeModel has already built the frame set once on the test's thread. Building it again here
    // must replace those frames, not add to them, so the count stays 3000.
    model->RebuildFrameSet();
    built = BuildPose(&root, model, &list, &pose);
  });
  ASSERT_EQ(model->frameSet.GetCount(), kChain);
  EXPECT_EQ(model->frameSet.GetFrame(kChain - 1).parent, kChain - 2);
  // Lookup by name ignores case, unlike FrameSetsCompatible.
  EXPECT_EQ(model->frameSet.FindFrame("BONE17"), 17);
  ASSERT_EQ(built, &pose);
  ASSERT_EQ(pose.matrixCount, kChain);
  // Looked up by name, so the test does not rely on matrix indices following the order of frames.
  const int32_t last = model->frameSet.GetFrameMatrixIndex(("Bone" + std::to_string(kChain - 1)).c_str());
  ASSERT_GE(last, 0);
  EXPECT_EQ(pose.matrices[last].m[3][1], static_cast<float>(kChain));
}

}  // namespace
