/*
 * Checks that sound-effect resources and their event lists survive being written and read back,
 * and that an event's sample name becomes a live link once a manager can look it up. The first
 * test carries one resource through the round trip, registration, link resolving, a random pick
 * and release, in that order. The second covers named event items and creation by class id.
 */
#include <gtest/gtest.h>

#include <cstdint>

#include "base/Object/EProperty.h"
#include "base/Resource/EResourceManager.h"
#include "effects/FXModule.h"
#include "effects/FXResource.h"
#include "effects/FXSoundResource.h"
#include "testsupport/ArchiveIO.h"

namespace {

void AddEvent(TFXEventSettingsList& list, const char* sample) {
  TERef item;
  list.CreateItem(item);
  item.As<TFXEventSettings>()->sample.SetTargetByName(sample);
  list.Add(item.Get());
}

TEST(SoundEffectResources, TheEventListRoundTripsAndResolvesOnceAgainstItsManager) {
  RegisterEffectsClasses();
  TSFXResource from;
  AddEvent(from.events, "Hit");
  // Both events name the same sample, so the random pick further down has one possible answer
  // whichever event it draws.
  AddEvent(from.events, "Hit");
  from.events.maxSimultaneous = 2;
  TERef to;
  to.Adopt(new TSFXResource);
  auto* sound = to.As<TSFXResource>();
  ASSERT_TRUE(testsupport::RoundTripData(from, *sound));
  ASSERT_EQ(sound->events.GetCount(), 2);
  EXPECT_EQ(sound->events.maxSimultaneous, 2);
  EXPECT_STREQ(sound->GetTypeTag(), "SFX");
  uintptr_t word = 0;
  ASSERT_TRUE(GetObjectProperty(sound, "SFX", &word));
  EXPECT_EQ(word, reinterpret_cast<uintptr_t>(&sound->events));
  // Registered with a manager that has the sample: the events are sounds.
  TEResourceManager manager;
  TERef hit;
  hit.Adopt(new TSESFXResource);
  // The sample goes in before the resource that names it, so "Hit" can already be found if
  // registering "Thunder" resolves links.
  ASSERT_EQ(manager.RegisterResource(hit.As<TEResource>(), "Hit", -1), 0);
  ASSERT_EQ(manager.RegisterResource(sound, "Thunder", -1), 0);
  // Registration may have resolved the links already, and a second resolve answers E_FAIL, so the
  // flag decides whether to call it here.
  if (!(sound->GetFlags() & TEResource::kFlagLinksResolved)) {
    ASSERT_EQ(sound->ResolveLinks(), 0);
  }
  EXPECT_EQ(sound->ResolveLinks(), E_FAIL);
  auto* first = static_cast<TFXEventSettings*>(sound->events.GetSettings(0));
  EXPECT_EQ(first->eventType, TFXEventSettings::kSound);
  EXPECT_TRUE(first->sample.IsAttached());
  TSESamplePlayInfo info;
  EXPECT_EQ(FillRandomSamplePlayInfo(&sound->events, &info), 0);
  EXPECT_EQ(info.sample, hit.Get());
  EXPECT_EQ(sound->ReleaseLinks(), 0);
  // Releasing drops the sample link but keeps the event in its list, so first is still valid.
  EXPECT_FALSE(first->sample.IsAttached());
  EXPECT_EQ(sound->ReleaseLinks(), E_FAIL);
  manager.UnregisterResource(sound);
  manager.UnregisterResource(hit.As<TEResource>());
}

TEST(SoundEffectResources, EventsItemsHoldTheirListAndAreNumberedSFX) {
  RegisterEffectsClasses();
  TFXEventsItemList items;
  TERef made;
  items.CreateItem(made);
  ASSERT_TRUE(made);
  auto* item = made.As<TFXEventsItem>();
  // The name is given at creation, before any Add.
  EXPECT_STREQ(item->GetName(), "SFX1");
  AddEvent(item->events, "Hit");
  item->events.nextDelay = 0.5f;
  TFXEventsItem back;
  ASSERT_TRUE(testsupport::ReadArchive(back, testsupport::WriteArchive(*item)));
  EXPECT_STREQ(back.GetName(), "SFX1");
  ASSERT_EQ(back.events.GetCount(), 1);
  EXPECT_EQ(back.events.nextDelay, 0.5f);
  for (uint32_t id : {0x73003fu, 0x730042u, 0x730043u, 0x730008u, 0x730017u}) {
    TERef object;
    EXPECT_EQ(CreateObjectByClassId(id, object), 0) << std::hex << id;
  }
}

}  // namespace
