// The game entity resources: their fields over archives (with the
// document's significance default), the property order, the minimap marker
// link, the component test and the attach point preview.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/Object/EProperty.h"
#include "base/Resource/EResource.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Entity/Core/MinimapMarker.h"
#include "game/Entity/Core/tests/EntityTestSupport.h"
#include "kz/World/KZResourceScript.h"
#include "render/Device/REDebugRenderer.h"
#include "render/Models/REModelResource.h"
#include "testsupport/DebugCapture.h"
#include "testsupport/ModelNodes.h"

namespace {

class GameEntityResourceTest : public ::testing::Test {
 protected:
  // Objects can be created by class id only once their classes are registered. This runs before
  // each test, so registration is repeated within one process.
  void SetUp() override {
    RegisterLocalEntityClasses();
    RegisterComponentClasses();
    RegisterResourceScriptClasses();
  }
};

// Stands in for the document that a reader asks when a field is absent. It knows a single name;
// returning false tells the reader that there is no document default for the others.
class SignificanceDefaults : public TEStorageDefaults {
 public:
  bool GetIntDefault(const char* name, int32_t* out) override {
    if (std::strcmp(name, "Significance") != 0) return false;
    *out = 4;
    return true;
  }
};

TEST_F(GameEntityResourceTest, AResourceReadBackKeepsItsFieldsAndTheBase) {
  TLocalEntityResource resource;
  resource.SetName("Barrel");
  resource.screenName = "Old Barrel";
  resource.impactMaterial = 3;
  resource.localizedScreenName.SetKey("BARREL");
  // These settings differ from the defaults checked in the next test (visibility 1, walkplane 1,
  // projectiles 1, significance 0), so a field lost in writing or reading cannot pass unnoticed.
  resource.global.playerVisibility = 3;
  resource.global.alwaysShowIcon = 1;
  resource.global.walkplaneOnScanner = 0;
  resource.global.blockMassiveProjectiles = 0;
  resource.global.significance = 2;
  resource.global.multiplayer.lockoutGroup = 5;
  resource.global.minimapMarker.SetResourceId(12);
  resource.helper.userData.nextIndex = 6;
  const uint8_t chunk[] = {1, 2, 3};
  ASSERT_TRUE(resource.helper.creationScript.SetChunk(chunk, 3));
  TEMemoryStream stream;
  ASSERT_EQ(WriteObjectToStream(&resource, &stream), S_OK);

  // Read into a fresh object, so what matches below can have come only from the archive or from a
  // default.
  TLocalEntityResource copy;
  ASSERT_EQ(ReadObjectFromMemory(&copy, stream.GetBuffer(), stream.GetSize()), S_OK);
  EXPECT_STREQ(copy.GetName().CStr(), "Barrel");
  EXPECT_STREQ(copy.screenName.CStr(), "Old Barrel");
  EXPECT_EQ(copy.impactMaterial, 3);
  EXPECT_STREQ(copy.localizedScreenName.GetKey().CStr(), "BARREL");
  EXPECT_EQ(copy.global.playerVisibility, 3);
  EXPECT_EQ(copy.global.alwaysShowIcon, 1);
  EXPECT_EQ(copy.global.walkplaneOnScanner, 0);
  EXPECT_EQ(copy.global.blockMassiveProjectiles, 0);
  EXPECT_EQ(copy.global.significance, 2);
  EXPECT_EQ(copy.global.multiplayer.lockoutGroup, 5);
  EXPECT_EQ(copy.global.minimapMarker.GetResourceId(), 12);
  EXPECT_EQ(copy.helper.userData.nextIndex, 6);
  EXPECT_EQ(copy.helper.creationScript.GetChunkSize(), 3);
}

// A global record as data written without field 48 holds it.
class GlobalWithoutSignificance : public TLocalEntityGlobalResource {
 public:
  void SerializeFields(TEStorageStream* stream) override {
    // Calls the root class and skips the direct base on purpose: the direct base would write the
    // full record, field 48 included, and the case of an absent field would be gone.
    TEObject::SerializeFields(stream);
    stream->SerializeEnumDefault(&playerVisibility, 4, 1, 42);
  }
};

TEST_F(GameEntityResourceTest, AbsentFieldsKeepTheDefaultsAndSignificanceComesFromTheDocument) {
  // A resource written without its global record keeps the defaults.
  TKZLocalEntityResource bare;
  TEMemoryStream bareStream;
  ASSERT_EQ(WriteObjectToStream(&bare, &bareStream), S_OK);
  // The caller supplies the object to fill, which is how an archive written from the engine's base
  // resource can be read into the game's derived one.
  TLocalEntityResource read;
  ASSERT_EQ(ReadObjectFromMemory(&read, bareStream.GetBuffer(), bareStream.GetSize()), S_OK);
  EXPECT_EQ(read.global.blockMassiveProjectiles, 1);
  EXPECT_EQ(read.global.playerVisibility, 1);
  EXPECT_EQ(read.global.walkplaneOnScanner, 1);
  EXPECT_EQ(read.global.significance, 0);

  // A record without field 48: 0, or the document's default.
  GlobalWithoutSignificance written;
  // Not the default of 1, so finding 2 after the read shows that the record was really read and
  // just lacks the other fields.
  written.playerVisibility = 2;
  TEMemoryStream stream;
  ASSERT_EQ(WriteObjectToStream(&written, &stream), S_OK);
  TLocalEntityGlobalResource plain;
  // A leftover value: the read must replace it with 0, which shows that an absent field is reset
  // and not left as it was.
  plain.significance = 3;
  ASSERT_EQ(ReadObjectFromMemory(&plain, stream.GetBuffer(), stream.GetSize()), S_OK);
  EXPECT_EQ(plain.playerVisibility, 2);
  EXPECT_EQ(plain.significance, 0);

  // The same bytes again, this time through a reader built by hand, because the provider has to be
  // set on the reader before the object is serialized.
  TEDataReadStream data(stream.GetBuffer(), stream.GetSize());
  TEReadStorageStream reader(&data);
  SignificanceDefaults defaults;
  reader.SetDefaultProvider(&defaults);
  TLocalEntityGlobalResource withDocument;
  withDocument.Serialize(&reader);
  EXPECT_EQ(reader.GetError(), S_OK);
  // The bytes gave 0 above; the 4 can come only from the provider.
  EXPECT_EQ(withDocument.significance, 4);
}

TEST_F(GameEntityResourceTest, TruncatedAndDamagedArchivesReadSafely) {
  TLocalEntityResource resource;
  resource.screenName = "Crate";
  resource.global.multiplayer.lockoutGroup = 2;
  TEMemoryStream stream;
  ASSERT_EQ(WriteObjectToStream(&resource, &stream), S_OK);
  const uint8_t* bytes = stream.GetBuffer();
  // A copy of its own, so that cuts and flips start from the same intact bytes in each pass.
  const std::vector<uint8_t> whole(bytes, bytes + stream.GetSize());
  // Supplies the values to compare with, so the checks hold even if a default changes.
  const TLocalEntityResource defaults;
  // Every cut short of the whole is a failed read; what it read is either
  // the written value or the default, field by field.
  for (size_t cut = 0; cut < whole.size(); ++cut) {
    SCOPED_TRACE(testing::Message() << "cut at " << cut);
    TLocalEntityResource read;
    // The cut is passed as the archive's size, from 0 (empty) to one byte short of the whole.
    EXPECT_NE(ReadObjectFromMemory(&read, whole.data(), static_cast<int32_t>(cut)), S_OK);
    const std::string name = read.screenName.CStr();
    // A text is taken whole or not at all: a part such as "Cra" would fail here.
    EXPECT_TRUE(name == "Crate" || name == defaults.screenName.CStr()) << name;
    const int32_t group = read.global.multiplayer.lockoutGroup;
    EXPECT_TRUE(group == 2 || group == defaults.global.multiplayer.lockoutGroup) << group;
    // The resource was written without components, so a cut must not make any appear.
    EXPECT_EQ(read.dynamicComponents.GetCount(), 0);
  }
  // The counterpart to the cuts: at full length the same bytes read without error, so the failures
  // above come from the missing end.
  TLocalEntityResource complete;
  ASSERT_EQ(ReadObjectFromMemory(&complete, whole.data(), static_cast<int32_t>(whole.size())), S_OK);
  EXPECT_STREQ(complete.screenName.CStr(), "Crate");
  EXPECT_EQ(complete.global.multiplayer.lockoutGroup, 2);
  // Every byte flipped in turn: whatever is read holds only component
  // resources, texts and a script chunk no larger than the archive, and can
  // spawn its entity.
  for (size_t at = 0; at < whole.size(); ++at) {
    SCOPED_TRACE(testing::Message() << "flipped at " << at);
    std::vector<uint8_t> damaged = whole;
    // Exclusive or with a nonzero value changes the byte whatever it held. The vector is copied
    // anew in each pass, so exactly one byte differs from the whole.
    damaged[at] ^= 0x5A;
    TLocalEntityResource read;
    // The result is ignored, since a changed byte may spoil the archive or merely alter a value;
    // the checks below must hold in both cases.
    ReadObjectFromMemory(&read, damaged.data(), static_cast<int32_t>(damaged.size()));
    for (int32_t i = 0; i < read.dynamicComponents.GetCount(); ++i)
      ASSERT_TRUE(read.dynamicComponents.GetItem(i)->IsKindOf(TKZEComponentR::kClassId));
    // A damaged length must not yield a text longer than the data that could have held it.
    EXPECT_LE(read.screenName.Length(), static_cast<int32_t>(whole.size()));
    EXPECT_LE(read.helper.creationScript.GetChunkSize(), static_cast<int32_t>(whole.size()));
    read.ResolveLinks();
    // Declared after the resource, so the entity is let go before the resource that spawned it.
    // Nothing is asserted about the spawn: it has to finish without bringing the test down.
    TERef spawned;
    read.SpawnEntity(spawned);
  }
}

TEST_F(GameEntityResourceTest, PropertiesFollowTheBaseInTheirOrder) {
  TLocalEntityResource resource;
  TEPropertyInfoList list;
  EnumerateObjectProperties(&resource, &list);
  std::vector<std::string> names;
  for (int32_t i = 0; i < list.count; ++i) names.push_back(list.items[i].name);
  // Guards the next line, where stepping back four from the end of a shorter list would be
  // undefined.
  ASSERT_GE(names.size(), 4u);
  // Comparing the tail alone leaves the base free to have any number of properties, as long as
  // these four come after them in this order.
  const std::vector<std::string> last(names.end() - 4, names.end());
  EXPECT_EQ(last, (std::vector<std::string>{"Screen Name", "Localized Screen Name", "Impact Material Type", "Global"}));

  TEPropertyInfoList globals;
  EnumerateObjectProperties(&resource.global, &globals);
  std::vector<std::string> globalNames;
  for (int32_t i = 0; i < globals.count; ++i) globalNames.push_back(globals.items[i].name);
  // The global record is compared in full, so a property added to it or moved must be entered here
  // as well.
  EXPECT_EQ(globalNames, (std::vector<std::string>{"Minimap Marker", "Player Visibility Test Participation",
                                                   "Always show icon", "Walkplane on scanner", "Significance",
                                                   "Multiplayer", "Block Massive Projectiles"}));
}

TEST_F(GameEntityResourceTest, LinksAttachTheMinimapMarkerAmongTheGameMarkers) {
  TEResourceList markers;
  TERef first = Adopted(new TMinimapMarkerR);
  TERef second = Adopted(new TMinimapMarkerR);
  // One marker gets just an id and the other just a name, so each of the two ways to find a marker
  // has one possible match.
  static_cast<TEResource*>(first.Get())->SetId(7);
  static_cast<TEResource*>(second.Get())->SetName("Tower");
  markers.Add(first.Get());
  markers.Add(second.Get());
  // The list is registered by address and not handed over, so it has to stay alive until it is
  // taken out at the end of the test.
  SetMinimapMarkerResources(&markers);

  TLocalEntityResource resource;
  resource.global.minimapMarker.SetResourceId(7);
  EXPECT_GE(resource.ResolveLinks(), 0);
  EXPECT_EQ(resource.GetMinimapMarker(), first.Get());
  // Releasing drops the found marker but not the id; the getter answers none until links are
  // resolved again.
  EXPECT_EQ(resource.ReleaseLinks(), 0);
  EXPECT_EQ(resource.GetMinimapMarker(), nullptr);

  // The id is set to -1 so that the name decides; with 7 still in place the first marker would
  // match.
  resource.global.minimapMarker.SetResourceId(-1);
  resource.global.minimapMarker.SetTargetName("Tower");
  resource.ResolveLinks();
  EXPECT_EQ(resource.GetMinimapMarker(), second.Get());
  resource.global.minimapMarker.SetTargetName("Gate");
  // Resolved again without a release in between: a name that matches nothing must also drop the
  // marker found before.
  resource.ResolveLinks();
  EXPECT_EQ(resource.GetMinimapMarker(), nullptr);
  resource.ReleaseLinks();
  // Taken out before the local list is destroyed, or the shared pointer would be left dangling for
  // later tests.
  SetMinimapMarkerResources(nullptr);
}

TEST_F(GameEntityResourceTest, ComponentsAcceptOnlyGameEntityResources) {
  // Shows that a component can refuse through its list test alone: the same game resource that the
  // plain component accepts is turned down below.
  class Refusing : public TLocalEntityComponentR {
   public:
    bool AcceptsComponentList(TEObject*) override { return false; }
  };
  TERef component = Adopted(new TLocalEntityComponentR);
  TERef refusing = Adopted(new Refusing);
  TLocalEntityResource game;
  TKZLocalEntityResource engine;
  auto* c = static_cast<TLocalEntityComponentR*>(component.Get());
  EXPECT_TRUE(c->AcceptsResource(&game));
  // The engine's base resource is not enough: the test is for the game's own resource class, and
  // null fails it too.
  EXPECT_FALSE(c->AcceptsResource(&engine));
  EXPECT_FALSE(c->AcceptsResource(nullptr));
  EXPECT_FALSE(static_cast<TLocalEntityComponentR*>(refusing.Get())->AcceptsResource(&game));
}

TEST_F(GameEntityResourceTest, DetectionSettingsAndPreviewIdentity) {
  TLocalEntityDetectionR detection;
  detection.lineOfSightCore = {1.0f, 2.0f, 3.0f};
  detection.minionModeOverride = 2;
  TEMemoryStream stream;
  ASSERT_EQ(WriteObjectToStream(&detection, &stream), S_OK);
  TLocalEntityDetectionR copy;
  ASSERT_EQ(ReadObjectFromMemory(&copy, stream.GetBuffer(), stream.GetSize()), S_OK);
  EXPECT_EQ(copy.lineOfSightCore.y, 2.0f);
  EXPECT_EQ(copy.minionModeOverride, 2);
  // Left at 0 while the minion override is 2, so a mix-up of the two fields would show.
  EXPECT_EQ(copy.npcModeOverride, 0);

  TERef created;
  // Created by id and then asked by name, so this checks the registration together with the chain
  // of names up through both bases.
  ASSERT_GE(CreateObjectByClassId(TLEComponentPreviewInfo::kClassId, created), 0);
  ASSERT_TRUE(created);
  for (const char* name : {"TLEComponentPreviewInfo", "TKZEComponentPreviewInfo", "TKZPreviewInfo"})
    EXPECT_TRUE(created->IsKindOfName(name)) << name;
}

// ---- attach point preview --------------------------------------------------

struct Line {
  TEVector3 from;
  TEVector3 to;
  uint32_t colour;
};

class RecordingRenderer : public TREDebugRenderer {
 public:
  // Keeps the line instead of drawing it and reports success, so the caller goes on to its next
  // line.
  HRESULT DrawLine(const TEVector3& a, const TEVector3& b, uint32_t colour, uint8_t) override {
    lines.push_back({a, b, colour});
    return 0;
  }
  // In drawing order. The test picks lines by index, so a change in that order breaks it even if
  // the picture stays the same.
  std::vector<Line> lines;
};

class TrackerResource : public TLocalEntityResource {
 public:
  // The preview gets its attach points through this call; the tracker is a member, so the pointer
  // is good as long as the resource lives.
  TAttachTrackerR* GetAttachTrackerResource() override { return &tracker; }
  TAttachTrackerR tracker;
};

TEST_F(GameEntityResourceTest, AttachPointPreviewDrawsPointsAndVolumes) {
  TREModelResource model;
  // The character at index 7 is the digit after "Hookup_": it puts the first node at x = 0 and the
  // second at x = 2, which tells their lines apart.
  for (const char* name : {"Hookup_0", "Hookup_1"})
    testsupport::AddModelNode(&model, name, name[7] == '0' ? 0.0f : 2.0f, 0.0f, 0.0f);
  TrackerResource resource;
  resource.SetName("Cart");
  resource.model = &model;
  // The tracker keeps the points it found at this moment; later changes to the model do not reach
  // it, which the last part of the test uses.
  resource.tracker.ExtractAttachPoints(&model);
  resource.tracker.selectedPoint = 1;
  auto* volume = new TAttachTrackerVolumeR;
  resource.tracker.volumes.volumes.Add(volume);
  // The list holds a reference of its own after Add, so the one from creation is given up here and
  // the list alone keeps the volume alive.
  volume->Release();

  RecordingRenderer renderer;
  resource.DrawAttachPointPreview(&renderer, 1000, 1.0f, false, nullptr);
  // Two lines per point, then the capsule's five and the weak-spot line.
  ASSERT_EQ(renderer.lines.size(), 4u + 6u);
  EXPECT_EQ(renderer.lines[0].colour, 0xFF00u);  // the centre point upright
  EXPECT_EQ(renderer.lines[1].colour, 0xFFu);
  EXPECT_FLOAT_EQ(renderer.lines[1].to.z, 50.0f);
  EXPECT_EQ(renderer.lines[2].colour, 0xFFFFFFu);  // the selected point while it blinks
  EXPECT_FLOAT_EQ(renderer.lines[2].from.x, 2.0f);
  EXPECT_EQ(renderer.lines[3].colour, 0x80FFu);
  EXPECT_FLOAT_EQ(renderer.lines[9].to.z, 2.0f);  // arc centre to the weak-spot tip

  // Out of sync with the model: only the message.
  testsupport::DropLastModelNode(&model);
  resource.SetSecondName("Big");
  // Emptied so that the check below speaks for the second call alone.
  renderer.lines.clear();
  testsupport::DebugCapture log;
  resource.DrawAttachPointPreview(&renderer, 2000, 1.0f, true, nullptr);
  EXPECT_TRUE(renderer.lines.empty());
  EXPECT_TRUE(log.Contains(4, "Resource 'Cart'/'Big': Attach-points resource is out-of-sync!"));
}

}  // namespace
