// The game's client commands: class answers, flags, archived fields with their
// defaults, the change tests, camera frames and the trip through the network
// command table and bit buffer.
#include <gtest/gtest.h>

#include <cstring>

#include <cmath>
#include <vector>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "base/System/EBaseLibrary.h"
#include "game/Commands/ClientCommands.h"
#include "game/App/Engine/Core.h"
#include "kz/Network/KZNetBitBuffer.h"
#include "kz/Network/KZNetCommandClassTable.h"
#include "kz/Network/KZNetStorageStream.h"

namespace {

// Checks client commands against expected values kept in two tables: one lists class ids to be
// created through the class registry, the other typed factory functions. A fixture starts the base
// library and registers the game's classes around each test, so creation by id depends on it.
// Commands are compared mainly by their archived bytes, which covers the stored fields without
// naming them. The network tests push a command list through a bit buffer into a second list, then
// compare what arrived with what was sent.
struct CommandCase {
  uint32_t classId;
  // Not derivable from the class id, nor in the same order: 0x460812 has type 15 while the lower
  // id 0x46080c has type 16.
  int32_t typeId;
  // Compared as a whole byte. Bit 0 also selects the commands that the network round trip sends: a
  // row with 5 or 1 takes part, a row with 4 does not.
  uint8_t flags;
  bool runsWhileDead;
};

// clang-format off
const CommandCase kCommands[] = {
    {0x460800, 0, 5, false},   {0x460801, 1, 15, false},  {0x460802, 2, 5, false},   {0x460803, 3, 5, false},
    {0x460809, 7, 5, false},   {0x46080a, 8, 5, false},   {0x46080b, 9, 5, true},    {0x46080e, 11, 1, true},
    {0x46080f, 12, 5, true},   {0x460810, 13, 5, false},  {0x460812, 15, 5, false},  {0x46080c, 16, 15, false},
    {0x460813, 17, 4, true},   {0x460814, 18, 5, false},  {0x460815, 19, 5, false},  {0x460816, 20, 5, false},
    {0x460818, 22, 7, true},   {0x460819, 23, 5, true},   {0x46081a, 24, 5, true},   {0x460821, 25, 5, false},
    {0x46081c, 26, 5, true},   {0x46081d, 27, 5, false},  {0x46081e, 28, 5, false},  {0x46081f, 29, 5, false},
    {0x460820, 30, 5, false},  {0x460822, 31, 5, false},  {0x460823, 32, 5, false},  {0x460824, 33, 5, false},
    {0x460825, 34, 4, true},   {0x460826, 35, 5, false},  {0x460828, 37, 5, true},   {0x460829, 38, 5, false},
    {0x46082b, 39, 5, true},   {0x460830, 40, 5, false},  {0x46082f, 41, 5, false},  {0x460832, 42, 5, false},
    {0x460831, 43, 7, false},  {0x460833, 44, 7, false},  {0x460834, 45, 5, false},  {0x460835, 46, 5, false},
    {0x460836, 47, 5, false},  {0x460837, 48, 5, false},  {0x46bccf, 49, 5, false},  {0x460838, 50, 5, false},
    {0x460839, 51, 5, false},  {0x46083a, 52, 5, false},  {0x46083c, 53, 5, false},  {0x46083d, 54, 5, false},
    {0x46083e, 55, 5, false},  {0x460811, 56, 5, false},  {0x460841, 57, 7, true},   {0x46be1c, 137, 5, false},
    {0x46083f, 138, 15, false}, {0x460840, 139, 5, false},
};
// clang-format on

TERef Create(uint32_t classId) {
  // The reference is returned by value, so the caller keeps the object alive. EXPECT is used
  // because gtest's ASSERT macros work only in functions returning void; after a failed creation
  // the caller still gets the reference back and must check it.
  TERef made;
  EXPECT_EQ(CreateObjectByClassId(classId, made), S_OK) << std::hex << classId;
  return made;
}

// Turns an object into its archived bytes, so two objects can be compared by what they store.
// Fields that are not archived, such as the skill command's extra, stay outside such a comparison.
// The bytes are copied out because the stream and its buffer end with this function.
std::vector<uint8_t> Archive(TEObject* object) {
  TEMemoryStream stream;
  EXPECT_EQ(WriteObjectToStream(object, &stream), S_OK);
  return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

class ClientCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // The base library comes up before the game classes are registered, and TearDown goes in the
    // opposite order. If an ASSERT fails here, gtest skips the test body but still runs TearDown.
    ASSERT_EQ(StartupBaseLibrary(), S_OK);
    ASSERT_GE(RegisterGameClasses(), 0);
  }
  void TearDown() override {
    ShutdownGameClasses();
    ShutdownBaseLibrary();
  }
};

