// The entity enumerator commands as a level script calls them: the cache's
// count and entries only while enumerated, indices checked, entries that
// left the world skipped, and the component looked up by class.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "game/Components/EntityEnumerator.h"
#include "game/Script/EnumeratorCommands.h"
#include "game/Script/tests/ScriptCommandFixture.h"
#include "kz/Entity/KZEntityComponent.h"
#include "testsupport/DebugCapture.h"

namespace enumerator_command_tests {

// Drives the enumerator commands against one entity, TOWER, which carries an enumerator component
// EYES and a component EARS of a type the commands must refuse. SetUp makes three active entities
// and keeps them aside, so a test starts with nothing enumerated until it calls Fill, which sets
// the expiry and puts the three in the cache. The tests then run script text and compare what it
// returns with the cache. TearDown empties that cache and detaches the components before the base
// fixture takes the entities down.
class EnumeratorCommandTest : public script_command_fixture::ScriptCommandTest {
 protected:
  void SetUp() override {
    ScriptCommandTest::SetUp();
    tower = Make<TLocalEntity>("TOWER");
    Add<TEntityEnumeratorCE>("EYES");
    // Fetched before EARS is added, so the unchecked cast can only meet the enumerator.
    eyes = static_cast<TEntityEnumeratorCE*>(tower->GetFirstComponent());
    Add<TKZEComponentE>("EARS");
    for (const char* alias : std::initializer_list<const char*>{"ORC", "IMP", nullptr}) {
      TLocalEntity* seen = Make<TLocalEntity>(alias);
      seen->flags |= TKZEntity::kFlagActive;
      // The entity without an alias gets a fixed id, so scripts must name it '#2a', the id in
      // hexadecimal.
      seen->id = alias ? seen->id : 0x2a;
      cached.push_back(seen);
    }
  }
  void TearDown() override {
    eyes->cache.SetCount(0);
    while (TKZEComponentE* first = tower->GetFirstComponent()) tower->RemoveComponent(first);
    ScriptCommandTest::TearDown();
  }
  template <class T>
  void Add(const char* name) {
    kept.emplace_back();
    kept.back().Adopt(new TKZEComponentR);
    kept.back().As<TKZEComponentR>()->SetName(name);
    kept.emplace_back();
    kept.back().Adopt(new T);
    T* component = kept.back().template As<T>();
    // Indexed from the end because the second emplace_back may have moved the vector's storage,
    // which would leave a reference to the resource's slot dangling. On the second Add the size is
    // 4, so slot 2 holds the resource.
    component->resource = kept[kept.size() - 2].As<TKZEComponentR>();
    tower->AddComponent(component);
  }
  // The cache as a refresh would leave it.
  void Fill() {
    eyes->expiry = 5000000;
    for (TLocalEntity* seen : cached) eyes->cache.Add(seen);
  }
  TLocalEntity* tower = nullptr;
  TEntityEnumeratorCE* eyes = nullptr;
  std::vector<TLocalEntity*> cached;
  std::vector<TERef> kept;
};

TEST_F(EnumeratorCommandTest, NotEnumeratedTracesAndGivesNothing) {
  testsupport::DebugCapture log;
  EXPECT_EQ(0, Number("GetEnumeratedEntityCount('TOWER', 'EYES')"));
  EXPECT_EQ("", Text("GetEnumeratedEntity('TOWER', 'EYES', 0)"));
  EXPECT_EQ("", Text("GetRandomEnumeratedEntity('TOWER', 'eyes')"));
  Run("RemoveEnumeratedEntity('TOWER', 'EYES', 'ORC')");
  // Each of the four writes the stack trace and nothing of its own.
  int32_t traces = 0;
  // Every captured message must be a stack trace or its origin line, so a command that adds a
  // message of its own fails here.
  for (const std::string& m : log.Messages()) {
    if (m.find("Script stack trace:") != std::string::npos)
      ++traces;
    else
      EXPECT_NE(std::string::npos, m.find("Origin: Console")) << m;
  }
  EXPECT_EQ(4, traces);
  // Run after the count above, so its messages do not enter the four.
  Run("GetEnumeratedEntityCount('TOWER', 'EARS')");
  EXPECT_TRUE(log.Contains(kDebugWarning, "is not derived from type"));
}

TEST_F(EnumeratorCommandTest, EntriesByIndexAtRandomAndStruckOut) {
  Fill();
  EXPECT_EQ(3, Number("GetEnumeratedEntityCount('TOWER', 'EYES')"));
  // Indices are cut towards zero, so 1.9 reads entry 1. With three entries, 3, -1 and 1e300 are
  // out of range and give an empty text, while the NaN of 0/0 reads entry 0.
  const struct {
    const char* index;
    std::string alias;
  } cases[] = {{"0", "ORC"}, {"1.9", "IMP"}, {"2", "#2a"},  {"3", ""},
               {"-1", ""},   {"1e300", ""},  {"0/0", "ORC"}};
  for (const auto& c : cases)
    EXPECT_EQ(c.alias, Text(std::string("GetEnumeratedEntity('TOWER', 'EYES', ") + c.index + ")")) << c.index;
  const std::string drawn = Text("GetRandomEnumeratedEntity('TOWER', 'EYES')");
  EXPECT_TRUE(drawn == "ORC" || drawn == "IMP" || drawn == "#2a") << drawn;
  // An entry that has left the world since it was cached gives nothing.
  cached[0]->flags &= ~TKZEntity::kFlagActive;
  EXPECT_EQ("", Text("GetEnumeratedEntity('TOWER', 'EYES', 0)"));
  // IMP is struck out, while TOWER was never in the cache and changes nothing: 3 entries become 2.
  // ORC still counts although it is inactive, and '#2a' moves from index 2 to 1.
  Run("RemoveEnumeratedEntity('TOWER', 'EYES', 'IMP') RemoveEnumeratedEntity('TOWER', 'EYES', 'TOWER')");
  EXPECT_EQ(2, Number("GetEnumeratedEntityCount('TOWER', 'EYES')"));
  EXPECT_EQ("#2a", Text("GetEnumeratedEntity('TOWER', 'EYES', 1)")) << "the others keep their order";
  Run("ClearEnumeratedEntities('TOWER', 'EYES')");
  EXPECT_FALSE(eyes->HasCache());
  eyes->expiry = 1;
  EXPECT_EQ("", Text("GetRandomEnumeratedEntity('TOWER', 'EYES')")) << "an empty cache";
}

}  // namespace enumerator_command_tests
