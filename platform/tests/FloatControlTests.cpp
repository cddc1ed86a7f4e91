/*
 * Checks that a control word set on one thread leaves a new thread at the default, then that
 * clearing removes a raised exception flag.
 */
#include <gtest/gtest.h>

#include <cfenv>
#include <thread>

#include "platform/FloatControl.h"

namespace {

TEST(ThreadedFloatControl, EachThreadKeepsItsOwnWord) {
  const uint16_t saved = plat::GetFloatControlWord();
  plat::SetFloatControlWord((saved & ~plat::kFloatPrecisionMask) | plat::kFloatPrecision24 |
                            plat::kFloatInfinityControl);
  uint16_t seen = 0;
  // The join comes before the read of seen, so the shared variable needs no lock.
  std::thread other([&] { seen = plat::GetFloatControlWord(); });
  other.join();
  EXPECT_EQ(seen, plat::kFloatDefaultControlWord);
  EXPECT_EQ(plat::GetFloatControlWord() & plat::kFloatPrecisionMask, plat::kFloatPrecision24);
  plat::SetFloatControlWord(saved);

  // Volatile keeps the division at run time, where it raises the flag.
  volatile double zero = 0.0;
  volatile double inf = 1.0 / zero;
  (void)inf;
  EXPECT_NE(std::fetestexcept(FE_DIVBYZERO), 0);
  plat::ClearFloatExceptions();
  EXPECT_EQ(std::fetestexcept(FE_ALL_EXCEPT), 0);
}

}  // namespace