TEST_F(ClientCommands, EachClassHasItsTypeFlagsAndArchiveRoundTrip) {
  // Guards the table against a dropped or added row. TTowerEventCommand has no row here either;
  // the factory table further down covers it.
  EXPECT_EQ(sizeof(kCommands) / sizeof(kCommands[0]), 54u);  // and TStartGameCommand
  for (const CommandCase& c : kCommands) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.classId);
    TERef made = Create(c.classId);
    auto* command = made.As<TClientCommand>();
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->GetClassId(), c.classId);
    EXPECT_EQ(command->typeId, c.typeId);
    EXPECT_EQ(command->flags, c.flags);
    EXPECT_EQ(command->RunsWhileDead(), c.runsWhileDead);
    EXPECT_TRUE(command->IsKindOfName("TClientCommand"));
    EXPECT_TRUE(command->IsKindOfName("TKZClientCommand"));

    // The command still has its creation values here, so this shows that those survive being
    // written, read into a second object and written again. Other field values are covered by the
    // network round trip.
    const std::vector<uint8_t> bytes = Archive(command);
    TERef copy = Create(c.classId);
    ASSERT_EQ(ReadObjectFromMemory(copy.Get(), bytes.data(), static_cast<int32_t>(bytes.size())), S_OK);
    EXPECT_EQ(Archive(copy.Get()), bytes);
  }
}

TEST_F(ClientCommands, FieldsAbsentFromAnArchiveReadZeroOrTheirReadDefault) {
  // A plain TEObject supplies an archive with none of the command fields, so reading it into a
  // command makes each archived field fall back to its read default.
  TEObject nothing;
  const std::vector<uint8_t> empty = Archive(&nothing);
  auto read = [&](TEObject* object) {
    // An ASSERT inside a lambda returns from the lambda only; the test goes on with the next check
    // after a failed read.
    ASSERT_EQ(ReadObjectFromMemory(object, empty.data(), static_cast<int32_t>(empty.size())), S_OK);
  };
  TCameraSequenceCompleteCommand sequence;
  // The creation value and the read default are separate values, and a change to one must not be
  // carried over to the other. Here a new command has 0 and a read without the field gives -1; for
  // the skill below it is the reverse, -1 when created and 0 when read.
  EXPECT_EQ(sequence.sequence, 0);
  read(&sequence);
  EXPECT_EQ(sequence.sequence, -1);
  TSkillCommand skill;
  EXPECT_EQ(skill.skill, -1);
  read(&skill);
  EXPECT_EQ(skill.skill, 0);
  EXPECT_EQ(skill.extra, -1);  // not archived
  TBuyableCommand buyable;
  read(&buyable);
  EXPECT_EQ(buyable.item, -1);
  TSelectDungeonEnemyTypeCommand enemy;
  read(&enemy);
  EXPECT_EQ(enemy.enemy, 0);
  EXPECT_EQ(enemy.kind, 0);
  TMoveCommand move;
  EXPECT_EQ(move.strength, 1.0f);
  read(&move);
  EXPECT_EQ(move.strength, 0.0f);
  // From here on only creation values are checked; nothing is read into these objects.
  TMinionSelectCommand select;
  EXPECT_EQ(select.values[1], 0xFFFF);
  TLockTargetCommand lock;
  EXPECT_EQ(lock.mode, 3);
  TItemRackCommand rack;
  EXPECT_EQ(rack.item.resourceId, -1);
  EXPECT_EQ(rack.item.GetRefCount(), 1);
  TSetupMapCommand setup;
  EXPECT_EQ(setup.location.index, -1);
}

