// Golden call traces of the graphics stand-in: what a frame sent to the
// graphics device, one call a line as its call log prints it ("Name(args)",
// objects by "#number"), compared line by line against the expected trace.
// A mismatch prints both traces side by side from the first line that
// differs, so a changed frame reads as a diff.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Graphics/GfxDevice.h"

namespace testsupport {

// The device's calls from index `from` on; with names given, only the calls
// of those names.
inline std::vector<std::string> GfxTrace(const plat::gfx::Device& device, size_t from = 0,
                                         std::initializer_list<const char*> names = {}) {
  const std::vector<std::string> log = device.CallLog();
  std::vector<std::string> trace;
  for (size_t i = from; i < log.size(); ++i) {
    const std::string& call = log[i];
    const std::string name = call.substr(0, call.find('('));
    if (names.size() == 0 || std::any_of(names.begin(), names.end(), [&](const char* n) { return name == n; }))
      trace.push_back(call);
  }
  return trace;
}

inline ::testing::AssertionResult GfxTraceMatches(const std::vector<std::string>& actual,
                                                  const std::vector<std::string>& expected) {
  size_t first = 0;
  while (first < actual.size() && first < expected.size() && actual[first] == expected[first]) ++first;
  if (first == actual.size() && first == expected.size()) return ::testing::AssertionSuccess();
  std::ostringstream text;
  text << "traces differ from line " << first << " (" << actual.size() << " calls, " << expected.size()
       << " expected)\n";
  for (size_t i = first; i < std::max(actual.size(), expected.size()); ++i) {
    const std::string got = i < actual.size() ? actual[i] : "-";
    const std::string want = i < expected.size() ? expected[i] : "-";
    text << (got == want ? "   " : "!! ") << i << ": " << got;
    if (got != want) text << "   expected " << want;
    text << "\n";
  }
  return ::testing::AssertionFailure() << text.str();
}

}  // namespace testsupport
