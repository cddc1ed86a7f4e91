// The attach tracker's resource side: extraction from the model, validation
// and repair, default and unique names, priorities, the hate time, the
// volumes' settings, geometry and filters, and archives of both.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/Object/EProperty.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "game/Entity/Core/AttachTracker.h"
#include "game/Entity/Core/LocalEntity.h"
#include "game/Entity/Core/tests/EntityTestSupport.h"
#include "render/Models/REModelResource.h"
#include "testsupport/DebugCapture.h"
#include "testsupport/ModelNodes.h"

namespace {

using testsupport::DebugCapture;

// Checks the attach tracker resource on its own, with no world running. A test builds a model from
// named nodes, lets ExtractAttachPoints turn the matching nodes into two parallel lists of points
// and properties, changes one side and has Validate bring the lists back in step. Volumes refer to
// points by property name, so a name has to be settled before a link to it can resolve. The name
// checks read a current tracker that is set per thread, which is why tests look at GetCurrent or
// restore it. Messages are checked through a DebugCapture that must exist before the call that
// logs.
void AddNode(TREModelResource* model, const char* name, float x, float y, float z) {
  testsupport::AddModelNode(model, name, x, y, z);
}

class AttachResourceTest : public ::testing::Test {
 protected:
  // Runs before each test of the fixture, and the threaded test makes the same two calls, so
  // registering the classes repeatedly in one process has to be harmless.
  void SetUp() override {
    RegisterEntityTableClasses();
    RegisterAttachTrackerClasses();
  }
  TAttachTrackerR tracker;
  TREModelResource model;
};

TEST(AttachPointTypeTest, NodeNamesGiveTypes) {
  struct Case {
    const char* name;
    bool point;
    int32_t type;
  };
  // The marker may stand anywhere in the name and the number after it becomes the type:
  // "Body_Hookup_12_x" gives 12, a bare "Hookup" gives 0. "Hookup" is matched with its case, so
  // "hookup_2" is no point, while the left and right hand names match in either case and give 7
  // and 8. With 20 or -1 the node is still a point, but of type 255.
  const Case cases[] = {{"Hookup_3", true, 3},      {"Hookup", true, 0},       {"Body_Hookup_12_x", true, 12},
                        {"l_HAND_item", true, 7},   {"R_hand_item", true, 8},  {"Hookup_20", true, 255},
                        {"Hookup_-1", true, 255},   {"Body", false, 0},        {"hookup_2", false, 0}};
  for (const Case& c : cases) {
    DebugCapture log;
    // Starts at 0 for each case, so a type left by the previous name cannot satisfy this one's
    // check.
    int32_t type = 0;
    EXPECT_EQ(ParseAttachPointType(c.name, &type), c.point) << c.name;
    if (c.point) {
      EXPECT_EQ(type, c.type) << c.name;
    }
    // An unusable number does not make the parse fail. The return value stays true, so the message
    // and the type 255 are how a caller notices it.
    if (c.type == 255) {
      EXPECT_TRUE(log.Contains(4, "has invalid attach point type: ")) << c.name;
    }
  }
  int32_t type = 0;
  EXPECT_FALSE(ParseAttachPointType(nullptr, &type));
}

TEST_F(AttachResourceTest, ExtractionLogsTheCountAndPlacesThePoints) {
  AddNode(&model, "Root", 0, 0, 0);
  // The second node, so the point made from it has index 0 in the lists but node index 1. Code
  // that mixes the two indices up would fail the checks below.
  AddNode(&model, "Hookup_2", 1, 2, 3);
  {
    DebugCapture log;
    tracker.ExtractAttachPoints(&model);
    EXPECT_TRUE(log.Contains(3, "Extracted 1 attach point."));
  }
  ASSERT_EQ(tracker.points.GetCount(), 1);
  const TAttachPoint* point = tracker.points.GetPoint(0);
  EXPECT_EQ(point->nodeIndex, 1);
  EXPECT_EQ(point->type, 2);
  EXPECT_FLOAT_EQ(point->position.x, 1.0f);
  EXPECT_FLOAT_EQ(point->position.z, 3.0f);
  EXPECT_FLOAT_EQ(point->direction.z, 1.0f);
  ASSERT_EQ(tracker.props.GetCount(), 1);
  EXPECT_EQ(tracker.props.GetProp(0)->type, 2);
  // The number in a default name is the one-based place in the list, padded to three digits, not
  // the type: the first property is 001 although its type is 2.
  EXPECT_STREQ(tracker.props.GetProp(0)->name.CStr(), "AttachPoint_001");
  EXPECT_EQ(tracker.centreIndex, 0);

  // Extracting again into the same tracker replaces what was there. A model without matching nodes
  // leaves no properties and moves the centre from 0 to -1.
  TREModelResource bare;
  AddNode(&bare, "Root", 0, 0, 0);
  DebugCapture log;
  tracker.ExtractAttachPoints(&bare);
  EXPECT_TRUE(log.Contains(3, "Extracted 0 attach points."));
  EXPECT_EQ(tracker.centreIndex, -1);
  EXPECT_EQ(tracker.props.GetCount(), 0);
}

TEST_F(AttachResourceTest, ValidateRepairsPointsThatNoLongerFitTheModel) {
  AddNode(&model, "Hookup_0", 0, 0, 0);
  AddNode(&model, "Hookup_1", 1, 0, 0);
  tracker.ExtractAttachPoints(&model);
  // Points at the second node, which is dropped further down. The repair then has to bring the
  // centre back to 0, as index 1 no longer exists.
  tracker.centreIndex = 1;
  // A recognisable value: finding 7 after the first Validate shows that a fitting tracker keeps
  // its edited properties.
  tracker.props.GetProp(0)->priority = 7.0f;
  // Fits: nothing changes.
  EXPECT_EQ(tracker.Validate("crate", &model), 0);
  EXPECT_EQ(tracker.props.GetProp(0)->priority, 7.0f);

  // The model lost a node: re-extracted from the model, properties rebuilt.
  testsupport::DropLastModelNode(&model);
  {
    DebugCapture log;
    // The result is 0 after a repair as well as when nothing was wrong, so the logged message is
    // what tells the two apart.
    EXPECT_EQ(tracker.Validate("crate", &model), 0);
    EXPECT_TRUE(log.Contains(1, "Invalid attach points detected in resource 'crate', applying auto-fix!"));
  }
  EXPECT_EQ(tracker.points.GetCount(), 1);
  EXPECT_EQ(tracker.props.GetCount(), 1);
  EXPECT_EQ(tracker.centreIndex, 0);

  // Without a model: both lists emptied, centre 0.
  tracker.centreIndex = -1;
  DebugCapture log;
  EXPECT_EQ(tracker.Validate(nullptr, nullptr), 0);
  // A null resource name is printed as 'NULL' instead of being passed on to the formatter.
  EXPECT_TRUE(log.Contains(1, "resource 'NULL'"));
  EXPECT_EQ(tracker.points.GetCount(), 0);
  EXPECT_EQ(tracker.props.GetCount(), 0);
  EXPECT_EQ(tracker.centreIndex, 0);
  // Validate leaves no current tracker behind on this thread. A pointer left there would dangle
  // once the fixture's tracker is destroyed.
  EXPECT_EQ(TAttachTrackerR::GetCurrent(), nullptr);
}

TEST_F(AttachResourceTest, ValidateRebuildsAPropertyListOfAnotherLength) {
  AddNode(&model, "Hookup_0", 0, 0, 0);
  AddNode(&model, "Hookup_4", 1, 0, 0);
  tracker.ExtractAttachPoints(&model);
  // Leaves two points but one property. The lists are used by the same index, so Validate has to
  // make them equally long again; the new second property takes type 4 from its point and 002 from
  // its place.
  tracker.props.RemoveAt(1);
  EXPECT_EQ(tracker.Validate("crate", &model), 0);
  ASSERT_EQ(tracker.props.GetCount(), 2);
  EXPECT_EQ(tracker.props.GetProp(1)->type, 4);
  EXPECT_STREQ(tracker.props.GetProp(1)->name.CStr(), "AttachPoint_002");
}

TEST_F(AttachResourceTest, DefaultNamesSkipTakenOnesAndNamesStayUnique) {
  for (int i = 0; i < 3; ++i) {
    auto* prop = new TATRAttachPointProp;
    tracker.props.Add(prop);
    // Gives up the reference from new. The list holds its own, which keeps the property alive for
    // the GetProp calls below.
    prop->Release();
  }
  // Takes the first default name out of order. The search for free names then gives property 0 the
  // name 002 and property 2 the name 003, so a number need not match the place in the list.
  tracker.props.GetProp(1)->name = "AttachPoint_001";
  // The uniqueness check of SetName finds the other names through the current tracker, so it has
  // to be set before the calls below. The previous one is put back at the end, since the setting
  // outlives this test's tracker.
  TAttachTrackerR* previous = TAttachTrackerR::SetCurrent(&tracker);
  tracker.AssignDefaultAttachPointNames();
  EXPECT_STREQ(tracker.props.GetProp(0)->name.CStr(), "AttachPoint_002");
  EXPECT_STREQ(tracker.props.GetProp(2)->name.CStr(), "AttachPoint_003");

  TATRAttachPointProp* prop = tracker.props.GetProp(0);
  {
    DebugCapture log;
    // Property 2 already holds this name. A refused name leaves the old one in place, and the
    // message is how the refusal shows.
    prop->SetName("AttachPoint_003");
    EXPECT_TRUE(log.Contains(4, "Attach point name 'AttachPoint_003' is rejected because it is already used!"));
    EXPECT_STREQ(prop->name.CStr(), "AttachPoint_002");
  }
  // The search for a duplicate must leave out the property itself, or setting an unchanged name
  // would be refused.
  prop->SetName("AttachPoint_002");  // its own name
  EXPECT_STREQ(prop->name.CStr(), "AttachPoint_002");
  {
    DebugCapture log;
    // Empty and null are told apart by their messages. Both are rejected before the duplicate
    // check matters.
    prop->SetName("");
    prop->SetName(nullptr);
    EXPECT_TRUE(log.Contains(4, "Invalid attach point property name (string is empty!)"));
    EXPECT_TRUE(log.Contains(4, "Invalid attach point property name!"));
  }
  // Through the editor property.
  const std::string name = "Left Hand";
  // The property word carries just the pointer to the characters, so the string behind it has to
  // live until the call returns.
  EXPECT_TRUE(SetObjectProperty(prop, "Name", PropertyWordFromPointer(name.c_str())));
  EXPECT_STREQ(prop->name.CStr(), "Left Hand");
  EXPECT_EQ(tracker.props.FindByName("Left Hand"), 0);
  // Lookup is case-sensitive, and -1 stands for both an unknown name and a null one.
  EXPECT_EQ(tracker.props.FindByName("left hand"), -1);
  EXPECT_EQ(tracker.props.FindByName(nullptr), -1);
  TAttachTrackerR::SetCurrent(previous);
}

TEST_F(AttachResourceTest, HateTimeMaximumAndPropertyTypes) {
  // A negative time is raised to 0. The call still returns true, so the result does not tell
  // whether the value was taken as given.
  EXPECT_TRUE(SetObjectProperty(&tracker, "Max. Attach Point Hate Time (s)", PropertyWordFromFloat(-2.0f)));
  EXPECT_EQ(tracker.hateTimeMaximum, 0.0f);
  TATRAttachPointProp prop;
  struct Case {
    int32_t type;
    int32_t asked;
    bool matches;
  };
  // Asking for 254 matches a property of type 3, so it works as "any type", but it does not match
  // 255. Type 255 does not even match itself. The negative cases pair up with these as bytes: -2
  // is 254 and -1 is 255.
  for (const Case& c : {Case{0, 0, true}, Case{0, 1, false}, Case{3, 254, true}, Case{3, -2, true},
                        Case{255, 254, false}, Case{-1, -1, false}, Case{255, 255, false}}) {
    prop.type = c.type;
    EXPECT_EQ(prop.MatchesType(c.asked), c.matches) << c.type << " " << c.asked;
  }
}

TEST_F(AttachResourceTest, PrioritiesFromThePlaneAndFromTheDistance) {
  // The centre looks along z: the plane is x = 0.
  AddNode(&model, "Hookup_0", 0, 0, 0);
  AddNode(&model, "Hookup_0", 2, 0, 0);
  AddNode(&model, "Hookup_0", 0, 0, 5);
  AddNode(&model, "Hookup_0", -1, 0, 0);
  tracker.ExtractAttachPoints(&model);
  tracker.centreIndex = 0;
  tracker.GeneratePriorities();
  // The priority is the largest distance from the plane minus the point's own. The distances are
  // 0, 2, 0 and 1, the largest is 2, and that leaves 2, 0, 2 and 1. The point 5 along z lies in
  // the plane and so ranks with the centre.
  const float plane[] = {2.0f, 0.0f, 2.0f, 1.0f};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(tracker.props.GetProp(i)->priority, plane[i]) << i;
  tracker.GeneratePrioritiesByDistance();
  // Here the straight distance to the centre counts: 0, 2, 5 and 1 with a largest of 5 give 5, 3,
  // 0 and 4. The point that shared the top rank before now comes last.
  const float distance[] = {5.0f, 3.0f, 0.0f, 4.0f};
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(tracker.props.GetProp(i)->priority, distance[i]) << i;

  tracker.centreIndex = -1;
  DebugCapture log;
  // Without a valid centre the old priorities are cleared to 0, not kept, so a failed run cannot
  // be mistaken for the earlier ranking.
  tracker.GeneratePriorities();
  EXPECT_TRUE(log.Contains(4, "Cannot generate priorities: Invalid center attach point index!"));
  for (int i = 0; i < 4; ++i) EXPECT_EQ(tracker.props.GetProp(i)->priority, 0.0f);
}

TEST_F(AttachResourceTest, SelectionBlinksEveryQuarterSecond) {
  // Times are in microseconds, so a quarter second is 250000. After the switch at 1000001, the
  // call at 1200000 comes 199999 later and changes nothing; the one at 1300000 comes 299999 later
  // and switches back.
  EXPECT_TRUE(tracker.UpdateSelectionBlink(1000000));  // first call: no time elapsed
  EXPECT_FALSE(tracker.UpdateSelectionBlink(1000001));  // timer 0 runs out at once
  EXPECT_FALSE(tracker.UpdateSelectionBlink(1200000));
  EXPECT_TRUE(tracker.UpdateSelectionBlink(1300000));
}

// ---- volumes ---------------------------------------------------------------

TAttachTrackerVolumeR* AddVolume(TAttachTrackerR* tracker, const char* name, const char* linkedPoint) {
  auto* volume = new TAttachTrackerVolumeR;
  volume->name = name;
  // A null name makes a volume that is linked to no point.
  if (linkedPoint) volume->linkedPointNames.Add(linkedPoint, 0);
  tracker->volumes.volumes.Add(volume);
  volume->Release();
  // The pointer is borrowed: after the Release above, the list's reference keeps the volume alive,
  // so it is valid while the volume stays in the list.
  return volume;
}

TEST(AttachVolumeSettingsTest, RadiiFollowEachOtherAndAnglesClamp) {
  TATVolumeDefinitionR definition;
  // The inner radius may not exceed the outer one, and the side being set wins: inner 3 pushes
  // outer up to 3, then outer 1 pulls inner down to 1. A negative radius becomes 0 and takes the
  // other with it.
  definition.inner.SetRadius(3.0f);
  EXPECT_EQ(definition.outer.radius, 3.0f);
  definition.outer.SetRadius(1.0f);
  EXPECT_EQ(definition.inner.radius, 1.0f);
  definition.outer.SetRadius(-4.0f);
  EXPECT_EQ(definition.outer.radius, 0.0f);
  EXPECT_EQ(definition.inner.radius, 0.0f);

  TATVolumeWeakSpotR spot;
  // The range is clamped to 0 through 360, so 400 becomes 360. The offset below wraps around
  // instead: -370 becomes -10, the same direction.
  EXPECT_TRUE(SetObjectProperty(&spot, "Weak-Spot Range Angle (degrees)", PropertyWordFromFloat(400.0f)));
  EXPECT_EQ(spot.range, 360.0f);
  spot.SetRange(-5.0f);
  EXPECT_EQ(spot.range, 0.0f);
  EXPECT_TRUE(SetObjectProperty(&spot, "Weak-Spot Offset Angle (degrees)", PropertyWordFromFloat(-370.0f)));
  EXPECT_FLOAT_EQ(spot.offset, -10.0f);
}

// A minion of a given type, through the minions' services.
class Minion : public TLocalEntity {
 public:
  explicit Minion(int32_t t) : minionType(t) {}
  // Answers to the minion class id besides those of its base, which lets the filter tell it from a
  // plain local entity.
  bool IsKindOf(uint32_t id) const override { return id == kMinionClassId || TLocalEntity::IsKindOf(id); }
  int32_t minionType;
};

TEST(AttachVolumeFilterTest, ModesRefuseByKind) {
  TAttachMinionServices services;
  // The cast is valid for a Minion alone, so the service may be asked about an entity only after
  // its kind has been checked. The plain entity below would otherwise be read past its end.
  services.minionType = [](TKZEntity* e) { return static_cast<Minion*>(e)->minionType; };
  // The services are shared by the process. They are set back to empty at the end so that later
  // tests do not inherit this one.
  SetAttachMinionServices(services);
  TERef red = Adopted(new Minion(2));
  TERef brown = Adopted(new Minion(1));
  TERef other = Adopted(new TLocalEntity);
  TATRAttachVolumeAllowFilter filter;
  // Refusing one kind leaves the rest accepted: type 2 is turned away, while type 1 and the entity
  // that is no minion pass. Null is refused whatever the modes are.
  filter.redMode = TATRAttachVolumeAllowFilter::kModeRefuse;
  EXPECT_FALSE(filter.Accepts(static_cast<TKZEntity*>(red.Get())));
  EXPECT_TRUE(filter.Accepts(static_cast<TKZEntity*>(brown.Get())));
  EXPECT_TRUE(filter.Accepts(static_cast<TKZEntity*>(other.Get())));
  EXPECT_FALSE(filter.Accepts(nullptr));
  filter.othersMode = TATRAttachVolumeAllowFilter::kModeRefuse;
  EXPECT_FALSE(filter.Accepts(static_cast<TKZEntity*>(other.Get())));
  EXPECT_TRUE(filter.Accepts(static_cast<TKZEntity*>(brown.Get())));
  SetAttachMinionServices(TAttachMinionServices{});
}

TEST(AttachVolumeInstanceTest, TheWeakSpotTurnsWithItsOffset) {
  TAttachTrackerVolumeR volume;
  // An offset of 0 looks along +z, and 90 degrees turns that to +x. The range of 90 reaches 45
  // degrees to either side, so the instance stores cos 45, about 0.7071, to compare directions
  // against.
  volume.volume.weakSpot.SetOffset(90.0f);
  volume.volume.weakSpot.SetRange(90.0f);
  TREPositionRotation placement;
  placement.position = {1.0f, 2.0f, 3.0f};
  TAttachVolumeInstance instance;
  BuildVolumeInstance(placement, volume, 2.0f, &instance);
  EXPECT_NEAR(instance.direction.x, 1.0f, 1e-5f);
  EXPECT_NEAR(instance.direction.z, 0.0f, 1e-5f);
  EXPECT_NEAR(instance.cosHalfRange, 0.70710677f, 1e-6f);
  EXPECT_FLOAT_EQ(instance.outer.centre.y, 2.0f);
  EXPECT_FLOAT_EQ(instance.outer.halfAxis.y, 2.0f);  // height 2, half 1, scaled by 2
  // The default outer radius of 2, scaled by 2.
  EXPECT_FLOAT_EQ(instance.outer.radius, 4.0f);
  EXPECT_FALSE(instance.innerEnabled);
}

TEST_F(AttachResourceTest, LinksVolumesByNameAndPreviewsThem) {
  AddNode(&model, "Hookup_0", 0, 0, 0);
  AddNode(&model, "Hookup_0", 1, 0, 0);
  tracker.ExtractAttachPoints(&model);
  AddVolume(&tracker, "Front", "AttachPoint_002");
  TAttachTrackerVolumeR* both = AddVolume(&tracker, "Both", "AttachPoint_001");
  // The same name twice plus one that no point has. Linking enters the volume once per property
  // and skips the missing name without failing Validate.
  both->linkedPointNames.Add("AttachPoint_002", 0);
  both->linkedPointNames.Add("AttachPoint_002", 0);
  both->linkedPointNames.Add("Missing", 0);
  EXPECT_EQ(tracker.Validate("crate", &model), 0);
  EXPECT_EQ(tracker.props.GetProp(0)->linkedVolumes.GetCount(), 1);
  ASSERT_EQ(tracker.props.GetProp(1)->linkedVolumes.GetCount(), 2);
  // The entries are volume indices in the order of the volume list: 0 is "Front" and 1 is "Both".
  EXPECT_EQ(tracker.props.GetProp(1)->linkedVolumes.GetAt(0), 0);
  EXPECT_EQ(tracker.props.GetProp(1)->linkedVolumes.GetAt(1), 1);

  std::vector<TAttachVolumePreview> previews;
  TREPositionRotation owner;
  owner.position = {0.0f, 0.5f, 0.0f};
  DebugCapture log;
  ASSERT_EQ(tracker.BuildVolumePreview(&tracker.points, &owner, 1.0f, &previews), 0);
  EXPECT_TRUE(log.Contains(4, "Volume 'Both' is linked to non-existant attach-point named 'Missing'!"));
  ASSERT_EQ(previews.size(), 2u);
  EXPECT_FLOAT_EQ(previews[0].arcCentre.y, 0.5f);  // at the owner's height
  EXPECT_FLOAT_EQ(previews[0].tip.z, 2.0f);
  // The preview keeps the repeated name, unlike the links: one entry for the first point and two
  // for the second make three, and the missing one is left out.
  EXPECT_EQ(previews[1].linkedPoints.size(), 3u);
  // Selecting a volume narrows the preview to that one. The output list is replaced, not added to,
  // so its size falls from 2 to 1. Index 2 lies past the last volume and gives -1.
  tracker.selectedVolume = 1;
  ASSERT_EQ(tracker.BuildVolumePreview(&tracker.points, &owner, 1.0f, &previews), 0);
  EXPECT_EQ(previews.size(), 1u);
  tracker.selectedVolume = 2;
  EXPECT_EQ(tracker.BuildVolumePreview(&tracker.points, &owner, 1.0f, &previews), -1);
  EXPECT_EQ(tracker.BuildVolumePreview(nullptr, &owner, 1.0f, &previews), -1);
}

// ---- archives --------------------------------------------------------------

void FillTracker(TAttachTrackerR* tracker, TREModelResource* model) {
  // The nodes give types 3 and 8, and the properties get the names 001 and 002 that the volume
  // refers to below.
  AddNode(model, "Hookup_3", 1, 2, 3);
  AddNode(model, "R_hand_item", 0, 1, 0);
  tracker->ExtractAttachPoints(model);
  tracker->props.GetProp(1)->invulnerableWhileAttached = 1;
  tracker->props.GetProp(1)->takeDamageViaTerrain = 0;
  tracker->hateTimeMaximum = 7.5f;
  TAttachTrackerVolumeR* volume = AddVolume(tracker, "Back", "AttachPoint_001");
  volume->volume.innerEnabled = 1;
  // Stays under the default outer radius of 2, so the outer one is not pushed up. The archive test
  // relies on that when it expects 1.5 and 2.
  volume->volume.inner.SetRadius(1.5f);
  volume->volume.weakSpot.SetRange(120.0f);
  volume->hookUp.mode = 1;
  volume->hookUp.pointName = "AttachPoint_002";
  volume->allowFilter.blueMode = 1;
}

TEST_F(AttachResourceTest, ArchivesKeepPointsPropertiesAndVolumes) {
  FillTracker(&tracker, &model);
  TEMemoryStream stream;
  ASSERT_EQ(WriteObjectToStream(&tracker, &stream), S_OK);
  TAttachTrackerR copy;
  ASSERT_EQ(ReadObjectFromMemory(&copy, stream.GetBuffer(), stream.GetSize()), S_OK);
  ASSERT_EQ(copy.points.GetCount(), 2);
  EXPECT_EQ(copy.points.GetPoint(1)->type, 8);
  EXPECT_EQ(copy.points.GetPoint(1)->nodeIndex, 1);
  EXPECT_FLOAT_EQ(copy.points.GetPoint(0)->position.z, 3.0f);
  // The point keeps the name of its node, while its property has the generated name. The two are
  // archived separately.
  EXPECT_STREQ(copy.points.GetPoint(1)->name.CStr(), "R_hand_item");
  ASSERT_EQ(copy.props.GetCount(), 2);
  EXPECT_EQ(copy.props.GetProp(1)->invulnerableWhileAttached, 1);
  EXPECT_EQ(copy.props.GetProp(1)->takeDamageViaTerrain, 0);
  EXPECT_STREQ(copy.props.GetProp(1)->name.CStr(), "AttachPoint_002");
  EXPECT_EQ(copy.hateTimeMaximum, 7.5f);
  ASSERT_EQ(copy.volumes.volumes.GetCount(), 1);
  const TAttachTrackerVolumeR* volume = copy.volumes.volumes.GetVolume(0);
  EXPECT_STREQ(volume->name.CStr(), "Back");
  EXPECT_EQ(volume->volume.innerEnabled, 1);
  EXPECT_EQ(volume->volume.inner.radius, 1.5f);
  EXPECT_EQ(volume->volume.outer.radius, 2.0f);
  EXPECT_EQ(volume->volume.weakSpot.range, 120.0f);
  EXPECT_EQ(volume->hookUp.mode, 1);
  EXPECT_STREQ(volume->hookUp.pointName.CStr(), "AttachPoint_002");
  EXPECT_EQ(volume->allowFilter.blueMode, 1);
  ASSERT_EQ(volume->linkedPointNames.GetCount(), 1);
  EXPECT_STREQ(volume->linkedPointNames.GetItem(0)->CStr(), "AttachPoint_001");
  // The capsules still know their definition after the read.
  TAttachTrackerVolumeR* writable = copy.volumes.volumes.GetVolume(0);
  // Raising the inner radius to 5 has to lift the outer one from 2 to 5. That works only if the
  // read left the capsules connected to the definition of the copy, not to the one written.
  writable->volume.inner.SetRadius(5.0f);
  EXPECT_EQ(writable->volume.outer.radius, 5.0f);
}

TEST_F(AttachResourceTest, TruncatedAndDamagedArchivesReadSafely) {
  FillTracker(&tracker, &model);
  TEMemoryStream stream;
  ASSERT_EQ(WriteObjectToStream(&tracker, &stream), S_OK);
  const auto* bytes = static_cast<const uint8_t*>(stream.GetBuffer());
  // A separate copy of the archive, so each damaged version starts from the same intact bytes.
  const std::vector<uint8_t> whole(bytes, bytes + stream.GetSize());
  // Starts at 0, so an empty archive is covered too, then cuts at every seventh byte.
  for (size_t cut = 0; cut < whole.size(); cut += 7) {
    TAttachTrackerR read;
    // The result is ignored, because a partial read may fail or not depending on the cut. What
    // matters is that Validate can work on whatever was read and leaves as many properties as
    // points.
    ReadObjectFromMemory(&read, whole.data(), static_cast<int32_t>(cut));
    read.Validate("cut", &model);
    EXPECT_EQ(read.points.GetCount(), read.props.GetCount());
  }
  for (size_t at = 0; at < whole.size(); at += 5) {
    std::vector<uint8_t> damaged = whole;
    // XOR with a non-zero mask changes the byte whatever it held, so each round really reads a
    // damaged archive. Lengths and counts can be hit as well as plain values.
    damaged[at] ^= 0xA5;
    TAttachTrackerR read;
    ReadObjectFromMemory(&read, damaged.data(), static_cast<int32_t>(damaged.size()));
    read.Validate("damaged", &model);
    EXPECT_EQ(read.points.GetCount(), read.props.GetCount());
  }
}

// The tracker whose names the name checks read is per thread: trackers
// validated on two threads at once name their own points.
TEST(ThreadedAttachTrackerTest, EachThreadNamesItsOwnTracker) {
  testsupport::DebugCapture log;
  RegisterEntityTableClasses();
  RegisterAttachTrackerClasses();
  TREModelResource model;
  // The three nodes share one name, so the expected property names depend on their place in the
  // list alone.
  for (int i = 0; i < 3; ++i) AddNode(&model, "Hookup_0", static_cast<float>(i), 0, 0);
  // One flag per thread, read after both joins, so the threads do not write to the same variable
  // and the checks run on the main thread.
  bool ok[2] = {true, true};
  // Both threads use the same model at once, so extraction and validation may only read it. The
  // trackers are local to each round.
  auto work = [&model](bool* result) {
    for (int round = 0; round < 40; ++round) {
      TAttachTrackerR tracker;
      tracker.ExtractAttachPoints(&model);
      tracker.Validate("threaded", &model);
      for (int i = 0; i < 3; ++i) {
        char expected[32];
        std::snprintf(expected, sizeof expected, "AttachPoint_%3.3i", i + 1);
        if (std::strcmp(tracker.props.GetProp(i)->name.CStr(), expected) != 0) *result = false;
      }
      // Each thread must find its own current tracker cleared again. A single shared pointer could
      // still show the other thread's tracker here.
      if (TAttachTrackerR::GetCurrent() != nullptr) *result = false;
    }
  };
  std::thread first(work, &ok[0]);
  std::thread second(work, &ok[1]);
  first.join();
  second.join();
  EXPECT_TRUE(ok[0]);
  EXPECT_TRUE(ok[1]);
}

}  // namespace