TEST_F(ClientCommands, ChangeTestsCompareExactlyAndOnlyCommandsOfTheSameClass) {
  TMoveCommand a, b;
  a.direction = b.direction = {0.6f, 0.8f};
  a.strength = b.strength = 0.5f;
  // The object asked is the newer command and the argument the earlier one it is compared with.
  EXPECT_FALSE(b.HasChangedFrom(&a));
  // nextafter gives the closest float above 0.8, the smallest change the field can hold. It must
  // count as a change, so a tolerance in this comparison would fail here.
  b.direction.y = std::nextafter(0.8f, 1.0f);
  EXPECT_TRUE(b.HasChangedFrom(&a));
  b.direction = a.direction;
  b.strength = 0.25f;
  EXPECT_TRUE(b.HasChangedFrom(&a));
  TMachineMoveCommand machine;
  // A different class counts as changed whatever the fields hold, and so does having no earlier
  // command at all, as the null case below shows.
  EXPECT_TRUE(machine.HasChangedFrom(&a));
  EXPECT_TRUE(a.HasChangedFrom(nullptr));

  TAimCommand aimA, aimB;
  EXPECT_FALSE(aimB.HasChangedFrom(&aimA));
  aimB.value = 1.0f;
  EXPECT_TRUE(aimB.HasChangedFrom(&aimA));
  TSweepCommand sweepA, sweepB;
  sweepB.phase = 1;
  EXPECT_TRUE(sweepB.HasChangedFrom(&sweepA));
  TAimSelectCommand kindA, kindB;
  EXPECT_FALSE(kindB.HasChangedFrom(&kindA));
  TClientCommand plain;
  EXPECT_TRUE(plain.HasChangedFrom(&plain));  // the base always sends

  struct FrustumCase {
    TEVector3 direction, position;
    bool changed;
  };
  // Frustum updates, unlike moves, tolerate small differences, judged by squared distance. The
  // rows only bracket the limits: for position between 0.000016 and 0.005, for direction between
  // about 0.27 and 2.0. A limit moved within those ranges still passes.
  const FrustumCase frustumCases[] = {
      {{0, 0, 1}, {10, 0, 10}, false},
      {{0, 0, 1}, {10.05f, 0, 10.05f}, true},         // position moved by 0.005 squared
      {{0, 0, 1}, {10.004f, 0, 10}, false},           // 0.000016 squared: below the limit
      {{1, 0, 0}, {10, 0, 10}, true},                 // direction moved by 2.0 squared
      {{0.5f, 0, 0.866f}, {10, 0, 10}, false},        // about 0.27 squared
  };
  // The fixed earlier command for every row; it is not replaced by the row just tested, so small
  // moves do not add up from row to row.
  TFrustumUpdateCommand last;
  last.direction = {0, 0, 1};
  last.position = {10, 0, 10};
  for (const FrustumCase& c : frustumCases) {
    TFrustumUpdateCommand next;
    next.direction = c.direction;
    next.position = c.position;
    EXPECT_EQ(next.HasChangedFrom(&last), c.changed) << c.position.x << " " << c.direction.x;
  }
  TFrustumFOVUpdateCommand fovA, fovB;
  EXPECT_FALSE(fovB.HasChangedFrom(&fovA));
  fovB.fieldOfView = 1.0f;
  EXPECT_TRUE(fovB.HasChangedFrom(&fovA));
  EXPECT_TRUE(fovA.HasChangedFrom(&last));  // a plain frustum update is another class
}

TEST_F(ClientCommands, FrustumUpdatesFillCameraFramesAndTheFieldOfViewTravelsAsAFractionOfPi) {
  TFrustumFOVUpdateCommand command;
  command.direction = {0.6f, 0.0f, 0.8f};
  command.position = {1, 2, 3};
  command.fieldOfView = 1.2f;
  TCameraFrame frame;
  command.FillCameraFrame(&frame);
  // The right axis is direction x (0, 1, 0): for (0.6, 0, 0.8) that is (-0.8, 0, 0.6). The up axis
  // then has y = 0.6 * 0.6 + 0.8 * 0.8 = 1.
  EXPECT_FLOAT_EQ(frame.right.x, -0.8f);
  EXPECT_FLOAT_EQ(frame.right.y, 0.0f);
  EXPECT_FLOAT_EQ(frame.right.z, 0.6f);
  EXPECT_FLOAT_EQ(frame.up.y, 1.0f);  // right x direction
  EXPECT_FLOAT_EQ(frame.fieldOfView, 1.2f);
  EXPECT_EQ(frame.position.z, 3.0f);

  // The archive holds fov / pi; reading multiplies by pi.
  TEMemoryStream stream;
  ASSERT_EQ(WriteObjectToStream(&command, &stream), S_OK);
  TFrustumFOVUpdateCommand back;
  ASSERT_EQ(ReadObjectFromMemory(&back, stream.GetBuffer(), stream.GetSize()), S_OK);
  // Compared exactly, so the expected value repeats the two float multiplications in the same
  // order, each with its own rounding. Writing plain 1.2f would assume that the roundings cancel
  // out.
  EXPECT_EQ(back.fieldOfView, (1.2f * 0.31830987f) * 3.1415927f);
}

