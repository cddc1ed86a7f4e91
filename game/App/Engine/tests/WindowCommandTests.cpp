// The client commands the in-game windows fill: factories with their
// defaults, the stored form of each class (laid out by hand), the trip through
// a tick's command stream and the network message, and their places in the
// network command class table.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "base/System/EBaseLibrary.h"
#include "game/App/Engine/Core.h"
#include "game/Commands/ClientCommands.h"
#include "kz/Core/KZSimulation.h"
#include "kz/Network/KZNetBitBuffer.h"
#include "kz/Network/KZNetCommandClassTable.h"
#include "kz/Network/KZNetStorageStream.h"
#include "testsupport/ArchiveFixture.h"
#include "testsupport/LocationChunk.h"

namespace window_command_tests {

using testsupport::ArchiveChunk;

// Non-fatal checks are used because GoogleTest's fatal ones need a function that returns void. The
// bytes are copied out, so the result outlives the local stream.
std::vector<uint8_t> Archive(TEObject* object) {
  TEMemoryStream stream;
  EXPECT_EQ(WriteObjectToStream(object, &stream), S_OK);
  return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetSize());
}

// A failed creation is recorded but does not end the test, so the stored-form test checks the
// reference itself before it goes on.
TERef Create(uint32_t classId) {
  TERef made;
  EXPECT_EQ(CreateObjectByClassId(classId, made), S_OK) << std::hex << classId;
  return made;
}

using testsupport::LocationChunk;

// One row serves three tests: the stored form with its two trips, the damaged forms, and the class
// table. The function in fill casts without a check, so its type has to match classId.
struct WindowCommandCase {
  const char* name;
  uint32_t classId;
  int32_t typeId;
  int32_t networkIndex;  // the engine's two entries first
  // Fills a made command with values other than its defaults.
  std::function<void(TEObject*)> fill;
  ArchiveChunk defaults;  // the stored form of a factory-made command
  ArchiveChunk filled;    // the stored form after fill
  // What a peer receives of the filled command: embedded objects are not
  // sent (they arrive at their creation values, the same on every station).
  bool embedded = false;
  // Read only when embedded is true; for the other rows the peer is expected to archive to the
  // same bytes as filled.
  ArchiveChunk peer;
};

