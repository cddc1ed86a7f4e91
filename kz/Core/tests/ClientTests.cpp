/*
 * Drives the client, its commands and the game-wide requests, with doubles in place of the scene,
 * controls, render profiles, target, save games and local players. Most doubles append a line to
 * one shared call list, and the tests compare it with the calls they expect, order included.
 * Taking the list empties it, so a comparison covers only what happened since the last one. The
 * first group runs without a core and the command tests need only the base library. The last test
 * starts a core, so it has to drain or pump messages before it looks at results.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/System/EBaseLibrary.h"
#include "base/Storage/EObjectCopy.h"
#include "base/Storage/EStream.h"
#include "kz/Core/KZClient.h"
#include "kz/Core/KZCoreMessage.h"
#include "kz/Core/KZPropertyStore.h"
#include "kz/Network/KZNetCommandClassTable.h"
#include "kz/Network/KZNetworkControlThread.h"
#include "kz/Core/tests/CoreTestDoubles.h"

namespace {

// ---------------------------------------------------------------------------
// Doubles of the layers the client drives, recording the calls they get.

std::vector<std::string>* g_calls = nullptr;
// Calls are dropped while no list is set, as happens when doubles are released after a fixture's
// TearDown.
void Note(const std::string& call) {
  if (g_calls) g_calls->push_back(call);
}

// The scene double is both a counted object, which the client can hold, and the interface the
// client calls. Its two switches let a test block a control change or pretend that the map has a
// member to start and stop.
class FakeScene : public TEObject, public IKZClientScene {
  TE_CLASS_INFO(FakeScene, TEObject, 0x7F0D01)

 public:
  void ActivateScene(int32_t word) override { Note("scene.activate " + std::to_string(word)); }
  void DeactivateScene() override { Note("scene.deactivate"); }
  void UpdateScene(const TKZClientFrameRecord& r) override { Note("scene.update " + std::to_string(r.simulatedTime)); }
  HRESULT RenderExtra(const TKZClientRenderRecord&) override {
    Note("scene.extra");
    return S_OK;
  }
  HRESULT RestoreSceneDeviceObjects(void*) override {
    Note("scene.restore");
    return S_OK;
  }
  HRESULT ReleaseSceneDeviceObjects() override {
    Note("scene.release");
    // An unusual success value, so that a test can tell that the client passes on the scene's own
    // result.
    return 7;
  }
  bool IsControlChangeBusy() override { return busy; }
  bool HasMapMember() override { return member; }
  void StartMapMember() override { Note("member.start"); }
  void StopMapMember() override { Note("member.stop"); }

  bool busy = false;
  bool member = false;
};

// The name prefixes each noted call, which lets one list show the order of calls across two
// controls.
class FakeControl : public TEObject, public IKZInputControl {
  TE_CLASS_INFO(FakeControl, TEObject, 0x7F0D02)

 public:
  explicit FakeControl(const char* name = "c", uint8_t state = 0) : name_(name), state_(state) {}
  void AttachToClient(TKZClient* c) override {
    client = c;
    Note(name_ + ".attach");
  }
  void DeactivateControl() override { Note(name_ + ".deactivate"); }
  void UpdateControl(const TKZClientFrameRecord&) override { Note(name_ + ".update"); }
  uint8_t GetControlState() override { return state_; }
  // The state received is only noted, not stored: GetControlState keeps answering with the
  // constructor's value, so each control hands on a number the test chose.
  void ActivateControl(uint8_t state) override { Note(name_ + ".activate " + std::to_string(state)); }
  int32_t GetControlFlags() override { return flags; }

  TKZClient* client = nullptr;
  int32_t flags = kFlagEnabled;

 private:
  std::string name_;
  uint8_t state_;
};

class FakeProfiles : public TEObject, public IKZRenderProfileList {
  TE_CLASS_INFO(FakeProfiles, TEObject, 0x7F0D03)

 public:
  void ResolveProfiles(TKZResourceManager*) override { Note("profiles.resolve"); }
  void RestoreProfileDeviceObjects(void*) override { Note("profiles.restore"); }
  void ReleaseProfileDeviceObjects() override { Note("profiles.releaseDevice"); }
  void ReleaseProfiles() override { Note("profiles.release"); }
  // Index 1 is the only profile there is, and GetProfile agrees with it; other names give -1 and
  // other indices null.
  int32_t IndexOfProfile(const char* name) override { return std::strcmp(name, "DEFAULT") == 0 ? 1 : -1; }
  TEObject* GetProfile(int32_t index) override { return index == 1 ? &profile : nullptr; }

  TEObject profile;
};

// Setting result to a failure lets a test see which steps the client skips after a failed render.
class FakeTarget : public IKZClientRenderTarget {
 public:
  void UseRenderProfile(TEObject* p) override {
    profile = p;
    Note("target.profile");
  }
  HRESULT RenderScene(TEObject*) override {
    Note("target.render");
    return result;
  }
  void FinishClientFrame() override { Note("target.finish"); }

  TEObject* profile = nullptr;
  HRESULT result = S_OK;
};

class FakeSaves : public TEObject, public IKZClientSaveGames {
  TE_CLASS_INFO(FakeSaves, TEObject, 0x7F0D04)

 public:
  void InitializeFor(TKZClient* c) override { client = c; }
  void HandleCoreMessage(TKZCoreMessage* m) override { Note("saves.message " + std::to_string(m->code)); }
  void UpdateSaveGames() override { Note("saves.update"); }
  TKZClient* client = nullptr;
};

class FakePlayers : public IKZLocalPlayers {
 public:
  void* BindPlayer(TKZClient*, void*, int32_t& index) override {
    // The index handed back is 1 whatever was asked for, so a test can tell whether the client
    // keeps the player's index or its own request.
    index = 1;
    return &handle;
  }
  void LeavePlayer(TKZClient* client, int32_t index) override {
    EXPECT_NE(nullptr, client);
    Note("player.leave " + std::to_string(index));
  }
  HRESULT SubmitClientCommand(void* h, TKZClientCommand* command) override {
    // Commands must come with the handle that BindPlayer gave out.
    EXPECT_EQ(&handle, h);
    // Plain pointers without a reference: they serve to compare addresses and must not be followed
    // once the command is gone.
    submitted.push_back(command);
    return S_OK;
  }
  bool SetFirstPlayerName(const char* text, int32_t length) override {
    name.assign(text, static_cast<size_t>(length));
    return true;
  }
  bool GetFirstPlayerName(TEString& out) override {
    out = name.c_str();
    return true;
  }

  int32_t handle = 0;
  std::vector<TKZClientCommand*> submitted;
  std::string name;
};

// Turns the client's overridable hooks into noted calls and supplies the save-game double, so that
// messages can be followed through the client to both.
class HookClient : public TKZClient {
  TE_CLASS_INFO(HookClient, TKZClient, 0x7F0D05)

 public:
  void OnMapActivated() override { Note("hook.activated"); }
  void OnMapDeactivated() override { Note("hook.deactivated"); }
  void OnMapLoaded(TEObject* results) override { Note(results ? "hook.loaded payload" : "hook.loaded"); }
  void OnWorldClosed() override { Note("hook.closed"); }
  void OnSimulationStarted() override { Note("hook.started"); }
  HRESULT CreateSaveGameManager(TERef& out) override {
    out.Adopt(new FakeSaves);
    return S_OK;
  }
  void Periodic(const TKZClientRenderRecord& r) override { Note("periodic " + std::to_string(r.currentTime)); }
};

class ClientFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    StartupBaseLibrary();
    g_calls = &calls;
    client.Attach(nullptr, TKZClientSettings());  // no core: no scene; the save-game manager is made
    scene = new FakeScene;
    // The client takes its own reference, so the one from new is released right after. The raw
    // pointer stays usable for as long as the client holds the scene.
    client.SetScene(scene);
    scene->Release();
    profiles = new FakeProfiles;
    client.SetRenderProfiles(profiles);
    profiles->Release();
  }
  void TearDown() override {
    SetLocalPlayers(nullptr);
    // The client is destroyed after TearDown; with the list unset, whatever it still calls on its
    // doubles is not recorded.
    g_calls = nullptr;
    ShutdownBaseLibrary();
  }
  // Swapping with an empty list returns the calls so far and starts a new recording in one step.
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(calls);
    return out;
  }
  using Calls = std::vector<std::string>;

  std::vector<std::string> calls;
  HookClient client;
  FakeScene* scene = nullptr;
  FakeProfiles* profiles = nullptr;
};

// ---------------------------------------------------------------------------
// Active control

TEST_F(ClientFixture, ActiveControlSwitchHandsOnTheStateAndWaitsWhileTheSceneIsBusy) {
  // States 9 and 4 differ from the 1 used when no control was active, so the value passed on shows
  // where it came from.
  TERef first(new FakeControl("a", 9));
  first->Release();
  TERef second(new FakeControl("b", 4));
  second->Release();

  client.SetActiveControl(first.Get());
  EXPECT_EQ((Calls{"a.activate 1", "a.attach"}), Take());  // no control before: state 1
  EXPECT_EQ(&client, first.As<FakeControl>()->client);

  client.SetActiveControl(first.Get());  // already active: nothing
  EXPECT_TRUE(Take().empty());

  // While the scene is busy the request is only remembered: the old control stays active and hears
  // nothing.
  scene->busy = true;
  client.SetActiveControl(second.Get());
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(first.Get(), client.GetActiveControl());
  EXPECT_EQ(second.Get(), client.GetRequestedControl());

  scene->busy = false;
  client.ApplyRequestedControl();
  // The old control goes first, then the new one is activated with the old one's state 9, and only
  // then attached.
  EXPECT_EQ((Calls{"a.deactivate", "b.activate 9", "b.attach"}), Take());
  EXPECT_EQ(second.Get(), client.GetActiveControl());

  client.SetActiveControl(nullptr);
  EXPECT_EQ((Calls{"b.deactivate"}), Take());
  EXPECT_EQ(nullptr, client.GetActiveControl());
}

TEST_F(ClientFixture, UpdateFeedsSceneEnabledControlDisplayAndSaveGames) {
  TERef control(new FakeControl("c"));
  control->Release();
  client.SetActiveControl(control.Get());
  // Drops the calls made by activating the control, leaving only those of Update to compare.
  Take();
  TKZClientFrameRecord record;
  record.simulatedTime = 1234;
  client.Update(record);
  EXPECT_EQ((Calls{"scene.update 1234", "c.update", "saves.update"}), Take());
  EXPECT_EQ(1234, client.GetLastFrameTime());

  control.As<FakeControl>()->flags = 0;  // disabled: not updated
  client.Update(record);
  EXPECT_EQ((Calls{"scene.update 1234", "saves.update"}), Take());
}

// ---------------------------------------------------------------------------
// Activation, rendering, device objects

TEST_F(ClientFixture, ActivateAndDeactivateFrameThePlay) {
  scene->member = true;
  // The first word of the record, 17, is what the scene receives on activation.
  int32_t record[3] = {17, 0, 0};
  client.Activate(record);
  EXPECT_TRUE(client.IsActive());
  // Not networked: the scene's map member is not started.
  EXPECT_EQ((Calls{"scene.activate 17", "profiles.resolve"}), Take());
  EXPECT_EQ(0, client.GetNextPeriodicTime());

  // A profile and the in-play flag are set so that the checks after Deactivate prove that both are
  // reset.
  client.SelectRenderProfile(1, 0);
  client.SetInPlay(true);
  client.Deactivate();
  // The map member is stopped although it was never started here: stopping depends only on the
  // scene having one.
  EXPECT_EQ((Calls{"member.stop", "profiles.release", "scene.deactivate"}), Take());
  EXPECT_EQ(0, client.GetFlags());
  EXPECT_EQ(-1, client.GetCurrentRenderProfile());
}

TEST_F(ClientFixture, PeriodicRunsAtMostOncePerQuarterSecondOfRenderTime) {
  client.Activate();
  client.SetInPlay(true);
  client.TakeWorldRenderProfiles();  // no core: nothing
  EXPECT_EQ(-1, client.GetCurrentRenderProfile());
  client.SelectRenderProfile(1, 0);
  Take();
  FakeTarget target;
  TKZClientRenderRecord record;
  record.target = &target;
  // Activation leaves the next periodic time at 0, so the first frame at 5000000 already runs
  // Periodic and moves the next time to 5250000.
  const int64_t start = 5000000;
  struct Step {
    int64_t at;
    bool periodic;
  };
  // The limit is strict: at 5250000 Periodic still waits, and at 5250001 it runs.
  for (const Step& step : {Step{start, true}, Step{start + 100000, false}, Step{start + 250000, false},
                           Step{start + 250001, true}}) {
    record.currentTime = step.at;
    EXPECT_EQ(S_OK, client.RenderView(record));
    Calls expected{"target.profile", "target.render", "scene.extra", "target.finish"};
    // Periodic comes after the target has finished the frame.
    if (step.periodic) expected.push_back("periodic " + std::to_string(step.at));
    EXPECT_EQ(expected, Take()) << step.at;
  }
  EXPECT_EQ(&profiles->profile, target.profile);

  // Out of play: neither the extra pass nor Periodic.
  client.SetInPlay(false);
  // This is long past the next periodic time, so only the cleared in-play flag can hold Periodic
  // back.
  record.currentTime = start + 10000000;
  client.RenderView(record);
  EXPECT_EQ((Calls{"target.profile", "target.render", "target.finish"}), Take());

  // A failed render is returned at once.
  target.result = E_FAIL;
  EXPECT_EQ(E_FAIL, client.RenderView(record));
  // The missing finish call is what shows the early return; out of play, the extra pass would be
  // absent anyway.
  EXPECT_EQ((Calls{"target.profile", "target.render"}), Take());

  // No profile selected: the target's own default.
  client.SelectRenderProfile(-1, 0);
  target.result = S_OK;
  client.RenderView(record);
  // The target held a profile before, so null here shows that the client passed it on rather than
  // skipping the call.
  EXPECT_EQ(nullptr, target.profile);

  // Without a target nothing is drawn.
  record.target = nullptr;
  EXPECT_EQ(E_FAIL, client.RenderView(record));
}

TEST_F(ClientFixture, DeviceObjectsGoSceneFirstOnRestoreAndLastOnRelease) {
  EXPECT_EQ(S_OK, client.RestoreDeviceObjects(nullptr));
  EXPECT_EQ((Calls{"scene.restore", "profiles.restore"}), Take());
  // The scene is released last, yet its result is the one returned.
  EXPECT_EQ(7, client.ReleaseDeviceObjects());  // the scene's result
  EXPECT_EQ((Calls{"profiles.releaseDevice", "scene.release"}), Take());
}

// ---------------------------------------------------------------------------
// Core messages

TEST_F(ClientFixture, CoreMessagesReachTheirHooksAndAlwaysTheSaveGameManager) {
  ASSERT_NE(nullptr, client.GetSaveGameManager());
  EXPECT_EQ(&client, static_cast<FakeSaves*>(client.GetSaveGameManager())->client);
  struct Case {
    int32_t code;
    const char* hook;
  };
  // Codes 5 and -1 have no hook, which shows that the save-game manager gets a message whether or
  // not the client acts on it. Where there is a hook, it runs first.
  for (const Case& c : {Case{3, "hook.activated"}, Case{4, "hook.deactivated"}, Case{6, "hook.loaded"},
                        Case{8, "hook.closed"}, Case{27, "hook.started"}, Case{5, nullptr}, Case{-1, nullptr}}) {
    TKZCoreMessage message(c.code);
    client.HandleCoreMessage(&message);
    Calls expected;
    if (c.hook) expected.push_back(c.hook);
    expected.push_back("saves.message " + std::to_string(c.code));
    EXPECT_EQ(expected, Take()) << c.code;
  }
  TERef payload(new TEObject);
  payload->Release();
  // The payload carried by the message is what the loaded hook receives; without one, as in the
  // case above, it gets null.
  TKZCoreMessage loaded(6, 0, 0, payload.Get());
  client.HandleCoreMessage(&loaded);
  EXPECT_EQ((Calls{"hook.loaded payload", "saves.message 6"}), Take());
  // A null message is ignored entirely and does not even reach the save-game manager.
  client.HandleCoreMessage(nullptr);
  EXPECT_TRUE(Take().empty());
}

// ---------------------------------------------------------------------------
// Local player and client commands

TEST_F(ClientFixture, CommandsGoToTheBoundPlayerOnlyWhileActive) {
  FakePlayers players;
  SetLocalPlayers(&players);
  TKZGameEndsCommand command;

  EXPECT_EQ(E_FAIL, client.QueueClientCommand(&command));  // unbound, inactive
  client.BindLocalPlayer(0);
  EXPECT_EQ(1, client.GetLocalPlayerIndex());  // the player's own index
  EXPECT_EQ(&players.handle, client.GetLocalPlayerHandle());

  EXPECT_EQ(E_FAIL, client.QueueClientCommand(&command));  // inactive: dropped
  EXPECT_TRUE(players.submitted.empty());
  client.Activate();
  EXPECT_EQ(S_OK, client.QueueClientCommand(&command));
  ASSERT_EQ(1u, players.submitted.size());
  // The player receives the very object that was queued, not a copy.
  EXPECT_EQ(&command, players.submitted[0]);

  SetLocalPlayerName("Mira");
  EXPECT_EQ(std::string("Mira"), players.name);
  EXPECT_EQ(std::string("Mira"), GetLocalPlayerName().CStr());

  Take();
  client.UnbindLocalPlayer();
  // The client leaves with index 1, the one the player gave it, and not the 0 it asked for.
  EXPECT_EQ((Calls{"player.leave 1"}), Take());
  EXPECT_EQ(nullptr, client.GetLocalPlayerHandle());
  EXPECT_EQ(-1, client.GetLocalPlayerIndex());
  client.UnbindLocalPlayer();  // unbound: nothing
  EXPECT_TRUE(Take().empty());
}

TEST_F(ClientFixture, WithoutLocalPlayersBindingKeepsOnlyTheIndex) {
  // With nobody to bind to, the requested index is kept as given, and the null handle shows that
  // there is no player behind it.
  client.BindLocalPlayer(3);
  EXPECT_EQ(3, client.GetLocalPlayerIndex());
  EXPECT_EQ(nullptr, client.GetLocalPlayerHandle());
  EXPECT_EQ(std::string(""), GetLocalPlayerName().CStr());
}

// ---------------------------------------------------------------------------
// Engine client commands

class ClientCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { StartupBaseLibrary(); }
  void TearDown() override { ShutdownBaseLibrary(); }

  // The bytes are copied out before the local stream and its buffer go away.
  static std::vector<uint8_t> Archive(TEObject* object) {
    TEMemoryStream stream;
    EXPECT_EQ(S_OK, WriteObjectToStream(object, &stream));
    const uint8_t* data = stream.GetBuffer();
    return std::vector<uint8_t>(data, data + stream.GetSize());
  }
};

TEST_F(ClientCommandTest, EngineCommandsCarryTheirTypeAndFlags) {
  TKZClientEntityEventCommand event;
  EXPECT_EQ(0xA001, event.typeId);
  EXPECT_EQ(0x5, event.flags);
  EXPECT_EQ(-1, event.entityId);
  EXPECT_EQ(-1, event.eventNumber);
  EXPECT_EQ(0, event.GetPayloadSize());
  TKZGameEndsCommand ends;
  EXPECT_EQ(0xA002, ends.typeId);
  EXPECT_EQ(0x5, ends.flags);
  EXPECT_TRUE(ends.IsKindOf(TKZClientCommand::kClassId));
}

TEST_F(ClientCommandTest, EntityEventRoundTripsWithAndWithoutPayload) {
  // The sizes cover no block, the smallest, an ordinary one and the largest allowed.
  for (int32_t size : {0, 1, 8, TKZClientEntityEventCommand::kMaxPayload}) {
    TKZClientEntityEventCommand event;
    event.entityId = 77;
    event.eventNumber = 3;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // Since 7 is odd, 256 bytes in a row all differ, so a shifted or partly copied block would not
    // compare equal. The values run 1, 8, 15 and wrap at 256: index 37 gives 260, stored as 4.
    for (int32_t i = 0; i < size; ++i) bytes[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7 + 1);
    ASSERT_TRUE(event.SetPayload(bytes.data(), size));
    const std::vector<uint8_t> archive = Archive(&event);

    TKZClientEntityEventCommand copy;
    ASSERT_TRUE(copy.SetPayload("xyz", 3));  // a buffer held before is replaced
    ASSERT_EQ(S_OK, ReadObjectFromMemory(&copy, archive.data(), static_cast<int32_t>(archive.size())));
    EXPECT_EQ(77, copy.entityId);
    EXPECT_EQ(3, copy.eventNumber);
    ASSERT_EQ(size, copy.GetPayloadSize());
    // A size of 0 goes with a null block, which must not be handed to memcmp.
    if (size > 0) {
      EXPECT_EQ(0, std::memcmp(bytes.data(), copy.GetPayload(), static_cast<size_t>(size)));
    }
  }
}

TEST_F(ClientCommandTest, PayloadSizesOutsideTheBoundAreRefused) {
  TKZClientEntityEventCommand event;
  EXPECT_FALSE(event.SetPayload("a", -1));
  EXPECT_FALSE(event.SetPayload(nullptr, 4));
  std::vector<uint8_t> big(TKZClientEntityEventCommand::kMaxPayload + 1);
  EXPECT_FALSE(event.SetPayload(big.data(), static_cast<int32_t>(big.size())));
  // The refused calls have left the event as it was, without size or block.
  EXPECT_EQ(0, event.GetPayloadSize());
  EXPECT_EQ(nullptr, event.GetPayload());
}

TEST_F(ClientCommandTest, DamagedArchivedSizesAndTruncationsReadSafely) {
  TKZClientEntityEventCommand event;
  event.entityId = 5;
  event.eventNumber = 2;
  ASSERT_TRUE(event.SetPayload("ABCDEFGH", 8));
  const std::vector<uint8_t> archive = Archive(&event);

  // The stored size (8) is the last such word before the payload bytes.
  const uint8_t pattern[] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};
  // Finding the payload by its own bytes avoids fixing the archive's layout in the test.
  auto at = std::search(archive.begin(), archive.end(), std::begin(pattern), std::end(pattern));
  ASSERT_NE(archive.end(), at);
  size_t sizeAt = static_cast<size_t>(at - archive.begin());
  bool found = false;
  // Steps back one byte at a time, because the word need not be aligned. A match is 08 00 00 00
  // and cannot reach into the payload, whose first byte is 'A' and not zero.
  while (sizeAt >= 4) {
    --sizeAt;
    if (sizeAt + 4 <= archive.size() && archive[sizeAt] == 8 && archive[sizeAt + 1] == 0 && archive[sizeAt + 2] == 0 &&
        archive[sizeAt + 3] == 0) {
      found = true;
      break;
    }
  }
  ASSERT_TRUE(found);
  // Read as signed numbers these are -5, 2147483647, 4097 (one over the limit) and 0; each has to
  // leave the event without a block.
  for (uint32_t forged : {0xFFFFFFFBu, 0x7FFFFFFFu, 0x00001001u, 0u}) {
    std::vector<uint8_t> damaged = archive;
    // Writes the number lowest byte first, as the archive stores it: 0x1001 becomes 01 10 00 00.
    for (int32_t i = 0; i < 4; ++i) damaged[sizeAt + static_cast<size_t>(i)] = static_cast<uint8_t>(forged >> (8 * i));
    TKZClientEntityEventCommand copy;
    // The result of the read is ignored on purpose: it may fail or succeed, and only the state
    // left in the object matters.
    ReadObjectFromMemory(&copy, damaged.data(), static_cast<int32_t>(damaged.size()));
    EXPECT_EQ(0, copy.GetPayloadSize()) << forged;
    EXPECT_EQ(nullptr, copy.GetPayload());
  }
  // A smaller stored size reads only that many bytes.
  {
    std::vector<uint8_t> damaged = archive;
    // The other three bytes of the word are zero already, so changing the lowest one makes the
    // stored size 3.
    damaged[sizeAt] = 3;
    TKZClientEntityEventCommand copy;
    ReadObjectFromMemory(&copy, damaged.data(), static_cast<int32_t>(damaged.size()));
    EXPECT_LE(copy.GetPayloadSize(), 3);
  }
  // Cuts the archive at each length from 0 up to one byte short of the whole, so the data ends
  // once inside every field.
  for (size_t length = 0; length < archive.size(); ++length) {
    TKZClientEntityEventCommand copy;
    ReadObjectFromMemory(&copy, archive.data(), static_cast<int32_t>(length));
    EXPECT_LE(copy.GetPayloadSize(), TKZClientEntityEventCommand::kMaxPayload);
    // The rule that must hold after any read, complete or not: the block is null exactly when the
    // size is 0.
    EXPECT_EQ(copy.GetPayloadSize() == 0, copy.GetPayload() == nullptr);
  }
}

TEST_F(ClientCommandTest, RegistrationCreatesCommandsAndNumbersThemForTheNetwork) {
  RegisterClientClasses();
  const int32_t first = GetNetCommandClassIndex(TKZClientEntityEventCommand::kClassId);
  ASSERT_GE(first, 0);
  // Both commands take neighbouring indices in the order they are registered; changing that order
  // would renumber them for the network.
  EXPECT_EQ(first + 1, GetNetCommandClassIndex(TKZGameEndsCommand::kClassId));
  EXPECT_EQ(TKZGameEndsCommand::kClassId, GetNetCommandClassId(first + 1));
  // Registering a class again returns the index it already has, so repeated registration does not
  // shift the numbering.
  EXPECT_EQ(first, RegisterNetCommandClass(TKZClientEntityEventCommand::kClassId));  // listed: same index
  EXPECT_EQ(-1, GetNetCommandClassIndex(0x7F0DFF));
  EXPECT_EQ(0u, GetNetCommandClassId(-1));

  TERef created;
  ASSERT_EQ(S_OK, CreateObjectByClassId(TKZClientEntityEventCommand::kClassId, created));
  ASSERT_NE(nullptr, created.As<TKZClientEntityEventCommand>());
  // The type is set by construction alone, so an object made from its class id carries it before
  // anything is read into it.
  EXPECT_EQ(0xA001, created.As<TKZClientEntityEventCommand>()->typeId);
}

// ---------------------------------------------------------------------------
// Game-wide requests

TEST_F(ClientCommandTest, PauseSpeedAndAbortTextGoToTheStore) {
  TKZPropertyStore* store = GetEnginePropertyStore();
  ASSERT_NE(nullptr, store);
  const uint32_t paused = TKZPropertyStore::KeyOf("GameIsPaused");
  const uint32_t speed = TKZPropertyStore::KeyOf("GameSpeed");
  // The store is shared by the whole engine, so the old values are kept and put back at the end
  // for the tests that follow.
  const bool oldPaused = store->GetBool(paused);
  const float oldSpeed = store->GetFloat(speed);
  // The checks below cover only a game without a network, so the test stops if one is running.
  ASSERT_FALSE(IsNetworked());
  SetGamePaused(true);
  EXPECT_TRUE(store->GetBool(paused));
  SetGameSpeed(2.5f);
  EXPECT_EQ(2.5f, store->GetFloat(speed));
  SetAbortGameMessage("lost");
  TEString text;
  store->GetString(TKZPropertyStore::KeyOf("AbortGameMessage"), text);
  EXPECT_EQ(std::string("lost"), text.CStr());
  SetAbortGameMessage("");
  // The setters take the value first and the key second, the reverse of what the getters might
  // suggest.
  store->SetBool(oldPaused, paused);
  store->SetFloat(oldSpeed, speed);
}


// ---------------------------------------------------------------------------
// With a core

class HookCore : public coretest::TestCore {
 public:
  // Stops the core's threads before this class's part goes.
  ~HookCore() override { Shutdown(); }

  HRESULT CreateClient(TERef& out) override {
    // The core makes its clients through this call, which is how the test gets one whose hooks are
    // recorded.
    out.Adopt(new HookClient);
    return S_OK;
  }
  // Notes the progression events the load command carries.
  int32_t LoadMap(TKZLoadMapTCD* command) override {
    // Stores -1 when there is no command, which stays distinct from a command with an empty list
    // (0) and from no call at all (-2).
    carriedEvents.store(command ? command->progressionEvents.GetCount() : -1);
    return TKZCore::LoadMap(command);
  }
  // Atomic because the load may run on one of the core's threads while the test polls the value.
  std::atomic<int32_t> carriedEvents{-2};
};

class ThreadedClientCore : public coretest::CoreFixture {
 protected:
  HookCore& MakeHookCore() {
    // Four bits are set in the mask, so the core is started as if the process had four processors,
    // whatever the real machine has.
    plat::SetFakeProcessAffinityMask(0xF);
    auto core = std::make_unique<HookCore>();
    // The reference is taken before the pointer moves into the base fixture; the object itself
    // stays where it is, so the reference remains valid.
    HookCore& ref = *core;
    core_ = std::move(core);
    TKZCoreSettings settings;
    settings.basePath = "C:\\Game\\";
    core_->Initialize(settings);
    return ref;
  }
  void SetUp() override {
    CoreFixture::SetUp();
    g_calls = &calls;
  }
  void TearDown() override {
    // The core goes first: destroying it stops its threads while the call list and the base
    // library they may use still exist.
    core_.reset();
    g_calls = nullptr;
    CoreFixture::TearDown();
  }
  std::vector<std::string> calls;
};

TEST_F(ThreadedClientCore, AttachedClientHearsTheCoreAndLoadsMaps) {
  HookCore& core = MakeHookCore();
  TKZClientSettings settings;
  settings.words[1] = 5;
  TERef ref;
  ASSERT_EQ(S_OK, core.AddClient(ref, settings));
  HookClient* client = ref.As<HookClient>();
  ASSERT_NE(nullptr, client);
  EXPECT_EQ(&core, client->GetCore());
  EXPECT_EQ(core.GetResourceManager(), client->GetResourceManager());
  EXPECT_NE(nullptr, client->GetScene());  // made through the core
  ASSERT_NE(nullptr, client->GetSaveGameManager());

  core.PostStatus(27);
  // Posted messages are not delivered inside PostStatus, so they are drained before the calls are
  // checked.
  Drain();
  // Looks for single entries instead of comparing the whole list, because a running core may cause
  // other calls as well.
  EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "hook.started"));
  EXPECT_NE(calls.end(), std::find(calls.begin(), calls.end(), "saves.message 27"));

  // Attaching to the same core again keeps one handler.
  calls.clear();
  client->Attach(&core, settings);
  core.PostStatus(27);
  Drain();
  // A second handler would have made the hook run twice for the one message.
  EXPECT_EQ(1, std::count(calls.begin(), calls.end(), "hook.started"));

  // In-play and the old map name are set beforehand so that the checks after LoadMap can show that
  // both are cleared.
  client->SetInPlay(true);
  core.GetLoadedMapName() = "Maps\\old.vmp";
  // The game's progression events travel with the load command.
  RegisterProgressionClasses();
  TKZProgressionEventList carried;
  TERef event;
  TECreateObject<TKZBooleanEventPE>(event);
  carried.Add(event.Get());
  EXPECT_EQ(S_OK, client->LoadMap("Maps\\a.vmp", nullptr, &carried));
  // LoadMap on the client only sends the request, so the test waits until the core's own LoadMap
  // has replaced the -2.
  EXPECT_TRUE(PumpUntil([&] { return core.carriedEvents.load() != -2; }));
  EXPECT_EQ(1, core.carriedEvents.load());
  // Masks out the one flag of interest, since the others are not part of this check.
  EXPECT_EQ(0, client->GetFlags() & TKZClient::kFlagInPlay);
  EXPECT_TRUE(core.GetLoadedMapName().IsEmpty());
  // The new name is held as the loading map while the loaded name is empty, so the two are never
  // mixed up during a load.
  EXPECT_EQ(std::string("Maps\\a.vmp"), core.GetLoadingMapName().CStr());
  EXPECT_EQ(0, core.GetCompletionResult(kCompletionWorldClosed));
}

}  // namespace