TEST_F(ClientCommands, TheGamesEntriesFollowTheEnginesTwoInTheNetworkTable) {
  // The engine's two entries take indices 0 and 1 and the game's 59 follow at 2 to 60. Adding or
  // removing a networked class changes this count.
  ASSERT_EQ(GetNetCommandClassCount(), 61);
  EXPECT_EQ(GetNetCommandClassId(2), 0x460800u);
  EXPECT_EQ(GetNetCommandClassId(7), 0x460805u);
  EXPECT_EQ(GetNetCommandClassId(14), TStartGameCommand::kClassId);
  EXPECT_EQ(GetNetCommandClassId(59), 0x460841u);
  EXPECT_EQ(GetNetCommandClassId(60), TTowerEventCommand::kClassId) << "after the others: their indices stay";
  // An index of -1 means the class has no entry in the table. This command is one of the two local
  // ones that a later test expects to fail when sent.
  EXPECT_EQ(GetNetCommandClassIndex(TEndSpeechCommand::kClassId), -1);
  // A second registration changes nothing.
  RegisterClientCommandClasses();
  EXPECT_EQ(GetNetCommandClassCount(), 61);
}

// Sends the list through a bit buffer and reads it back.
HRESULT SendThrough(TKZClientCommandList* list, TKZClientCommandList* received) {
  TERef written;
  written.Adopt(new TKZNetBitBuffer);
  auto* buffer = static_cast<TKZNetBitBuffer*>(written.Get());
  {
    // The block ends the write stream before the buffer's bytes are taken below.
    TKZNetBitBufferStream stream(buffer, kStorageModeWrite);
    // Whatever code the write failed with, callers see E_FAIL, which the local command test
    // compares against. Returning here also leaves the received list untouched.
    if (Failed(WriteCommandList(list, &stream))) return E_FAIL;
  }
  // Reading starts from a second buffer filled only with the written bytes, so no position or
  // other state of the first one can help the reader.
  TERef readBuffer;
  readBuffer.Adopt(new TKZNetBitBuffer);
  static_cast<TKZNetBitBuffer*>(readBuffer.Get())->LoadFromBuffer(buffer->GetBytes());
  TKZNetBitBufferStream stream(static_cast<TKZNetBitBuffer*>(readBuffer.Get()), kStorageModeRead);
  return ReadCommandList(received, &stream);
}

TEST_F(ClientCommands, AFrustumCommandReadsBackBitForBitAsItWasWritten) {
  // Axes as a camera makes them: near unit length, not exactly so.
  const TEVector3 forward = {0.267261f, 0.534522f, 0.801784f};
  // The squared length is 0.01 + 0.81 + 0.1849 = 1.0049. Were the axes rescaled to unit length on
  // a read, the archive written afterwards would differ from the first.
  const TEVector3 up = {-0.1f, 0.9f, -0.43f};
  const TEVector3 right = {0.9636241f, 0.0f, -0.2672612f};
  TFrustumCommand made;
  made.frustum = TREFrustumRecord{{1, 2, 3}, forward, up, right, 1.1f, 1.5f, 0.5f, 100.0f, true};
  const std::vector<uint8_t> first = Archive(&made);
  TFrustumCommand read;
  ASSERT_EQ(ReadObjectFromMemory(&read, first.data(), static_cast<int32_t>(first.size())), S_OK);
  EXPECT_TRUE(read.frustum.valid);
  EXPECT_EQ(Archive(&read), first) << "written again after a read";
  TFrustumCommand twice;
  ASSERT_EQ(ReadObjectFromMemory(&twice, first.data(), static_cast<int32_t>(first.size())), S_OK);
  // Two objects read from the same bytes must have corners equal bit for bit. memcmp is stricter
  // than comparing floats: it even tells 0.0 from -0.0.
  EXPECT_EQ(0, std::memcmp(&twice.frustum.corners, &read.frustum.corners, sizeof(read.frustum.corners)));

  // Station to station: what one received and sends on is what it got.
  TKZClientCommandList list, received, again;
  // The list is given the address of a local object, not one created on the heap.
  list.Add(&made);
  ASSERT_EQ(SendThrough(&list, &received), S_OK);
  ASSERT_EQ(SendThrough(&received, &again), S_OK);
  auto* one = static_cast<TFrustumCommand*>(received.GetItem(0));
  auto* two = static_cast<TFrustumCommand*>(again.GetItem(0));
  // The two received copies are compared with each other, one hop against two, and not with the
  // command first sent.
  EXPECT_EQ(0, std::memcmp(&one->frustum.forward, &two->frustum.forward, sizeof(TEVector3)));
  EXPECT_EQ(0, std::memcmp(&one->frustum.up, &two->frustum.up, sizeof(TEVector3)));
  EXPECT_EQ(0, std::memcmp(&one->frustum.right, &two->frustum.right, sizeof(TEVector3)));
  EXPECT_EQ(0, std::memcmp(&one->frustum.corners, &two->frustum.corners, sizeof(one->frustum.corners)));
  // Drops the list's entry while the local command it points to is still alive.
  list.SetCount(0);
}

