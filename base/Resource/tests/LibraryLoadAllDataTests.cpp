// LoadAllData of a library that has no data file: nothing to pull, yet every
// resource stops naming an offset in a file.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "base/Resource/ELibrary.h"
#include "base/Resource/EResource.h"

namespace {

TEST(LibraryLoadAllData, WithoutADataFileClearsEveryOffsetAndKeepsTheData) {
  TERef library;
  library.Adopt(new TELibrary);
  auto* lib = static_cast<TELibrary*>(library.Get());
  lib->SetName(nullptr, "MEM");
  TERef refs[2];
  const char* blocks[2] = {"first", "second block"};
  for (int i = 0; i < 2; ++i) {
    auto* resource = new TEDataResource;
    refs[i].Adopt(resource);
    resource->SetData(blocks[i], static_cast<int32_t>(std::strlen(blocks[i])));
    ASSERT_EQ(S_OK, lib->AddResource(resource, i == 0 ? "a" : "b"));
    resource->SetDataOffset(16 * (i + 1));  // left over from an earlier file
  }
  ASSERT_FALSE(lib->HasDataInFile());
  EXPECT_EQ(S_OK, lib->LoadAllData());
  EXPECT_FALSE(lib->HasDataInFile());
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    auto* resource = static_cast<TEDataResource*>(refs[i].Get());
    EXPECT_EQ(-1, resource->GetDataOffset());
    ASSERT_EQ(static_cast<int32_t>(std::strlen(blocks[i])), resource->GetDataSize());
    EXPECT_EQ(0, std::memcmp(blocks[i], resource->GetData(), std::strlen(blocks[i])));
  }
}

}  // namespace
