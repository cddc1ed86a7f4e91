// Save-game images whose root holds a chain of saved games: what the
// save-game reader accepts, the save-game writer writes again.
#include <gtest/gtest.h>

#include <vector>

#include "base/Object/EObject.h"
#include "base/Storage/EStorageStream.h"
#include "base/Storage/EStream.h"
#include "kz/Core/KZMapFile.h"
#include "kz/Core/KZSaveGameManager.h"
#include "testsupport/ByteFixture.h"
#include "testsupport/DebugCapture.h"

using testsupport::ByteFixture;

namespace {

// A saved game holding the next one under id 20; each files its content-pack
// list (an embedded value) whenever it is written.
class ChainedGame : public TKZGame {
  TE_CLASS_INFO(ChainedGame, TKZGame, 0x7F2061)

 public:
  void SerializeFields(TEStorageStream* stream) override {
    TKZGame::SerializeFields(stream);
    stream->SerializeObject(next, this, 20);
  }
  TERef next;
};

// The image of a root game holding `children` nested games, none of them
// holding a content-pack list.
ByteFixture ChainImage(int32_t children) {
  ByteFixture f;
  f.BE32(1).Tag("VSG").U8(0).BE32(ChainedGame::kClassId);
  f.Bytes({0x01, 20, 0x00});
  for (int32_t level = 1; level <= children; ++level) {
    f.LE32(ChainedGame::kClassId);
    if (level < children)
      f.Bytes({0x01, 20, 0x00});
    else
      f.U8(0x00);
  }
  return f;
}

int32_t ChainLength(const TERef& root) {
  int32_t n = 0;
  for (auto* game = root.As<ChainedGame>(); game && game->next; game = game->next.As<ChainedGame>()) ++n;
  return n;
}

TEST(SaveGameNesting, ASaveThatLoadsSavesAgain) {
  RegisterObjectClass<ChainedGame>();
  testsupport::DebugCapture debug;
  const struct {
    int32_t children;
    bool loads;
  } cases[] = {{255, true}, {256, false}, {257, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.children);
    const ByteFixture image = ChainImage(c.children);
    TERef root;
    const int32_t read = ParseSaveGameImage(image.data(), image.Size32(), root);
    EXPECT_EQ(read == 0, c.loads);
    if (read != 0) {
      EXPECT_FALSE(root);
      continue;
    }
    ASSERT_TRUE(root);
    EXPECT_EQ(ChainLength(root), c.children);
    TEMemoryStream again;
    ASSERT_EQ(BuildSaveGameImage(root.Get(), &again), 0);
    TERef reread;
    ASSERT_EQ(ParseSaveGameImage(again.GetBuffer(), again.GetSize(), reread), 0);
    EXPECT_EQ(ChainLength(reread), c.children);
    TEMemoryStream third;
    ASSERT_EQ(BuildSaveGameImage(reread.Get(), &third), 0);
    ASSERT_EQ(third.GetSize(), again.GetSize());
    EXPECT_EQ(std::vector<uint8_t>(third.GetBuffer(), third.GetBuffer() + third.GetSize()),
              std::vector<uint8_t>(again.GetBuffer(), again.GetBuffer() + again.GetSize()));
  }
}

}  // namespace
