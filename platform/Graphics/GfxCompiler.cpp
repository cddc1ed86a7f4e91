// The stand-in shader compiler: it cannot translate a shading language, but it
// reads what a compile reads (the source and its includes), reports what a
// compile reports (missing includes, errors, warnings, a missing entry point)
// and hands out byte code of the profile's kind that differs whenever the
// input differs.
#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Graphics/GfxExtensions.h"
#include "platform/Graphics/GfxShaderSource.h"

namespace plat::gfx::ext {

namespace {

// The source itself is read at depth 0 and included files at depths 1 to 16; an include found in a
// file at depth 16 is opened but not read.
constexpr int32_t kMaxIncludeDepth = 16;
// Bounds on the whole compile, not only on one chain of includes: a file that
// includes another twice at every level would otherwise double the work at
// each level down to the depth limit.
constexpr int32_t kMaxIncludes = 1024;
// 16 MiB, measured on the hashed text: every line read, directives included, plus one byte for
// each line end.
constexpr size_t kMaxExpandedBytes = size_t{16} << 20;

struct Profile {
  const char* name;
  uint32_t version;
};

// The names ps_2_a and ps_2_b share a version token; their byte code still differs because the
// profile name goes into the hash.
constexpr Profile kProfiles[] = {
    {"vs_1_1", VertexShaderVersion(1, 1)}, {"vs_2_0", VertexShaderVersion(2, 0)},
    {"vs_2_a", VertexShaderVersion(2, 1)}, {"vs_3_0", VertexShaderVersion(3, 0)},
    {"ps_2_0", PixelShaderVersion(2, 0)},  {"ps_2_a", PixelShaderVersion(2, 1)},
    {"ps_2_b", PixelShaderVersion(2, 1)},  {"ps_3_0", PixelShaderVersion(3, 0)},
};

bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Returns a view into the same buffer. A carriage return is dropped at the end only, which is
// enough for lines that end in CR LF.
std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
  return text;
}

// State of a single compile. Read calls itself through IncludeFile, and all levels append to the
// same texts, so included lines land where their directive stood. It keeps a view of the entry
// name, whose string must outlive the object.
class Compilation {
 public:
  Compilation(Include* include, std::string_view entry) : include_(include), entry_(entry) {}

  // The parent is the data pointer the include handler gave for this text, null for the source
  // itself; it is passed back when this text includes another.
  void Read(const std::string& file, std::string_view text, const void* parent, int32_t depth) {
    int32_t lineNumber = 0;
    while (!text.empty() && !stopped_) {
      const size_t end = text.find('\n');
      const std::string_view line = text.substr(0, end);
      // A last line without a line end takes everything that is left, which ends the loop.
      text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
      ++lineNumber;
      // Tested before appending, so the hashed text never passes the limit.
      if (hashed_.size() + line.size() + 1 > kMaxExpandedBytes) {
        Stop(file + "(" + std::to_string(lineNumber) + "): error: source too large with its includes");
        return;
      }
      // Hashed before the line is interpreted, so an edit to a directive or a comment changes the
      // byte code too.
      hashed_.append(line);
      hashed_.push_back('\n');
      const std::string_view body = Trim(line);
      if (body.empty() || body.front() != '#') {
        FindEntry(body);
        expanded_.append(line);
        expanded_.push_back('\n');
        continue;
      }
      // Trimmed again after the mark, so "#  include" is read like "#include".
      std::string_view directive = Trim(body.substr(1));
      size_t word = 0;
      while (word < directive.size() && IsNameChar(directive[word])) ++word;
      const std::string_view name = directive.substr(0, word);
      const std::string rest(Trim(directive.substr(word)));
      const std::string where = file + "(" + std::to_string(lineNumber) + "): ";
      if (name == "error") {
        Message(where + "error: " + rest, true);
      } else if (name == "warning") {
        Message(where + "warning: " + rest, false);
      } else if (name == "include") {
        IncludeFile(where, rest, parent, depth);
      } else {
        expanded_.append(line);  // left to the compiler that builds the program
        expanded_.push_back('\n');
      }
    }
  }

