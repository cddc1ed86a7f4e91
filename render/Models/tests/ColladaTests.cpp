/*
 * Stores Collada objects and reads them back to check what survives. A file with meshes,
 * animations and string lists goes through a memory stream and is rebuilt from its class id, while
 * a lone material goes through an archive. Another test reads a mixed object list into a typed
 * list. The fixture starts the render module before each test and shuts it down after.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "render/Models/RECollada.h"
#include "render/Module/RenderModule.h"
#include "testsupport/ArchiveIO.h"

namespace {

class ColladaObjects : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_GE(InitRenderEngineModule(), 0); }
  void TearDown() override { ShutdownRenderEngineModule(); }
};

TEST_F(ColladaObjects, AFileRoundTripsInOrder) {
  TREColladaFile file;
  file.name = "knight.dae";
  for (const char* name : {"Body", "Helmet", "Sword"}) {
    auto* mesh = new TREColladaMesh;
    mesh->name = name;
    mesh->secondName = "geometry";
    TREMeshFrame frame = {};
    std::strncpy(frame.name, name, sizeof frame.name - 1);
    // Zero is a valid frame index, so the zeroed struct alone would link this frame to itself; -1
    // means no link.
    frame.matrixIndex = frame.hitBoxIndex = frame.parent = frame.nextSibling = frame.firstChild = -1;
    mesh->frames.frames.push_back(frame);
    // The frame just added, at index 0, becomes the root of the mesh's hierarchy.
    mesh->frames.frameIndexA = 0;
    file.meshes.Add(mesh);
    // The list holds its own reference after Add, so the one from new is given up here.
    mesh->Release();
  }
  for (const char* name : {"Walk", "Run"}) {
    auto* animation = new TREColladaAnimation;
    animation->name = name;
    auto* track = new TREAnimation;
    track->name = "Hips";
    track->duration = 1000;
    animation->tracks.Add(track);
    track->Release();
    file.animations.Add(animation);
    animation->Release();
  }
  file.firstStrings.Add("lambert1", 0);
  file.secondStrings.Add("Hips", 3);

  TEMemoryStream stream;
  TERef written(&file);
  ASSERT_EQ(WriteObjectWithClassToStream(&stream, written), S_OK);
  written = nullptr;
  // Writing leaves the stream at its end; reading has to start from the beginning again.
  stream.Seek(0, 0);
  TERef read;
  ASSERT_EQ(ReadObjectWithClassFromStream(read, &stream), S_OK);  // made by class id
  auto* copy = read.As<TREColladaFile>();
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->name.CStr(), "knight.dae");
  ASSERT_EQ(copy->meshes.GetCount(), 3);
  const char* meshes[] = {"Body", "Helmet", "Sword"};
  for (int32_t i = 0; i < 3; ++i) {
    auto* mesh = static_cast<TREColladaMesh*>(copy->meshes.GetItem(i));
    EXPECT_STREQ(mesh->name.CStr(), meshes[i]);
    EXPECT_STREQ(mesh->secondName.CStr(), "geometry");
    ASSERT_EQ(mesh->frames.frames.size(), 1u);
    EXPECT_STREQ(mesh->frames.frames[0].name, meshes[i]);
  }
  // Order matters here: "Walk" was added first, so item 1 must be "Run".
  ASSERT_EQ(copy->animations.GetCount(), 2);
  auto* run = static_cast<TREColladaAnimation*>(copy->animations.GetItem(1));
  EXPECT_STREQ(run->name.CStr(), "Run");
  ASSERT_NE(run->tracks.GetAnimation(0), nullptr);
  EXPECT_EQ(run->tracks.GetAnimation(0)->duration, 1000);
  EXPECT_STREQ(copy->firstStrings.GetItem(0)->CStr(), "lambert1");
  EXPECT_STREQ(copy->secondStrings.GetItem(0)->CStr(), "Hips");  // the texts (the stored form keeps no values)
  // No field 33: the hierarchy has no root and no attach frame.
  EXPECT_TRUE(copy->frames.frames.empty());
  EXPECT_EQ(copy->frames.frameIndexA, -1);
  EXPECT_EQ(copy->frames.frameIndexB, -1);

  TREColladaMaterial material;
  material.name = "steel";
  material.strings.Add("diffuse.dds", 0);
  const std::vector<uint8_t> bytes = testsupport::WriteArchive(material);
  TREColladaMaterial back;
  ASSERT_TRUE(testsupport::ReadArchive(back, bytes));
  EXPECT_STREQ(back.name.CStr(), "steel");
  EXPECT_STREQ(back.strings.GetItem(0)->CStr(), "diffuse.dds");
}

TEST_F(ColladaObjects, ListsTakeTheirOwnKindOnly) {
  TEObjectList mixed;
  TERef mesh;
  mesh.Adopt(new TREColladaMesh);
  TERef material;
  // Adopt takes over the reference from new, so no Release follows as it does after a plain
  // pointer is added to a list.
  material.Adopt(new TREColladaMaterial);
  // The material goes in first, so the reader has to pass over a foreign object and still find the
  // mesh behind it.
  mixed.Add(material.Get());
  mixed.Add(mesh.Get());
  TEMemoryStream stream;
  ASSERT_EQ(WriteObjectToStream(&mixed, &stream), S_OK);
  stream.Seek(0, 0);
  TREColladaMeshList meshes;
  ASSERT_EQ(ReadObjectFromStream(&meshes, &stream), S_OK);
  ASSERT_EQ(meshes.GetCount(), 1);
  EXPECT_TRUE(meshes.GetItem(0)->IsKindOf(TREColladaMesh::kClassId));
  // Empties the list while both references above still hold the objects.
  mixed.SetCount(0);
}

}  // namespace