TEST_F(ClientCommands, NetworkedCommandsRoundTripThroughTheBitBuffer) {
  TKZClientCommandList list;
  std::vector<TERef> sent;
  for (const CommandCase& c : kCommands) {
    // Commands without bit 0 cannot be written to a message, and a single one would make the whole
    // send fail.
    if (!(c.flags & 1)) continue;
    TERef made = Create(c.classId);
    // The fields get values other than their defaults, so that a field lost on the way shows up.
    // Apart from the field of view, the values must survive the bit buffer exactly, because the
    // archives are compared byte for byte; keep that in mind when changing them.
    if (auto* move = made.As<TMoveCommand>()) move->direction = {1, 0};
    if (auto* rotation = made.As<TMachineRotationCommand>()) rotation->direction = {0, -1};
    if (auto* update = made.As<TFrustumUpdateCommand>()) {
      update->direction = {0, 1, 0};
      update->position = {10, 20, 511};
    }
    if (auto* fov = made.As<TFrustumFOVUpdateCommand>()) fov->fieldOfView = 1.5f;
    if (auto* frustum = made.As<TFrustumCommand>()) {
      frustum->frustum = TREFrustumRecord{{1, 2, 3}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}, 1.0f, 1.5f, 0.5f, 100.0f, true};
    }
    if (auto* action = made.As<TActionCommand>()) action->valueA = 2.5f;
    if (auto* skill = made.As<TSkillCommand>()) skill->skill = 12;
    // Embedded objects are not sent: they arrive at their creation values.
    if (auto* rack = made.As<TItemRackCommand>()) rack->item.resourceId = 7;
    if (auto* setup = made.As<TSetupMapCommand>()) setup->location.index = 3;
    if (auto* cheat = made.As<TQACheatCommand>()) cheat->cheatData.value = 9;
    if (auto* transition = made.As<TMapTransitionCommand>()) transition->transition.flag = 1;
    list.Add(made.Get());
    sent.push_back(made);
  }
  // The 54 table rows less the two with flags 4, 0x460813 and 0x460825.
  ASSERT_EQ(list.GetCount(), 52);

  TKZClientCommandList received;
  ASSERT_EQ(SendThrough(&list, &received), S_OK);
  ASSERT_EQ(received.GetCount(), list.GetCount());
  for (int32_t i = 0; i < list.GetCount(); ++i) {
    TEObject* original = list.GetItem(i);
    TEObject* arrived = received.GetItem(i);
    SCOPED_TRACE(original->GetClassName());
    // Order is part of the check: the command at each index must arrive at that same index.
    ASSERT_EQ(arrived->GetClassId(), original->GetClassId());
    if (original->IsKindOf(TFrustumFOVUpdateCommand::kClassId)) {
      // The field of view loses precision on the way, so it may be off by up to pi / 255, about
      // 0.0123. It is then set back to exactly 1.5, which lets the archive comparison below still
      // check the remaining fields of this command.
      EXPECT_NEAR(static_cast<TFrustumFOVUpdateCommand*>(arrived)->fieldOfView, 1.5f, 3.1415927f / 255);
      static_cast<TFrustumFOVUpdateCommand*>(arrived)->fieldOfView = 1.5f;
    }
    const uint32_t id = original->GetClassId();
    // These four were given changed embedded objects before sending. They are compared with a
    // newly created command, since a comparison with the original would fail on the embedded
    // values.
    if (id == TItemRackCommand::kClassId || id == TSetupMapCommand::kClassId || id == TQACheatCommand::kClassId ||
        id == TMapTransitionCommand::kClassId) {
      TERef fresh = Create(id);
      EXPECT_EQ(Archive(arrived), Archive(fresh.Get()));
      continue;
    }
    EXPECT_EQ(Archive(arrived), Archive(original));
  }
  TFrustumCommand* frustum = nullptr;
  for (int32_t i = 0; i < received.GetCount() && !frustum; ++i)
    if (received.GetItem(i)->IsKindOf(TFrustumCommand::kClassId)) frustum = static_cast<TFrustumCommand*>(received.GetItem(i));
  ASSERT_NE(frustum, nullptr);
  EXPECT_TRUE(frustum->frustum.valid);
  // Forward is (0, 0, 1) and the up and right axes have no z part, so a far corner's z is the
  // position's 3 plus the far distance of 100, whatever the field of view.
  EXPECT_FLOAT_EQ(frustum->frustum.corners[4].z, 3.0f + 100.0f);
}