// The list is built anew on each call. A value equal to its left-out default has no entry in the
// expected chunk, so a changed default or field id shows up as a byte difference.
std::vector<WindowCommandCase> Cases() {
  std::vector<WindowCommandCase> cases;
  // 20 operation (an enumeration: always), 21 the item data: its four values
  // 20-23 and its resource id 24 (-1 left out).
  cases.push_back({"TItemRackCommand", 0x460809, 7, 15,
                   [](TEObject* o) {
                     auto* c = static_cast<TItemRackCommand*>(o);
                     c->operation = 1;
                     c->item.values[0] = 3;
                     // Values 1 and 2 stay 0, so ids 21 and 22 are missing from the inner chunk,
                     // which holds 3 at id 20, -2 at id 23 and 42 at id 24.
                     c->item.values[3] = -2;
                     c->item.resourceId = 42;
                   },
                   ArchiveChunk().Int(20, 0).Chunk(21, ArchiveChunk()),
                   ArchiveChunk().Int(20, 1).Chunk(21, ArchiveChunk().Int(20, 3).Int(23, -2).Int(24, 42)), true,
                   ArchiveChunk().Int(20, 1).Chunk(21, ArchiveChunk())});
  // 20 operation, 22-25 the item kind's four minion costs, 26 the confirm byte.
  cases.push_back({"TForgeItemCommand", 0x46080a, 8, 17,
                   [](TEObject* o) {
                     auto* c = static_cast<TForgeItemCommand*>(o);
                     c->operation = 2;
                     c->values[0] = 5;
                     c->values[1] = 1;
                     // Index 2 is skipped and stays 0, so the filled form has ids 22, 23 and 25
                     // but no 24.
                     c->values[3] = 30;
                     c->flag = 1;
                   },
                   ArchiveChunk().Int(20, 0),
                   ArchiveChunk().Int(20, 2).Int(22, 5).Int(23, 1).Int(25, 30).Byte(26, 1), false, {}});
  // 20 operation, 21 the buyable (-1 left out).
  cases.push_back({"TBuyableCommand", 0x460824, 33, 19,
                   [](TEObject* o) {
                     auto* c = static_cast<TBuyableCommand*>(o);
                     c->operation = 1;
                     c->item = 9;
                   },
                   ArchiveChunk().Int(20, 0), ArchiveChunk().Int(20, 1).Int(21, 9), false, {}});
  // 20 the minion entry (-1 left out).
  cases.push_back({"TGraveyardCommand", 0x460836, 47, 20,
                   [](TEObject* o) { static_cast<TGraveyardCommand*>(o)->entry = 0; }, ArchiveChunk(),
                   ArchiveChunk().Int(20, 0), false, {}});
  // 22 the enemy kind (0 left out: the factory's -1 is written), 23 the mode
  // (0 left out).
  cases.push_back({"TSelectDungeonEnemyTypeCommand", 0x460821, 25, 38,
                   [](TEObject* o) {
                     auto* c = static_cast<TSelectDungeonEnemyTypeCommand*>(o);
                     c->enemy = 4;
                     c->kind = 2;
                   },
                   ArchiveChunk().Int(22, -1), ArchiveChunk().Int(22, 4).Int(23, 2), false, {}});
  // 20 the spell category (0 left out).
  cases.push_back({"TSpellUpgradeCommand", 0x460839, 51, 39,
                   [](TEObject* o) { static_cast<TSpellUpgradeCommand*>(o)->spell = 3; }, ArchiveChunk(),
                   ArchiveChunk().Int(20, 3), false, {}});
  // 20 the transition: 40 its location, 41 its final word.
  cases.push_back({"TMapTransitionCommand", 0x460835, 46, 50,
                   [](TEObject* o) {
                     TGameTransitionInfo info;
                     info.location.kind = 2;
                     info.location.domain = 3;
                     info.location.map = 1;
                     info.location.index = 4;
                     info.location.name = "Gate";
                     // A flag other than 0 brings id 41 into the form; the factory's transition
                     // has flag 0 and stores its location alone.
                     info.flag = 8;
                     // The record ends with this function while the command is archived later, so
                     // the row relies on SetTransition taking a copy.
                     static_cast<TMapTransitionCommand*>(o)->SetTransition(info);
                   },
                   ArchiveChunk().Chunk(20, ArchiveChunk().Chunk(40, LocationChunk(0, 0, 0, -1, ""))),
                   ArchiveChunk().Chunk(20, ArchiveChunk().Chunk(40, LocationChunk(2, 3, 1, 4, "Gate")).Int(41, 8)),
                   true, ArchiveChunk().Chunk(20, ArchiveChunk().Chunk(40, LocationChunk(0, 0, 0, -1, "")))});
  // 20 the mode, 21 the quest (-1 left out).
  cases.push_back({"TAudienceCommand", 0x460837, 48, 52,
                   [](TEObject* o) {
                     auto* c = static_cast<TAudienceCommand*>(o);
                     c->operation = 1;
                     c->entry = 12;
                   },
                   ArchiveChunk().Int(20, 0), ArchiveChunk().Int(20, 1).Int(21, 12), false, {}});
  return cases;
}

// The tick's stream: the client's data of one tick with the command in its
// list, archived and read back; the command that arrives.
TERef ThroughTheTick(TEObject* command) {
  TKZClientSimulationData sent;
  sent.clientId = 1;
  sent.commands.Add(command);
  const std::vector<uint8_t> bytes = Archive(&sent);
  TKZClientSimulationData received;
  EXPECT_EQ(ReadObjectFromMemory(&received, bytes.data(), static_cast<int32_t>(bytes.size())), S_OK);
  EXPECT_EQ(received.commands.GetCount(), 1);
  // The new reference is counted before the received data goes out of scope, so the command
  // outlives the list it arrived in.
  return TERef(received.commands.GetItem(0));
}

// The network message's command list through a bit buffer.
TERef ThroughTheNetwork(TEObject* command) {
  TKZClientCommandList list, received;
  list.Add(command);
  TERef written;
  written.Adopt(new TKZNetBitBuffer);
  // A bare pointer to what written holds; written has to stay alive until GetBytes has been read
  // below.
  auto* buffer = static_cast<TKZNetBitBuffer*>(written.Get());
  {
    // The inner scope destroys the writing stream before the bytes are taken from the buffer, so
    // whatever its destructor does has already happened by then.
    TKZNetBitBufferStream stream(buffer, kStorageModeWrite);
    EXPECT_EQ(WriteCommandList(&list, &stream), S_OK);
  }
  TERef readBuffer;
  readBuffer.Adopt(new TKZNetBitBuffer);
  // Reading starts from a second buffer loaded with the bytes alone, so no position or other state
  // of the writing side can help the reader.
  static_cast<TKZNetBitBuffer*>(readBuffer.Get())->LoadFromBuffer(buffer->GetBytes());
  TKZNetBitBufferStream stream(static_cast<TKZNetBitBuffer*>(readBuffer.Get()), kStorageModeRead);
  EXPECT_EQ(ReadCommandList(&received, &stream), S_OK);
  EXPECT_EQ(received.GetCount(), 1);
  return TERef(received.GetItem(0));
}

