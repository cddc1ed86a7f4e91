// The hostility link's owner and its clearing: counted references, the
// enabled and registered flags as owner and target come and go.
#include <gtest/gtest.h>

#include "game/Characters/Combat/RunAndGun.h"
#include "kz/Entity/KZEntity.h"

namespace {

TEST(HostilityLink, OwnerTargetAndClearing) {
  TKZEntity owner, other, target;
  THostilityLink link;
  link.enabled = 1;
  link.registered = 1;
  link.owner = &other;
  InitHostilityLink(&link);
  EXPECT_EQ(link.enabled, 0);
  EXPECT_EQ(link.registered, 0);
  EXPECT_FALSE(link.owner);
  EXPECT_FALSE(link.target);
  EXPECT_EQ(other.GetRefCount(), 1);

  // A target held before the owner is registered once the owner comes.
  SetHostilityLinkTarget(&target, &link);
  EXPECT_EQ(link.registered, 0);
  SetHostilityLinkOwner(&link, &owner);
  EXPECT_EQ(link.enabled, 1);
  EXPECT_EQ(link.registered, 1);
  EXPECT_EQ(owner.GetRefCount(), 2);
  EXPECT_EQ(target.GetRefCount(), 2);

  // Another owner: the registered target is left.
  SetHostilityLinkOwner(&link, &other);
  EXPECT_EQ(link.owner.Get(), &other);
  EXPECT_EQ(owner.GetRefCount(), 1);
  EXPECT_FALSE(link.target);
  EXPECT_EQ(target.GetRefCount(), 1);
  EXPECT_EQ(link.registered, 0);
  EXPECT_EQ(link.enabled, 1);

  SetHostilityLinkTarget(&target, &link);
  EXPECT_EQ(link.registered, 1);
  ClearHostilityLink(&link);
  EXPECT_FALSE(link.owner);
  EXPECT_FALSE(link.target);
  EXPECT_EQ(other.GetRefCount(), 1);
  EXPECT_EQ(target.GetRefCount(), 1);
  EXPECT_EQ(link.enabled, 0);
  EXPECT_EQ(link.registered, 0);
}

}  // namespace
