/*
 * Checks how multimedia lists are played. A live side (TMultimediaE and TCMultimediaE) keeps
 * records for the items and starts, updates and stops them by total time, by progress or by
 * trigger, while an image side (TMultimediaI) runs records of its own made from payloads. The
 * items are NotingItems, which append a word to a log for each call, so a test drives the media
 * and compares the log as one string, order included. Live times count in microseconds, item start
 * and stop points in seconds. The world clock hooks and the condition callback outlive a test
 * unless it takes them back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kz/Entity/KZEntity.h"
#include "kz/World/KZWorldClock.h"
#include "sound/Multimedia.h"

namespace {

// An item kind that notes what the live and image sides ask of it.
class NotingItem : public TMultimediaItemR {
 public:
  // The digit in the log is the forced argument, so "start1 " is a forced start. Results can be
  // scripted through startResults; once they run out the item answers 0, which counts as a good
  // start.
  int32_t Start(TMultimediaE*, TMultimediaLiveRecord* record, int32_t forced) override {
    log += "start" + std::to_string(forced) + " ";
    lastLate = record->lateOffset;
    return startResults.empty() ? 0 : Pop(startResults);
  }
  int32_t Update(TMultimediaE*, TMultimediaLiveRecord*) override {
    log += "update ";
    return 0;
  }
  int32_t Stop(TMultimediaE*, TMultimediaLiveRecord*) override {
    log += "stop ";
    return 0;
  }
  int32_t ImageStart(TMultimediaI*, TMultimediaImageRecord*) override {
    log += "istart ";
    return imageStartResults.empty() ? 0 : Pop(imageStartResults);
  }
  int32_t ImageUpdate(TMultimediaI*, TMultimediaImageRecord*) override {
    log += "iupdate ";
    return 0;
  }
  int32_t ImageStop(TMultimediaI*, TMultimediaImageRecord*) override {
    log += "istop ";
    return 0;
  }
  // Takes the results in order: {-1, 0} gives -1, then 0. The vector must not be empty, which is
  // why the callers test for that first.
  static int32_t Pop(std::vector<int32_t>& results) {
    const int32_t front = results.front();
    results.erase(results.begin());
    return front;
  }
  // Grows over the whole life of the item and is never cleared, so a later check in a test repeats
  // what earlier steps left in it.
  std::string log;
  std::vector<int32_t> startResults;
  std::vector<int32_t> imageStartResults;
  int64_t lastLate = 0;
};

// A list of noting items with the given timing.
struct NotedList {
  NotedList(int32_t count, int32_t timing, float start = 0.0f, float stop = 0.0f) {
    for (int32_t i = 0; i < count; ++i) {
      auto* item = new NotingItem;
      item->timingMode = timing;
      item->startTime = start;
      item->stopTime = stop;
      TERef ref;
      // The local reference ends with each pass; from then on the raw pointer in items is good
      // only while list holds the item.
      ref.Adopt(item);
      list.Add(item);
      items.push_back(item);
    }
  }
  NotingItem* operator[](int32_t i) const { return items[static_cast<size_t>(i)]; }
  TMultimediaR list;
  std::vector<NotingItem*> items;  // held by the list
};

// A multimedia whose owner is driven by time and progress.
struct DrivenMedia {
  // Sets owner and active by hand, so records can be driven without an AddTime first. The owner
  // gets no view, so tests that need an image must adopt one.
  DrivenMedia() {
    media.owner = &owner;
    media.active = 1;
  }
  // Declared before media and so destroyed after it: media.owner points at a living entity as long
  // as media exists.
  TKZEntity owner;
  TMultimediaE media;
};

}  // namespace

TEST(MultimediaLive, StartMakesOneRecordPerItemAndASecondStartResetsOnlyTheFirst) {
  NotedList timed(3, TMultimediaItemR::kTimingTimed);
  DrivenMedia d;
  // With prefix 2 the keys are 0x80000000 plus a count that starts at 1, and lastKey keeps the
  // last one given out.
  d.media.keyPrefix = 2;
  d.media.Start(&timed.list, &d.owner, 0);
  ASSERT_EQ(d.media.mainRecords.size(), 3u);
  EXPECT_EQ(d.media.mainRecords[0].key, 0x80000001u);
  EXPECT_EQ(d.media.mainRecords[2].key, 0x80000003u);
  EXPECT_EQ(d.media.lastKey, 0x80000003u);
  // Plants values that a fresh record does not have, so a reset shows: startTime back to -1,
  // lastElapsed to 0 and the handled flag cleared.
  for (TMultimediaLiveRecord& record : d.media.mainRecords) {
    record.startTime = 5;
    record.lastElapsed = 1.0f;
    record.flags |= TMultimediaLiveRecord::kHandled;
  }
  d.media.Start(&timed.list, &d.owner, 1);  // persistent: nothing changes
  EXPECT_EQ(d.media.mainRecords[0].startTime, 5);
  d.media.Start(&timed.list, &d.owner, 0);
  ASSERT_EQ(d.media.mainRecords.size(), 3u);
  EXPECT_EQ(d.media.mainRecords[0].startTime, -1);
  EXPECT_EQ(d.media.mainRecords[0].lastElapsed, 0.0f);
  EXPECT_EQ(d.media.mainRecords[0].flags & TMultimediaLiveRecord::kHandled, 0);
  EXPECT_EQ(d.media.mainRecords[1].startTime, 5) << "only the first record resets";

  NotedList progress(1, TMultimediaItemR::kTimingProgress);
  d.media.Start(&progress.list, &d.owner, 0);
  // The three timed records still hold places 0 to 2, so the record of the progress list is number
  // 3.
  d.media.mainRecords[3].lastProgress = 0.5f;
  d.media.Start(&progress.list, &d.owner, 0);
  EXPECT_EQ(d.media.mainRecords[3].lastProgress, -1.0f);

  // Triggered items are dropped by the plain multimedia.
  NotedList triggered(2, TMultimediaItemR::kTimingTriggered);
  // Only this item gets a trigger id. It is dropped without a trace, while its neighbour with the
  // default id is counted, hence 1 of 2.
  triggered[0]->triggerId = 4;
  d.media.Start(&triggered.list, &d.owner, 0);
  EXPECT_EQ(d.media.CountItemsOf(&triggered.list), 1) << "the one without a trigger id stays a main record";
  EXPECT_TRUE(d.media.triggeredRecords.empty());
}

TEST(MultimediaLive, StopKeepsPersistentRecordsUnlessForcedAndCallsItemsNotEnded) {
  NotedList a(2, TMultimediaItemR::kTimingTimed);
  DrivenMedia d;
  d.media.Start(&a.list, &d.owner, 1);
  // Marks the second record ended by hand. The forced stop below then removes both records but
  // calls Stop on the first item only.
  d.media.mainRecords[1].flags |= TMultimediaLiveRecord::kEnded;
  d.media.Stop(&a.list, 0);
  EXPECT_EQ(d.media.CountItemsOf(&a.list), 2);
  d.media.Stop(&a.list, 1);
  EXPECT_EQ(d.media.CountItemsOf(&a.list), 0);
  EXPECT_EQ(a[0]->log, "stop ");
  EXPECT_EQ(a[1]->log, "") << "an ended record is not stopped again";

  d.media.Start(&a.list, &d.owner, 0);
  // Drops the records without telling the items, so the log still holds just the "stop " from the
  // forced stop above.
  d.media.StopAll();
  EXPECT_FALSE(d.media.HasItems());
  EXPECT_EQ(a[0]->log, "stop ") << "StopAll calls no item";
}

TEST(MultimediaLive, TimedRecordsStartUpdateAndStopByTotalTime) {
  struct Row {
    float start, stop;
    const char* log;
  };
  // 0.5 s steps to 3 s.
  const Row rows[] = {
      {1.0f, 2.0f, "start0 update stop "},
      {2.0f, 1.0f, "start0 update update "},  // stop before start: never stopped by time
      {0.0f, 0.0f, "start0 "},                // starts on its first update and never passes its stop
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.start);
    NotedList a(1, TMultimediaItemR::kTimingTimed, row.start, row.stop);
    DrivenMedia d;
    d.media.Start(&a.list, &d.owner, 0);
    for (int32_t step = 0; step <= 6; ++step) {
      // Time moves on after the drive, so the seven drives see 0, 0.5 and so on up to 3 s. The
      // first one, at 0, fixes the moment from which the item's points are measured.
      d.media.DriveByTime(&a.list);
      d.media.totalTime += 500000;
    }
    EXPECT_EQ(a[0]->log, row.log);
  }
}

TEST(MultimediaLive, AFailedTimedStartIsTriedAgainForced) {
  NotedList a(1, TMultimediaItemR::kTimingTimed, 0.2f, 5.0f);
  // The first start fails and the second works. The failure is kept as a flag on the record, which
  // makes the next drive call Start with forced set to 1.
  a[0]->startResults = {-1, 0};
  DrivenMedia d;
  d.media.Start(&a.list, &d.owner, 0);
  d.media.DriveByTime(&a.list);  // sets the start
  d.media.totalTime += 300000;
  d.media.DriveByTime(&a.list);
  EXPECT_NE(d.media.mainRecords[0].flags & TMultimediaLiveRecord::kStartFailed, 0);
  // Now 0.3 + 0.1 = 0.4 s have passed since the first drive. Less the start point of 0.2 s, that
  // leaves the 200000 microseconds the item finds in lateOffset.
  d.media.totalTime += 100000;
  d.media.DriveByTime(&a.list);
  EXPECT_EQ(a[0]->log, "start0 start1 ");
  EXPECT_EQ(a[0]->lastLate, 200000) << "0.2 s past the start point";
  // Not active, no owner or no list: nothing runs.
  d.media.active = 0;
  d.media.totalTime += 100000;
  d.media.DriveByTime(&a.list);
  EXPECT_EQ(a[0]->log, "start0 start1 ");
}

TEST(MultimediaLive, ProgressRecordsFollowTheActionAndRestartWithIt) {
  NotedList a(1, TMultimediaItemR::kTimingProgress, 0.25f, 0.75f);
  DrivenMedia d;
  d.media.Start(&a.list, &d.owner, 0);
  // Positions are parts of 100: 30 passes 0.25 and starts, 50 updates, 80 passes 0.75 and stops.
  // When the position falls back from 90 to 10 the run begins again, so the last 30 starts once
  // more. The item sees two stops between its starts, so Stop has to bear a second call.
  for (int64_t position : {0, 30, 50, 80, 90, 10, 30}) d.media.DriveByProgress(&a.list, position, 100, 0);
  EXPECT_EQ(a[0]->log, "start0 update stop stop start0 ");
  EXPECT_FLOAT_EQ(d.media.mainRecords[0].lastProgress, 0.3f);
  // A zero duration drives nothing; a condition the plain multimedia never
  // meets stops the record.
  d.media.DriveByProgress(&a.list, 50, 0, 0);
  EXPECT_EQ(a[0]->log, "start0 update stop stop start0 ");
  d.media.DriveByProgress(&a.list, 50, 100, 3);
  EXPECT_EQ(a[0]->log, "start0 update stop stop start0 stop ");
}

TEST(MultimediaLive, FireStartsForcedAndFireByConditionValueNeedsAnImage) {
  NotedList a(2, TMultimediaItemR::kTimingTriggered);
  a[1]->conditionValue = 5.0f;
  DrivenMedia d;
  d.media.Start(&a.list, &d.owner, 0);
  // One call fires both items and counts each of them, so firedCount is 2. The starts are forced
  // and need neither an image nor a point in time.
  d.media.Fire(&a.list);
  EXPECT_EQ(a[0]->log, "start1 ");
  EXPECT_EQ(d.media.firedCount, 2);
  d.media.FireByConditionValue(&a.list, 5.0f, 0.0f);
  EXPECT_EQ(a[1]->log, "start1 ") << "no image: nothing fires";
  d.owner.view.Adopt(new TMultimediaI);  // any object stands in for the view
  // With an image, only the item whose conditionValue equals the given 5 starts; the other one
  // still has its default value and stays as it was.
  d.media.FireByConditionValue(&a.list, 5.0f, 7.0f);
  EXPECT_EQ(a[0]->log, "start1 ");
  EXPECT_EQ(a[1]->log, "start1 start1 ");
  d.owner.view.ReleaseRef();
}

TEST(MultimediaLive, AddTimeActivatesWithAnImageAndDeactivationResetsRecords) {
  // The lambda below captures nothing, so the vector it fills has to be static. A static vector
  // survives a repeated run in the same process, hence the clear.
  static std::vector<int32_t> posted;
  posted.clear();
  TKZWorldClockHooks hooks;
  hooks.postEntityCommand = [](TKZEntity*, int32_t command, const void*, int32_t) {
    posted.push_back(command);
    return 0;
  };
  SetWorldClockHooks(&hooks);
  NotedList a(1, TMultimediaItemR::kTimingTimed);
  TKZEntity owner;
  TMultimediaE media;
  media.AddTime(10);
  EXPECT_EQ(media.totalTime, 0) << "no owner";
  media.Start(&a.list, &owner, 0);
  // With an owner but no image the time already counts, though the media stays inactive. The next
  // call, made with an image, activates it and brings the total to 10 + 10 = 20.
  media.AddTime(10);
  EXPECT_EQ(media.active, 0);
  owner.view.Adopt(new TMultimediaI);
  media.AddTime(10);
  EXPECT_EQ(media.active, 1);
  EXPECT_EQ(media.totalTime, 20);
  media.mainRecords[0].startTime = 3;
  owner.flags |= TKZEntity::kFlagActive;
  media.Deactivate();
  EXPECT_EQ(media.active, 0);
  EXPECT_EQ(media.mainRecords[0].startTime, -1);
  // Comparing the whole vector also shows that Start and the activation posted no command; the
  // only one comes from Deactivate.
  EXPECT_EQ(posted, (std::vector<int32_t>{TMultimediaE::kImageStopAll}));
  owner.view.ReleaseRef();
  // The hooks object is local and the setting is not, so it is taken back before the test ends.
  SetWorldClockHooks(nullptr);
}

TEST(MultimediaImage, RecordsRunThroughTheirStatesOnUpdate) {
  NotedList a(1, TMultimediaItemR::kTimingTimed);
  NotedList b(1, TMultimediaItemR::kTimingTimed);
  a[0]->imageStartResults = {1, 0};  // tried again next frame, then running
  // A negative result finishes the record at once, but it stays in records until the next update
  // removes it, which is why two are still there after time 100.
  b[0]->imageStartResults = {-1};
  TMultimediaI image;
  TMultimediaStartPayload payload;
  payload.list = &a.list;
  payload.item = a[0];
  payload.key = 7;
  image.AddRecord(payload);
  payload.list = &b.list;
  payload.item = b[0];
  payload.key = 8;
  image.AddRecord(payload);
  TMultimediaStartPayload unknown;
  unknown.item = reinterpret_cast<TMultimediaItemR*>(&payload);  // not an item: refused
  image.AddRecord(unknown);
  ASSERT_EQ(image.records.size(), 2u);

  image.Update(-1);
  EXPECT_EQ(a[0]->log, "") << "-1 changes nothing";
  image.Update(100);
  EXPECT_EQ(image.records[0].state, TMultimediaImageRecord::kNew);
  EXPECT_EQ(image.records[1].state, TMultimediaImageRecord::kFinished);
  image.Update(200);
  ASSERT_EQ(image.records.size(), 1u) << "the finished record goes";
  EXPECT_EQ(image.records[0].state, TMultimediaImageRecord::kRunning);
  // The start time is that of the start that worked, 200, and not of the first try at 100.
  EXPECT_EQ(image.records[0].startTime, 200);
  image.Update(300);
  EXPECT_EQ(image.records[0].currentTime, 300);
  // Only the key changes here; payload still carries the list and item of b. The record of a stops
  // all the same, so a record is found by its key.
  payload.key = 7;
  image.StopRecord(payload);
  image.Update(400);
  image.Update(500);
  EXPECT_TRUE(image.records.empty());
  EXPECT_EQ(a[0]->log, "istart istart iupdate iupdate istop ");
  EXPECT_EQ(b[0]->log, "istart ") << "a failed start is not stopped";

  // A new record stopped before its start finishes without playing; stop
  // all stops the running ones.
  payload.list = &a.list;
  payload.item = a[0];
  image.AddRecord(payload);
  image.StopRecord(payload);
  payload.key = 9;
  image.AddRecord(payload);
  // Starts the record with key 9 and does not update it in the same frame, so StopAll adds "istop
  // " right after "istart ". The record with key 7 adds no word.
  image.Update(600);
  image.StopAll();
  EXPECT_TRUE(image.records.empty());
  EXPECT_EQ(a[0]->log, "istart istart iupdate iupdate istop istart istop ");
}

TEST(MultimediaImage, PositionsFillFiveSlotEntriesAndTargetsReplaceTheItemData) {
  TMultimediaI image;
  TMultimediaPositionRecord record;
  record.key = 0x1234;
  record.x = 2.0f;
  record.slot = 1;
  record.triggerFilter = 3;
  image.StorePosition(record);
  const TMultimediaI::PositionEntry* entry = image.FindPositions(0x1234);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->records[1].valid, 1);
  EXPECT_EQ(entry->records[1].x, 2.0f);
  // An entry is made whole at the first store, so the other four slots exist with these defaults.
  // Their slot field stays 0 even at place 4; readers must go by valid.
  for (int32_t slot : {0, 2, 3, 4}) {
    EXPECT_EQ(entry->records[slot].valid, 0);
    EXPECT_EQ(entry->records[slot].triggerFilter, 14);
    EXPECT_EQ(entry->records[slot].conditionFilter, -1);
    EXPECT_EQ(entry->records[slot].slot, 0);
  }
  record.slot = 7;  // does not fit the entry: ignored
  image.StorePosition(record);
  // The key is new but the slot is still 7. No entry appears for it, so a slot that does not fit
  // leaves no empty entry behind.
  record.key = 0x99;
  image.StorePosition(record);
  EXPECT_EQ(image.positions.size(), 1u);
  record.key = 0x1234;
  record.slot = 1;
  // Clears one slot only; the entry itself stays and can still be found.
  image.ClearPosition(record);
  EXPECT_EQ(image.FindPositions(0x1234)->records[1].valid, 0);

  NotedList a(1, TMultimediaItemR::kTimingTimed);
  TMultimediaTargetRecord targets;
  targets.item = a[0];
  targets.count = 2;
  targets.entries.resize(2);
  image.StoreTargets(targets);
  // A second store for the same item replaces the first instead of adding to it, and the capacity
  // falls from 2 to 1 with the count. The count and the size of entries are changed together.
  targets.count = 1;
  targets.entries.resize(1);
  image.StoreTargets(targets);
  ASSERT_NE(image.FindTargets(a[0]), nullptr);
  EXPECT_EQ(image.FindTargets(a[0])->count, 1);
  EXPECT_EQ(image.FindTargets(a[0])->capacity, 1);
}

TEST(MultimediaPlayer, IsRegisteredAndSetOwnerStoresImageSceneAndGroup) {
  RegisterMultimediaClasses();
  struct Row {
    uint32_t id;
    uint32_t base;
    const char* name;
  };
  const Row rows[] = {{0x46075a, 0x400009, "tmultimediai"}, {0x46076b, 0x40000a, "TMEDIAOELIST"}};
  for (const Row& row : rows) {
    uint32_t base = 0;
    ASSERT_EQ(GetBaseClassId(row.id, &base), S_OK) << std::hex << row.id;
    EXPECT_EQ(base, row.base);
    TERef object;
    ASSERT_EQ(CreateObjectByClassId(row.id, object), S_OK);
    EXPECT_TRUE(object->IsKindOfName(row.name));
  }
  TMultimediaI player;
  EXPECT_EQ(player.effectGroupKey, -1);
  // Serves only as an address to compare with. There is no real TKZScene behind it, so nothing may
  // read through the pointer.
  auto* scene = reinterpret_cast<TKZScene*>(&player);
  player.SetOwner(nullptr, scene, 3);
  EXPECT_EQ(player.scene, scene);
  EXPECT_EQ(player.effectGroupKey, 3);
}

namespace {

// A character multimedia on an owner with an image, one condition answered
// by a switch.
struct CharacterMedia {
  // The callback is static and so shared by every TCMultimediaE. The destructor sets it to null,
  // so two CharacterMedia must not overlap: the first to go would take the answer from the other.
  CharacterMedia() {
    owner.view.Adopt(new TEObject);  // any object stands in for the view
    media.owner = &owner;
    media.active = 1;
    TCMultimediaE::stateConditionOf = [](TKZEntity*, int32_t id, bool* value) {
      // False means the id is not answered here, which differs from a condition that is answered
      // and not met.
      if (id != 1) return false;
      *value = burning;
      return true;
    };
  }
  ~CharacterMedia() {
    TCMultimediaE::stateConditionOf = nullptr;
    owner.view.ReleaseRef();
  }
  // Static because the lambda captures nothing. The constructor does not reset it, so a test that
  // depends on burning sets it first.
  static bool burning;
  TKZEntity owner;
  TCMultimediaE media;
};
bool CharacterMedia::burning = false;

}  // namespace

TEST(CharacterMultimediaConditions, TriggerIdsSortIntoGroupsValueRecordsOrNothing) {
  NotedList list(5, TMultimediaItemR::kTimingTriggered);
  const int32_t ids[5] = {42, 48, 95, -3, 42};
  for (int32_t i = 0; i < 5; ++i) list[i]->triggerId = ids[i];
  list[3]->triggerId = -3;
  list[3]->timingMode = TMultimediaItemR::kTimingTriggered;
  CharacterMedia c;
  c.media.Start(&list.list, &c.owner, 0);
  ASSERT_EQ(c.media.groups.size(), 1u);
  EXPECT_EQ(c.media.groups[0].conditionId, 42);
  EXPECT_EQ(c.media.groups[0].records.size(), 2u);
  EXPECT_EQ(c.media.triggeredRecords.size(), 1u) << "48 is a value condition";
  EXPECT_TRUE(c.media.mainRecords.empty()) << "95 and -3 make no record";
  // Five items use up five keys although only three records exist: items that make no record are
  // counted too.
  EXPECT_EQ(c.media.lastKey, 0x10000005u) << "keys count on from 0x10000000";
  c.media.StopAll();
  EXPECT_TRUE(c.media.groups.empty());
}

TEST(CharacterMultimediaConditions, AnEventRunsOnlyItsRecordsAndASecondOneRestartsThem) {
  NotedList list(2, TMultimediaItemR::kTimingTriggered);
  list[0]->triggerId = 42;
  list[1]->triggerId = 40;
  CharacterMedia c;
  c.media.Start(&list.list, &c.owner, 0);
  for (int32_t i = 0; i < 5; ++i) c.media.AdvanceTriggered(&list.list, 100000);
  EXPECT_EQ(list[0]->log, "") << "42 is never true as a state";
  NotedList other(1, TMultimediaItemR::kTimingTriggered);
  c.media.TriggerEvent(&other.list, 42, nullptr);
  EXPECT_EQ(list[0]->log, "") << "another list's event";
  c.media.TriggerEvent(&list.list, 42, nullptr);
  // The first event's record is still running, so it is stopped before its forced start, which
  // gives "stop start1 ".
  c.media.TriggerEvent(&list.list, 42, nullptr);
  EXPECT_EQ(list[0]->log, "start1 stop start1 ");
  EXPECT_EQ(list[1]->log, "");
  c.media.TriggerEvent(nullptr, 40, nullptr);
  EXPECT_EQ(list[1]->log, "start1 ") << "a null source fires every list";
  c.owner.view.ReleaseRef();
  c.media.TriggerEvent(&list.list, 40, nullptr);
  EXPECT_EQ(list[1]->log, "start1 ") << "no image: no event";
}

TEST(CharacterMultimediaConditions, StateRecordsStartLateInConditionTimeAndRunTheirDuration) {
  NotedList list(2, TMultimediaItemR::kTimingTriggered);
  list[0]->triggerId = 1;  // burning
  list[0]->startTime = 0.5f;
  list[0]->stopTime = 0.0f;
  list[1]->triggerId = 3;  // always true
  list[1]->stopTime = 2.0f;
  CharacterMedia c;
  CharacterMedia::burning = true;
  c.media.Start(&list.list, &c.owner, 0);
  c.media.AdvanceTriggered(nullptr, 0);
  EXPECT_EQ(list[0]->log, "") << "half a second of condition time later";
  EXPECT_EQ(list[1]->log, "start0 ");
  // Five steps of 0.1 s add up to the start point of 0.5 s, and the last of them starts the item.
  for (int32_t i = 0; i < 5; ++i) c.media.AdvanceTriggered(nullptr, 100000);
  EXPECT_EQ(list[0]->log, "start0 ");
  // Brings the total to 2.5 s, beyond the 2 s duration of the second item. The check reads only
  // the last five characters, so the number of updates is left open.
  for (int32_t i = 0; i < 20; ++i) c.media.AdvanceTriggered(nullptr, 100000);
  EXPECT_EQ(list[1]->log.substr(list[1]->log.size() - 5), "stop ") << "stopped after its 2 s";
  const std::string stopped = list[1]->log;
  for (int32_t i = 0; i < 5; ++i) c.media.AdvanceTriggered(nullptr, 100000);
  EXPECT_EQ(list[1]->log, stopped) << "runs again only after false, then true";

  // Burning that ends before the delayed start cancels it.
  NotedList late(1, TMultimediaItemR::kTimingTriggered);
  late[0]->triggerId = 1;
  late[0]->startTime = 0.5f;
  c.media.Start(&late.list, &c.owner, 0);
  c.media.AdvanceTriggered(nullptr, 100000);
  CharacterMedia::burning = false;
  c.media.AddTime(100000);
  // Ten steps make 1 s, twice the delay of 0.5 s, so a start that was merely late would show in
  // the log.
  for (int32_t i = 0; i < 10; ++i) c.media.AdvanceTriggered(nullptr, 100000);
  EXPECT_EQ(late[0]->log, "");
  EXPECT_EQ(list[0]->log.substr(list[0]->log.size() - 12), "update stop ") << "the burning record stops with the burning";
}

// Scheduling is simulation: it never depends on whether this station shows
// the owner.
TEST(MultimediaLive, FiringSchedulesTheOwnerWithOrWithoutAnImage) {
  struct CountingOwner : TKZEntity {
    void ScheduleNow() override { ++scheduled; }
    int32_t scheduled = 0;
  };
  NotedList a(1, TMultimediaItemR::kTimingTriggered);
  CountingOwner owner;
  TMultimediaE media;
  media.Start(&a.list, &owner, 0);
  // Taken as a base because Start may schedule the owner as well; only the calls after it are
  // counted.
  const int32_t afterStart = owner.scheduled;
  media.FireByConditionValue(&a.list, 0.0f, 0.0f);
  media.Fire(&a.list);
  EXPECT_EQ(owner.scheduled, afterStart + 1) << "Fire schedules, FireByConditionValue never";
  owner.view.Adopt(new TEObject);  // any object stands in for the view
  media.FireByConditionValue(&a.list, 0.0f, 0.0f);
  EXPECT_EQ(owner.scheduled, afterStart + 1);
  owner.view.ReleaseRef();
  // One start comes from Fire and one from FireByConditionValue with the image; its 0 matches the
  // item's default value. Active was never set here, so firing does not depend on it.
  EXPECT_EQ(a[0]->log, "start1 start1 ");
}