class WindowCommands : public ::testing::Test {
 protected:
  // The base library comes up before the classes register. A fatal failure here makes GoogleTest
  // skip the test body, and any code of 0 or above counts as a successful registration.
  void SetUp() override {
    ASSERT_EQ(StartupBaseLibrary(), S_OK);
    ASSERT_GE(RegisterGameClasses(), 0);
  }
  // Runs after the test body's locals are gone, so the references they held are released before
  // the classes are shut down. The order is the reverse of SetUp.
  void TearDown() override {
    ShutdownGameClasses();
    ShutdownBaseLibrary();
  }
};

TEST_F(WindowCommands, EachClassKeepsItsStoredFormThroughTheTickAndTheNetwork) {
  for (const WindowCommandCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    TERef made = Create(c.classId);
    ASSERT_TRUE(made);
    EXPECT_STREQ(made->GetClassName(), c.name);
    // Has to come before fill, which changes this same object; afterwards the factory values can
    // no longer be seen.
    EXPECT_EQ(Archive(made.Get()), c.defaults.Bytes()) << "as the factory made it";
    c.fill(made.Get());
    const std::vector<uint8_t> form = c.filled.Bytes();
    EXPECT_EQ(Archive(made.Get()), form);

    TERef read = Create(c.classId);
    // The input is the form laid out by hand rather than the class's own output, so an error made
    // alike in writing and reading cannot cancel itself out.
    ASSERT_EQ(ReadObjectFromMemory(read.Get(), form.data(), static_cast<int32_t>(form.size())), S_OK);
    EXPECT_EQ(Archive(read.Get()), form) << "read and written again byte for byte";

    TERef tick = ThroughTheTick(made.Get());
    ASSERT_TRUE(tick);
    EXPECT_EQ(tick->GetClassId(), c.classId);
    // The tick's stream keeps embedded objects, unlike the network: the rack's item comes back
    // with its 3, -2 and 42.
    EXPECT_EQ(Archive(tick.Get()), form);

    TERef peer = ThroughTheNetwork(made.Get());
    ASSERT_TRUE(peer);
    EXPECT_EQ(peer->GetClassId(), c.classId);
    // The rack command arrives with operation 1 but an empty item chunk at 21, and the map
    // transition with location index -1 and no name, although 4 and "Gate" were sent.
    EXPECT_EQ(Archive(peer.Get()), c.embedded ? c.peer.Bytes() : form);
  }
}

// A broken form may leave any mix of read and default values in the command. What is required is
// that this state archives to a form that reads with S_OK and archives again to the same bytes.
TEST_F(WindowCommands, TruncatedAndDamagedFormsReadSafelyAndWriteBackWhatWasRead) {
  for (const WindowCommandCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> form = c.filled.Bytes();
    // Each length from 0 to one byte short of the whole is tried; the whole form belongs to the
    // test above.
    for (size_t cut = 0; cut < form.size(); ++cut) {
      TERef read = Create(c.classId);
      // The result is ignored on purpose, since this test sets no rule on which cuts count as an
      // error; only the object left behind is judged.
      ReadObjectFromMemory(read.Get(), form.data(), static_cast<int32_t>(cut));
      const std::vector<uint8_t> again = Archive(read.Get());
      TERef copy = Create(c.classId);
      ASSERT_EQ(ReadObjectFromMemory(copy.Get(), again.data(), static_cast<int32_t>(again.size())), S_OK) << cut;
      EXPECT_EQ(Archive(copy.Get()), again) << cut;
    }
    // A directory that points past the data.
    form[2] = 0xF0;
    TERef damaged = Create(c.classId);
    // The length passed is still the true size, so only the changed byte is wrong, not the amount
    // of data.
    ReadObjectFromMemory(damaged.Get(), form.data(), static_cast<int32_t>(form.size()));
    const std::vector<uint8_t> again = Archive(damaged.Get());
    TERef copy = Create(c.classId);
    ASSERT_EQ(ReadObjectFromMemory(copy.Get(), again.data(), static_cast<int32_t>(again.size())), S_OK);
    EXPECT_EQ(Archive(copy.Get()), again);
  }
}

// NewClientCommand returns a pointer to the concrete class, and function pointers with different
// return types do not convert. This wrapper gives each class the one signature the factory table
// can hold.
template <class T>
TClientCommand* Make(TERef& out) {
  return NewClientCommand<T>(out);
}

