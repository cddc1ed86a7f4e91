// Resource scripts: links resolving by script id, triggers running their
// links through the script manager, controls copying and binding, the
// generic control and the script's editor name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Object/EProperty.h"
#include "base/Storage/EObjectCopy.h"
#include "kz/Script/KZScriptControl.h"
#include "kz/Script/KZScriptManager.h"
#include "kz/World/KZResourceScript.h"
#include "testsupport/DebugCapture.h"

using testsupport::DebugCapture;

namespace {

// Answers from the script's name: "fail..." runs fail, others succeed.
class LoggingManager : public TKZWorldScriptManager {
 public:
  // Logs a run as script@origin:kind, for example ok-b@OnUse:2, with an empty origin and kind -1
  // when none is passed. The result byte is optional. A name starting with f returns -3, any other
  // 1.
  int32_t ExecuteScript(TKZEntity* entity, TKZScriptData* script, uint8_t* result, TKZEntity* other,
                        const TKZScriptOrigin* origin) override {
    runs.push_back(std::string(script->name.CStr()) + "@" + (origin ? origin->name : "") + ":" +
                   std::to_string(origin ? origin->kind : -1));
    entities.push_back(entity);
    others.push_back(other);
    if (result) *result = 1;
    return script->name.CStr()[0] == 'f' ? -3 : 1;
  }
  std::vector<std::string> runs;
  std::vector<TKZEntity*> entities;
  std::vector<TKZEntity*> others;
};

class ResourceScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterResourceScriptClasses();
    manager.Open();
  }
  // The list keeps the script once the creating reference is released, so the returned pointer is
  // good for as long as scripts holds it. 11 is the length of the chunk text without its
  // terminator.
  TKZResourceScript* AddScript(int32_t id, const char* name) {
    auto* script = new TKZResourceScript;
    script->scriptId = id;
    script->data.name = name;
    script->data.SetChunk("return true", 11);
    scripts.Add(script);
    script->Release();
    return script;
  }
  // The link carries just an id here. It finds its script when the trigger is bound to a list, so
  // Bind has to come after the last Link.
  static void Link(TKZResourceScriptTrigger* trigger, int32_t id) {
    auto* link = new TKZResourceScriptLink;
    link->scriptId = id;
    trigger->links.Add(link);
    link->Release();
  }

  LoggingManager manager;
  TKZResourceScriptList scripts;
};

}  // namespace

TEST_F(ResourceScriptTest, LinksResolveToTheFirstScriptOfTheirId) {
  TKZResourceScript* first = AddScript(4, "first");
  AddScript(4, "second");
  TKZResourceScriptLink link;
  link.scriptId = 4;
  link.Bind(&scripts);
  EXPECT_EQ(link.script.Get(), first);
  EXPECT_EQ(link.bound, 1);
  // The link still points to the first script. Binding again with an id that no script has must
  // clear that pointer and not leave the old script in place.
  link.scriptId = 5;
  link.Bind(&scripts);
  EXPECT_FALSE(link.script);
  link.Unbind();
  EXPECT_EQ(link.scriptList, nullptr);
  EXPECT_EQ(link.bound, 0);
}

TEST_F(ResourceScriptTest, TriggersRunTheirLinksInOrderAndKeepTheFirstFailure) {
  AddScript(1, "fail-a");
  AddScript(2, "ok-b");
  AddScript(3, "fail-c");
  TKZEntity* entity = reinterpret_cast<TKZEntity*>(0x10);  // passed through, never used
  TKZEntity* other = reinterpret_cast<TKZEntity*>(0x20);
  const TKZScriptTriggerArgs args{entity, other, nullptr};
  // Each case gives the link ids, the expected result and the number of scripts run. For {2, 3, 2}
  // the runs return 1, -3 and 1: all three run and -3 is kept. For {9, 2} the unresolved link
  // gives -1, script 2 still runs, and its success does not replace the -1.
  struct Case {
    std::vector<int32_t> links;
    int32_t result;
    size_t runs;
  } cases[] = {{{}, 0, 0}, {{2}, 1, 1}, {{1, 2}, -3, 2}, {{2, 3, 2}, -3, 3}, {{2, 9}, -1, 1}, {{9, 2}, -1, 1}};
  for (const Case& c : cases) {
    TKZResourceScriptTrigger trigger;
    trigger.name = "OnUse";
    for (int32_t id : c.links) Link(&trigger, id);
    trigger.Bind(&scripts);
    manager.runs.clear();
    DebugCapture capture;
    EXPECT_EQ(RunResourceScriptTrigger(&trigger, &args, &manager), c.result) << c.links.size();
    EXPECT_EQ(manager.runs.size(), c.runs);
    // Fewer runs than links means that a link had no script, and the warning is expected in just
    // those cases. With no links 0 < 0 is false, so no warning.
    const bool unresolved = c.runs < c.links.size();
    EXPECT_EQ(capture.Contains(kDebugWarning, "Invalid script link! No script referenced!"), unresolved);
  }
  ASSERT_FALSE(manager.runs.empty());
  // The log is cleared for each case, so this is the run from the last one, {9, 2}, where just
  // script 2 was executed.
  EXPECT_EQ(manager.runs.back(), "ok-b@OnUse:2") << "named after the trigger, kind 2";
  EXPECT_EQ(manager.entities.back(), entity);
  EXPECT_EQ(manager.others.back(), other);

  TKZResourceScriptTrigger trigger;
  Link(&trigger, 2);
  trigger.Bind(&scripts);
  EXPECT_EQ(RunResourceScriptTrigger(&trigger, &args, nullptr), 0) << "no manager";
}