  // Looks for the entry name as a whole word followed by an opening parenthesis. For "main", the
  // line "float4 main (" matches, while "domain(" fails on the character before and "main2(" on
  // the one after. The name must not be empty; CompileShader refuses that before reading.
  void FindEntry(std::string_view line) {
    for (size_t at = line.find(entry_); !entryFound_ && at != std::string_view::npos; at = line.find(entry_, at + 1)) {
      if (at > 0 && IsNameChar(line[at - 1])) continue;
      std::string_view after = Trim(line.substr(at + entry_.size()));
      if (!after.empty() && after.front() == '(') entryFound_ = true;
    }
  }

  // Warnings are collected without failing the compile, and a failure once recorded stays. Reading
  // goes on after an ordinary error, so one compile can report several.
  void Message(const std::string& text, bool error) {
    messages_ += text + "\n";
    failed_ = failed_ || error;
  }

  // An error after which nothing more is read.
  void Stop(const std::string& text) {
    Message(text, true);
    stopped_ = true;
  }

  bool Failed() const { return failed_; }
  bool EntryFound() const { return entryFound_; }
  const std::string& Messages() const { return messages_; }
  const std::string& Hashed() const { return hashed_; }
  // The source with its includes in place of their lines, without the
  // messages' lines.
  const std::string& Expanded() const { return expanded_; }

 private:
  void IncludeFile(const std::string& where, const std::string& argument, const void* parent, int32_t depth) {
    // The length test keeps a lone quote from passing as both the opening and the closing one.
    if (argument.size() < 2 || !((argument.front() == '"' && argument.back() == '"') ||
                                 (argument.front() == '<' && argument.back() == '>'))) {
      Message(where + "error: #include expects \"name\" or <name>", true);
      return;
    }
    const std::string name = argument.substr(1, argument.size() - 2);
    // Counted before the file is opened, so failed opens count too. The 1024th include is still
    // read, the 1025th ends the compile.
    if (++includeCount_ > kMaxIncludes) {
      Stop(where + "error: too many includes at '" + name + "'");
      return;
    }
    const void* data = nullptr;
    uint32_t bytes = 0;
    // Without an include handler every include is reported as one that cannot be opened.
    if (!include_ ||
        include_->Open(argument.front() == '"' ? kIncludeLocal : kIncludeSystem, name.c_str(), parent, &data, &bytes) <
            0) {
      Message(where + "error: cannot open include file '" + name + "'", true);
      return;
    }
    // The file is already open at this point, so the depth error must also reach the Close below.
    // An open that succeeds without data counts as an empty file.
    if (depth >= kMaxIncludeDepth)
      Message(where + "error: includes nested too deeply at '" + name + "'", true);
    else if (data)
      Read(name, std::string_view(static_cast<const char*>(data), bytes), data, depth + 1);
    // Closed only after the nested read returns: its lines are views into this data, and deeper
    // includes receive the pointer as their parent.
    include_->Close(data);
  }

  Include* include_;
  std::string_view entry_;
  std::string hashed_;
  std::string expanded_;
  std::string messages_;
  int32_t includeCount_ = 0;
  bool failed_ = false;
  bool stopped_ = false;
  bool entryFound_ = false;
};

// Comments hold at most this many words (15 bits of the comment token),
// the tag included; a longer source runs on in further tagged comments.
constexpr size_t kMaxCommentWords = 0x7FFF;

// 64-bit FNV-1a. The cast to an unsigned byte gives the same hash whether char is signed or not.
uint64_t Fnv1a(std::string_view text) {
  uint64_t hash = 0xCBF29CE484222325ull;
  for (char c : text) {
    hash ^= static_cast<uint8_t>(c);
    hash *= 0x100000001B3ull;
  }
  return hash;
}

// The blob includes the terminating zero, so its size is the text length plus one.
Blob* TextBlob(const std::string& text) {
  Blob* blob = new Blob(static_cast<uint32_t>(text.size() + 1));
  std::memcpy(blob->GetBufferPointer(), text.c_str(), text.size() + 1);
  return blob;
}

}  // namespace