TEST_F(WindowCommands, FactoriesSetTypeFlagsAndTheDefaultsAndHoldTheOnlyReference) {
  struct Factory {
    TClientCommand* (*make)(TERef& out);
    uint32_t classId;
    int32_t typeId;
  };
  const Factory factories[] = {
      {&Make<TItemRackCommand>, 0x460809, 7},       {&Make<TForgeItemCommand>, 0x46080a, 8},
      {&Make<TBuyableCommand>, 0x460824, 33},       {&Make<TSelectDungeonEnemyTypeCommand>, 0x460821, 25},
      {&Make<TMapTransitionCommand>, 0x460835, 46}, {&Make<TGraveyardCommand>, 0x460836, 47},
      {&Make<TAudienceCommand>, 0x460837, 48},      {&Make<TSpellUpgradeCommand>, 0x460839, 51},
  };
  // A command of a class outside the table fills the pointer first, so even the first factory has
  // something to let go of.
  TERef held;
  NewClientCommand<TSweepCommand>(held);
  TERef previous(held.Get());
  for (const Factory& f : factories) {
    SCOPED_TRACE(f.classId);
    // One reference is held's and one is previous's. After the factory call only the second may
    // remain, which is why the count must then be 1.
    ASSERT_EQ(previous->GetRefCount(), 2);
    TClientCommand* command = f.make(held);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(previous->GetRefCount(), 1) << "the factory let go of what the pointer held";
    EXPECT_EQ(held.Get(), command);
    EXPECT_EQ(command->GetRefCount(), 1);
    EXPECT_EQ(command->GetClassId(), f.classId);
    EXPECT_EQ(command->typeId, f.typeId);
    // Flag bits 1 and 4 set, 2 and 8 clear: networked, one of each sent.
    EXPECT_EQ(command->flags, 0x5);
    // Drops the last reference to the older command and adds a second one to the new command,
    // restoring the count of 2 that the next round starts from.
    previous = held.Get();
  }

  // Each call below reuses held and so releases the command made before it; a pointer such as rack
  // may be read only until the next call.
  const TItemRackCommand* rack = NewClientCommand<TItemRackCommand>(held);
  EXPECT_EQ(rack->operation, 0);
  EXPECT_EQ(rack->item.resourceId, -1);
  for (int32_t v : rack->item.values) EXPECT_EQ(v, 0);
  const TForgeItemCommand* forge = NewClientCommand<TForgeItemCommand>(held);
  EXPECT_EQ(forge->operation, 0);
  for (int32_t v : forge->values) EXPECT_EQ(v, 0);
  EXPECT_EQ(forge->flag, 0);
  const TBuyableCommand* buyable = NewClientCommand<TBuyableCommand>(held);
  EXPECT_EQ(buyable->operation, 0);
  EXPECT_EQ(buyable->item, -1);
  const TSelectDungeonEnemyTypeCommand* dungeon = NewClientCommand<TSelectDungeonEnemyTypeCommand>(held);
  EXPECT_EQ(dungeon->enemy, -1);
  EXPECT_EQ(dungeon->kind, 0);
  const TMapTransitionCommand* transition = NewClientCommand<TMapTransitionCommand>(held);
  EXPECT_EQ(transition->transition.location.index, -1);
  EXPECT_EQ(transition->transition.location.kind, 0);
  EXPECT_TRUE(transition->transition.location.name.IsEmpty());
  EXPECT_EQ(transition->transition.flag, 0);
  EXPECT_EQ(NewClientCommand<TGraveyardCommand>(held)->entry, -1);
  const TAudienceCommand* audience = NewClientCommand<TAudienceCommand>(held);
  EXPECT_EQ(audience->operation, 0);
  EXPECT_EQ(audience->entry, -1);
  EXPECT_EQ(NewClientCommand<TSpellUpgradeCommand>(held)->spell, 0);
}

TEST_F(WindowCommands, AMapTransitionCarriesACopyOfTheWholeRecord) {
  TGameTransitionInfo info;
  info.location.kind = 4;
  info.location.domain = 6;
  info.location.map = 2;
  info.location.index = 9;
  info.location.name = "Target";
  info.flag = 8;
  TERef held;
  TMapTransitionCommand* command = NewClientCommand<TMapTransitionCommand>(held);
  command->SetTransition(info);
  // Changing the source after the call tells a copy from a shared string: if the name were shared,
  // the command would now read "Changed".
  info.location.name = "Changed";
  EXPECT_EQ(command->transition.location.kind, 4);
  EXPECT_EQ(command->transition.location.domain, 6);
  EXPECT_EQ(command->transition.location.map, 2);
  EXPECT_EQ(command->transition.location.index, 9);
  EXPECT_STREQ(command->transition.location.name.CStr(), "Target");
  EXPECT_EQ(command->transition.flag, 8);
}

TEST_F(WindowCommands, TheyHoldTheirPlacesInTheNetworkCommandClassTable) {
  for (const WindowCommandCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    // The expected places have gaps, such as 16 and 18 between the first three rows, so the rows
    // cover only part of the table.
    EXPECT_EQ(GetNetCommandClassIndex(c.classId), c.networkIndex);
  }
  // Index 0 is a real entry, so it cannot be taken to mean that a class was not found.
  EXPECT_EQ(GetNetCommandClassIndex(0x400A009), 0) << "the entity event, the engine's first";
}

}  // namespace window_command_tests