TEST_F(ClientCommands, ALocalCommandNeverEntersAMessage) {
  for (uint32_t local : {TConsoleCommand::kClassId, TEndSpeechCommand::kClassId}) {
    TKZClientCommandList list, received;
    TERef made = Create(local);
    list.Add(made.Get());
    // The failure comes from writing, so the reading half is never reached and the received list
    // stays empty.
    EXPECT_EQ(SendThrough(&list, &received), E_FAIL) << std::hex << local;
    EXPECT_EQ(received.GetCount(), 0);
  }
}

}  // namespace

namespace {

// NewClientCommand returns a pointer to the concrete class. This wrapper converts it to the base
// pointer, which gives the makers one common signature so that they fit into a single table of
// function pointers.
template <class T>
TKZClientCommand* Make(TERef& out) {
  return NewClientCommand<T>(out);
}

struct FactoryCase {
  // Stores the new command in out and returns the same object as a plain pointer, which adds no
  // reference; out alone keeps the command alive.
  TKZClientCommand* (*make)(TERef& out);
  uint32_t classId;
  int32_t typeId;
  uint8_t flags;
};

// clang-format off
const FactoryCase kFactories[] = {
    {&Make<TMoveCommand>, 0x460801, 1, 0xF},          {&Make<TActionCommand>, 0x460802, 2, 0x5},
    {&Make<TSkillCommand>, 0x460803, 3, 0x5},         {&Make<TFrustumCommand>, 0x46080e, 11, 0x1},
    {&Make<TSpawnFlagCommand>, 0x460810, 13, 0x5},    {&Make<TLockTargetCommand>, 0x460812, 15, 0x5},
    {&Make<TSweepCommand>, 0x46080c, 16, 0xF},        {&Make<TConsoleCommand>, 0x460813, 17, 0x4},
    {&Make<TSkillCancelCommand>, 0x460814, 18, 0x5},  {&Make<TTeleportToGateCommand>, 0x460815, 19, 0x5},
    {&Make<TMinionSelectCommand>, 0x460816, 20, 0x5}, {&Make<TFrustumUpdateCommand>, 0x460818, 22, 0x7},
    {&Make<TCameraSequenceCompleteCommand>, 0x460819, 23, 0x5}, {&Make<TCutSceneCommand>, 0x46081c, 26, 0x5},
    {&Make<TBeginSendMinionsCommand>, 0x46081d, 27, 0x5}, {&Make<TEndSendMinionsCommand>, 0x46081e, 28, 0x5},
    {&Make<TBeginCallBackMinionsCommand>, 0x46081f, 29, 0x5}, {&Make<TEndCallBackMinionsCommand>, 0x460820, 30, 0x5},
    {&Make<TInputDeviceTypeCommand>, 0x460822, 31, 0x5}, {&Make<TEnableTriggerStrafeCommand>, 0x460823, 32, 0x5},
    {&Make<TEndSpeechCommand>, 0x460825, 34, 0x4},    {&Make<TMachineUseCommand>, 0x460830, 40, 0x5},
    {&Make<TMachineActionCommand>, 0x46082f, 41, 0x5}, {&Make<TMachineCancelCommand>, 0x460832, 42, 0x5},
    {&Make<TMachineMoveCommand>, 0x460831, 43, 0x7},  {&Make<TMachineRotationCommand>, 0x460833, 44, 0x7},
    {&Make<TMachineEndUseCommand>, 0x460834, 45, 0x5}, {&Make<THaloSpellCommand>, 0x46bccf, 49, 0x5},
    {&Make<TChangeViewRadiusCommand>, 0x460838, 50, 0x5}, {&Make<TMachineToggleCameraCommand>, 0x46083c, 53, 0x5},
    {&Make<TSelectMistressCommand>, 0x46083e, 55, 0x5}, {&Make<TResetSweepCommand>, 0x460811, 56, 0x5},
    {&Make<TTowerEventCommand>, 0x460842, 58, 0x5},
    {&Make<TFrustumFOVUpdateCommand>, 0x460841, 57, 0x7}, {&Make<TSpinAttackCommand>, 0x46be1c, 137, 0x5},
    {&Make<TAimCommand>, 0x46083f, 138, 0xF},         {&Make<TAimSelectCommand>, 0x460840, 139, 0x5},
};
// clang-format on

}  // namespace