// The outputs are cleared first, so a failed call leaves no stale pointers; the constants stay
// null even on success. A missing source or code pointer is refused without a message.
int32_t CompileShader(const char* source, uint32_t length, const Macro* defines, Include* include,
                      const char* entryPoint, const char* profile, uint32_t flags, Blob** code, Blob** messages,
                      void** constants) {
  if (code) *code = nullptr;
  if (messages) *messages = nullptr;
  if (constants) *constants = nullptr;
  if (!source || !code) return kInvalidCall;
  // A null profile leaves this null as well and fails the compile, so the code after the failure
  // check can use both.
  const Profile* chosen = nullptr;
  for (const Profile& p : kProfiles)
    if (profile && std::strcmp(profile, p.name) == 0) chosen = &p;
  const std::string entry = entryPoint ? entryPoint : "";
  Compilation compilation(include, entry);
  if (!chosen) {
    compilation.Message(std::string("memory(1): error: invalid profile '") + (profile ? profile : "") + "'", true);
  } else if (entry.empty()) {
    compilation.Message("memory(1): error: no entry point", true);
  } else {
    compilation.Read("memory", std::string_view(source, length), nullptr, 0);
    if (!compilation.EntryFound())
      compilation.Message("memory(1): error: entry point '" + entry + "' not found", true);
  }
  // Handed out before the failure check, so that warnings also reach the caller of a successful
  // compile.
  if (messages && !compilation.Messages().empty()) *messages = TextBlob(compilation.Messages());
  if (compilation.Failed()) return kFail;

  // Zero bytes separate the parts. Without them, entry "main1" with flags 0 and entry "main" with
  // flags 10 would both end in "main10". Macros are added in the caller's order, so reordering
  // them changes the hash.
  std::string key = compilation.Hashed();
  key += '\0';
  key += profile;
  key += '\0';
  key += entry;
  key += '\0';
  key += std::to_string(flags);
  for (const Macro* m = defines; m && m->name; ++m) {
    key += '\0';
    key += m->name;
    key += '=';
    key += m->definition ? m->definition : "";
  }
  // Stored below in two tokens, low half first, behind a comment token of length 2 (0x0002FFFE).
  const uint64_t hash = Fnv1a(key);
  ShaderSource kept;
  kept.text = compilation.Expanded();
  for (const Macro* m = defines; m && m->name; ++m) kept.defines.emplace_back(m->name, m->definition ? m->definition : "");
  kept.entryPoint = entry;
  kept.profile = profile;
  // The version, the hash comment, the source comments, the end.
  std::vector<uint32_t> tokens = {chosen->version, 0xFFFEu | 2u << 16, static_cast<uint32_t>(hash),
                                  static_cast<uint32_t>(hash >> 32)};
  const std::string carried = SerializeShaderSource(kept);
  // Rounded up to whole words: 5 bytes take 2 words, and the last 3 bytes stay zero.
  const size_t words = (carried.size() + 3) / 4;
  std::vector<uint32_t> payload(words, 0);
  std::memcpy(payload.data(), carried.data(), carried.size());
  for (size_t at = 0; at < words;) {
    // One word of each comment goes to the tag, leaving 32766 for the payload. A payload of 40000
    // words is split into 32766 and 7234, with comment lengths of 32767 and 7235.
    const size_t chunk = std::min(words - at, kMaxCommentWords - 1);
    tokens.push_back(0xFFFEu | static_cast<uint32_t>(chunk + 1) << 16);
    tokens.push_back(kShaderSourceTag);
    tokens.insert(tokens.end(), payload.begin() + static_cast<ptrdiff_t>(at),
                  payload.begin() + static_cast<ptrdiff_t>(at + chunk));
    at += chunk;
  }
  tokens.push_back(kShaderEndToken);
  Blob* blob = new Blob(static_cast<uint32_t>(tokens.size() * 4));
  std::memcpy(blob->GetBufferPointer(), tokens.data(), tokens.size() * 4);
  *code = blob;
  return kOk;
}

}  // namespace plat::gfx::ext
