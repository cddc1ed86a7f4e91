// The archive forms for fields without a read default: an absent value keeps
// the field, the creation value is the only one left out.
#include <gtest/gtest.h>

#include <vector>

#include "base/Storage/EStorageKeep.h"
#include "base/Storage/EStream.h"

namespace {

struct Kept {
  int32_t number = -1;
  uint8_t flag = 1;
  int32_t kind = 0;
  void Serialize(TEStorageStream* stream) {
    SerializeIntKeep(stream, number, -1, 1);
    SerializeByteKeep(stream, flag, 1, 2);
    SerializeEnumKeep(stream, kind, 3);
  }
};

std::vector<uint8_t> Write(Kept& kept) {
  TEMemoryStream target;
  {
    TEWriteStorageStream writer(&target);
    kept.Serialize(&writer);
  }
  return std::vector<uint8_t>(target.GetBuffer(), target.GetBuffer() + target.GetSize());
}

void Read(const std::vector<uint8_t>& bytes, Kept* kept) {
  TEDataReadStream source(bytes.data(), static_cast<int32_t>(bytes.size()));
  TEReadStorageStream reader(&source);
  kept->Serialize(&reader);
}

TEST(StorageKeep, AbsentValuesKeepTheFieldAndZeroIsWritten) {
  Kept fresh;
  const std::vector<uint8_t> created = Write(fresh);
  // Number and flag left out at their creation values; the enumeration is
  // always written.
  TEDataReadStream source(created.data(), static_cast<int32_t>(created.size()));
  TEReadStorageStream reader(&source);
  EXPECT_FALSE(reader.HasValue(1));
  EXPECT_FALSE(reader.HasValue(2));
  EXPECT_TRUE(reader.HasValue(3));

  Kept other;
  other.number = 17;
  other.flag = 0;
  other.kind = 4;
  Read(std::vector<uint8_t>{0x00}, &other);
  EXPECT_EQ(other.number, 17);
  EXPECT_EQ(other.flag, 0);
  EXPECT_EQ(other.kind, 4);

  Kept zero;
  zero.number = 0;
  zero.flag = 0;
  Kept back;
  Read(Write(zero), &back);
  EXPECT_EQ(back.number, 0);
  EXPECT_EQ(back.flag, 0);
  EXPECT_EQ(back.kind, 0);
}

}  // namespace
