// Collects the debug messages posted while it lives, each as "level:text";
// leaves an empty queue behind.
#pragma once
#include <string>
#include <vector>

#include "base/System/EDebug.h"

namespace testsupport {

class DebugCapture {
 public:
  DebugCapture() {
    FreeDebugQueue();
    InitDebugQueue(kDebugQueueEntries, kDebugQueueBytes, kDebugMaxLength);
    AddDebugHandler(this, &Handler);
  }
  ~DebugCapture() {
    RemoveDebugHandler(this, &Handler);
    FreeDebugQueue();
    InitDebugQueue(kDebugQueueEntries, kDebugQueueBytes, kDebugMaxLength);
  }
  DebugCapture(const DebugCapture&) = delete;
  DebugCapture& operator=(const DebugCapture&) = delete;

  // Every message so far.
  std::vector<std::string> Messages() {
    DrainDebugMessages();
    return messages_;
  }
  // Whether a message of this level contains `part`.
  bool Contains(int32_t level, const char* part) {
    for (const std::string& m : Messages())
      if (m.rfind(std::to_string(level) + ":", 0) == 0 && m.find(part) != std::string::npos) return true;
    return false;
  }

 private:
  static void Handler(const TEDebugMessage* message, void* userData) {
    static_cast<DebugCapture*>(userData)->messages_.push_back(std::to_string(message->level) + ":" +
                                                              message->text);
  }
  std::vector<std::string> messages_;
};

}  // namespace testsupport
