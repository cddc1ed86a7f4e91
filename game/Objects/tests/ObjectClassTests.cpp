// The least object classes keep the class chain the data names.
#include <gtest/gtest.h>

#include "game/Objects/Objects.h"

namespace {

TEST(ObjectClasses, ChainsReachTheLocalEntityBases) {
  TWebCocoonOR cocoon;
  // IsKindOf accepts any class id along the chain of bases, so one object answers to all four ids
  // here.
  EXPECT_TRUE(cocoon.IsKindOf(0x46300d)) << "a state object resource";
  EXPECT_TRUE(cocoon.IsKindOf(0x46461d)) << "a custom object resource";
  EXPECT_TRUE(cocoon.IsKindOf(0x461043)) << "an object resource";
  EXPECT_TRUE(cocoon.IsKindOf(TLocalEntityResource::kClassId));
  TTransportableOR transportable;
  EXPECT_TRUE(transportable.IsKindOf(0x46461d));
  // Transportables share the custom object base but branch off before the state object, so code
  // must not treat them as one.
  EXPECT_FALSE(transportable.IsKindOf(0x46300d)) << "not a state object";
  TCustomOE entity;
  EXPECT_TRUE(entity.IsKindOf(0x461040));
  EXPECT_TRUE(entity.IsKindOf(TLocalEntity::kClassId));
}

}  // namespace
