// The class registry's audit: only while it is on, and only refused
// registrations (an id registered already), noted in order.
#include <gtest/gtest.h>

#include "base/Object/EClassAudit.h"
#include "base/Object/EObject.h"

namespace {

class AuditedA : public TEObject {
  TE_CLASS_INFO(AuditedA, TEObject, 0x7f0e0001)
};
class AuditedB : public TEObject {
  TE_CLASS_INFO(AuditedB, TEObject, 0x7f0e0002)
};

TEST(ClassAudit, NotesEachRefusedRegistrationWhileOn) {
  RegisterObjectClass<AuditedA>();
  EXPECT_EQ(RegisterObjectClass<AuditedA>(), E_FAIL);
  SetClassRegistrationAudit(true);
  EXPECT_EQ(RefusedClassRegistrationCount(), 0) << "turning it on empties the list";
  EXPECT_EQ(RegisterObjectClass<AuditedB>(), S_OK);
  EXPECT_EQ(RegisterObjectClass<AuditedA>(), E_FAIL);
  EXPECT_EQ(RegisterObjectClass<AuditedB>(), E_FAIL);
  ASSERT_EQ(RefusedClassRegistrationCount(), 2);
  EXPECT_EQ(RefusedClassRegistrationAt(0), AuditedA::kClassId);
  EXPECT_EQ(RefusedClassRegistrationAt(1), AuditedB::kClassId);
  EXPECT_EQ(RefusedClassRegistrationAt(2), 0u);
  EXPECT_EQ(RefusedClassRegistrationAt(-1), 0u);
  SetClassRegistrationAudit(false);
  EXPECT_EQ(RegisterObjectClass<AuditedA>(), E_FAIL);
  EXPECT_EQ(RefusedClassRegistrationCount(), 2) << "off: nothing more is noted";
}

}  // namespace