TEST_F(ClientCommands, FactoriesMakeCountedCommandsWithTheirIdsFlagsAndDefaults) {
  for (const FactoryCase& c : kFactories) {
    // Printed in decimal here, unlike the hex trace of the class table test: 0x460801 shows up as
    // 4589569.
    SCOPED_TRACE(c.classId);
    // Declared inside the loop so that each factory starts with an empty reference and the
    // previous command is let go before the next row.
    TERef held;
    TKZClientCommand* command = c.make(held);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(held.Get(), command);
    EXPECT_EQ(command->GetRefCount(), 1) << "the pointer holds the only reference";
    EXPECT_EQ(command->GetClassId(), c.classId);
    EXPECT_EQ(command->typeId, c.typeId);
    EXPECT_EQ(command->flags, c.flags);
  }
  // The creation values of the classes with fields.
  TERef ref;
  // The same reference is reused on each line, and each call releases the command made before. A
  // returned pointer is therefore good only until the next call.
  EXPECT_EQ(NewClientCommand<TMoveCommand>(ref)->strength, 1.0f);
  EXPECT_EQ(NewClientCommand<TActionCommand>(ref)->action, -1);
  EXPECT_EQ(NewClientCommand<TSkillCommand>(ref)->skill, -1);
  EXPECT_EQ(NewClientCommand<TSkillCommand>(ref)->extra, -1);
  EXPECT_EQ(NewClientCommand<TLockTargetCommand>(ref)->mode, 3);
  // Must be read before ref is used again: the next factory call drops the last reference to this
  // command.
  const TMinionSelectCommand* select = NewClientCommand<TMinionSelectCommand>(ref);
  EXPECT_EQ(select->values[0], 2);
  EXPECT_EQ(select->values[1], 0xFFFF);
  EXPECT_EQ(select->values[2], 0);
  EXPECT_EQ(NewClientCommand<TCutSceneCommand>(ref)->values[1], 14);
  EXPECT_EQ(NewClientCommand<TEnableTriggerStrafeCommand>(ref)->enabled, 1);
  EXPECT_EQ(NewClientCommand<TEndSpeechCommand>(ref)->speech, -1);
  EXPECT_EQ(NewClientCommand<TMachineMoveCommand>(ref)->strength, 1.0f);
  EXPECT_EQ(NewClientCommand<TMachineRotationCommand>(ref)->strength, 1.0f);
  EXPECT_EQ(NewClientCommand<TAimCommand>(ref)->strength, 0.0f);
}

TEST_F(ClientCommands, AFactoryLetsGoOfWhatItsPointerHeld) {
  TERef held;
  TSweepCommand* first = NewClientCommand<TSweepCommand>(held);
  // Without this second reference the factory call below would destroy the first command, and
  // reading its count afterwards would touch freed memory. The count goes from 2 to 1 when held
  // moves on.
  TERef watcher(first);  // keeps the first alive to see its count
  ASSERT_EQ(first->GetRefCount(), 2);
  NewClientCommand<TMoveCommand>(held);
  EXPECT_EQ(first->GetRefCount(), 1) << "the factory released the command the pointer held";
  // Type 1 is the move command's, so held now refers to the new object rather than being merely
  // emptied.
  EXPECT_EQ(static_cast<TKZClientCommand*>(held.Get())->typeId, 1);
}
