// Catches what entities post to their images for the life of the object:
// each post as "image <code> <word> ..." (the payload as 32-bit words) with
// the entity that posted it. The world clock's other hooks stay.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "kz/Entity/KZEntity.h"
#include "kz/World/KZWorldClock.h"

namespace playertest {

class ImageCapture {
 public:
  struct Post {
    TKZEntity* entity;
    std::string line;
  };

  ImageCapture() {
    saved_ = GetWorldClockHooks();
    TKZWorldClockHooks hooks = saved_;
    hooks.postEntityCommand = &Record;
    SetWorldClockHooks(&hooks);
    Posts().clear();
  }
  ~ImageCapture() {
    SetWorldClockHooks(&saved_);
    Posts().clear();
  }
  ImageCapture(const ImageCapture&) = delete;
  ImageCapture& operator=(const ImageCapture&) = delete;

  // The lines posted by the entity, in order.
  std::vector<std::string> Lines(const TKZEntity* entity) const {
    std::vector<std::string> out;
    for (const Post& post : Posts())
      if (post.entity == entity) out.push_back(post.line);
    return out;
  }
  // The codes posted by the entity, in order.
  std::vector<int32_t> Codes(const TKZEntity* entity) const {
    std::vector<int32_t> out;
    for (const std::string& line : Lines(entity)) out.push_back(std::stoi(line.substr(6)));
    return out;
  }

 private:
  static std::vector<Post>& Posts() {
    static std::vector<Post> posts;
    return posts;
  }
  static int32_t Record(TKZEntity* entity, int32_t command, const void* data, int32_t size) {
    std::string line = "image " + std::to_string(command);
    for (int32_t i = 0; data && i + 4 <= size; i += 4) {
      int32_t word = 0;
      std::memcpy(&word, static_cast<const uint8_t*>(data) + i, 4);
      line += " " + std::to_string(word);
    }
    Posts().push_back({entity, line});
    return 0;
  }

  TKZWorldClockHooks saved_;
};

}  // namespace playertest