TEST_F(ResourceScriptTest, CopyingAControlCopiesTriggersAndBindsAnUnboundCopy) {
  AddScript(1, "one");
  TKZGenericScriptControl bound;
  Link(&bound.trigger, 1);
  bound.Bind(&scripts);

  TKZGenericScriptControl unbound;
  // The target is unbound, so it takes over the source's script list and binds its copied links to
  // it.
  ASSERT_EQ(CopyObject(&unbound, &bound), S_OK);
  EXPECT_EQ(unbound.bound, 1);
  EXPECT_EQ(unbound.scriptList, &scripts);
  ASSERT_EQ(unbound.triggers.GetCount(), 1);
  TKZResourceScriptTrigger* copied = unbound.triggers.GetTrigger(0);
  EXPECT_STREQ(copied->name.CStr(), "Trigger");
  ASSERT_EQ(copied->links.GetCount(), 1);
  EXPECT_TRUE(static_cast<TKZResourceScriptLink*>(copied->links.GetItem(0))->script) << "bound to the list";

  // A list without scripts, so the address alone tells which list the control is bound to after
  // the copy.
  TKZResourceScriptList otherScripts;
  TKZGenericScriptControl alreadyBound;
  alreadyBound.Bind(&otherScripts);
  ASSERT_EQ(CopyObject(&alreadyBound, &bound), S_OK);
  EXPECT_EQ(alreadyBound.scriptList, &otherScripts) << "a bound control keeps its binding";
  EXPECT_EQ(alreadyBound.trigger.links.GetCount(), 1);

  // Different trigger counts: the whole list is copied and owned by the copy.
  TKZResourceScriptControl twoTriggers;
  // Two triggers meet a source with one, so the copy cannot go trigger by trigger. The owner must
  // be the new control, as a copied owner would still point at the source.
  twoTriggers.AddTrigger("A");
  twoTriggers.AddTrigger("B");
  ASSERT_EQ(CopyObject(&twoTriggers, &bound), S_OK);
  ASSERT_EQ(twoTriggers.triggers.GetCount(), 1);
  EXPECT_STREQ(twoTriggers.triggers.GetTrigger(0)->name.CStr(), "Trigger");
  EXPECT_EQ(twoTriggers.triggers.GetTrigger(0)->owner, &twoTriggers);
  EXPECT_EQ(twoTriggers.triggers.GetTrigger(0)->links.GetCount(), 1);
  EXPECT_EQ(twoTriggers.scriptList, &scripts);
}

TEST_F(ResourceScriptTest, ScriptsAreUntitledWithoutAName) {
  TKZResourceScript script;
  uintptr_t word = 0;
  // The property word holds a pointer to the text, so it is cast back to be read. The first read
  // gives the fallback for an unnamed script; once a name is set, that name is returned.
  ASSERT_TRUE(GetObjectProperty(&script, "Name", &word));
  EXPECT_STREQ(reinterpret_cast<const char*>(word), "Untitled");
  ASSERT_TRUE(SetObjectProperty(&script, "Name", PropertyWordFromPointer("Door opens")));
  ASSERT_TRUE(GetObjectProperty(&script, "Name", &word));
  EXPECT_STREQ(reinterpret_cast<const char*>(word), "Door opens");
  TEPropertyInfoList list;
  EnumerateObjectProperties(&script, &list);
  ASSERT_EQ(list.count, 1);
  EXPECT_STREQ(list.items[0].description, "Human readable name of the script");
  EXPECT_EQ(list.items[0].type, kPropertyTypeText);
}
