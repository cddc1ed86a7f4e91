#include "tools/SampleInterface.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "base/Resource/ELibrary.h"
#include "base/System/ETypes.h"
#include "ui/InterfaceResource.h"
#include "ui/WidgetManager.h"
#include "ui/Widgets/Component.h"

namespace sample {
namespace {

constexpr int32_t kInterfaceIds = 0x400000;
// Deeper trees are a mistake in the source, and past what the reader takes.
constexpr int32_t kMaxDepth = 16;

// The type words the layout knows, by the class they make.
struct TypeWord {
  const char* word;
  uint32_t classId;
};
constexpr TypeWord kTypeWords[] = {
    {"Component", TintComponent::kClassId},
};

bool ParseInt(const std::string& text, int32_t* out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || end != text.c_str() + text.size() || value < INT32_MIN || value > INT32_MAX) return false;
  *out = static_cast<int32_t>(value);
  return true;
}

// One property onto the component; false for an unknown key or a bad value.
bool ApplyProperty(TintComponent* component, const std::string& key, int32_t value) {
  const bool flag = value == 0 || value == 1;
  if (key == "visible" && flag) component->SetVisible(value != 0);
  else if (key == "enabled" && flag) component->SetEnabled(value != 0);
  else if (key == "transparent" && flag) component->SetTransparent(value != 0);
  else if (key == "ignoresfade" && flag) component->SetIgnoresFade(value != 0);
  else if (key == "priority") component->SetPriority(value);
  else if (key == "tag") component->SetTag(value);
  else if (key == "id") component->SetId(value);
  else return false;
  return true;
}

}  // namespace

bool CompileInterfaceLayout(const std::string& text, TintComponentList* roots, std::string* error) {
  roots->SetCount(0);
  std::vector<TintComponent*> open;  // the last component of each depth
  std::istringstream lines(text);
  std::string line;
  int32_t number = 0;
  const auto fail = [&](const std::string& why) {
    *error = "line " + std::to_string(number) + ": " + why;
    roots->SetCount(0);
    return false;
  };
  while (std::getline(lines, line)) {
    ++number;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos || line[first] == '#') continue;
    if (line.find('\t') != std::string::npos) return fail("tabs are not indentation");
    if (first % 2 != 0) return fail("indentation is two spaces a level");
    const size_t depth = first / 2;
    if (depth > open.size()) return fail("indented deeper than a child of the line before");
    if (depth >= static_cast<size_t>(kMaxDepth)) return fail("nested deeper than " + std::to_string(kMaxDepth));

    std::istringstream words(line.substr(first));
    std::vector<std::string> tokens;
    for (std::string word; words >> word;) tokens.push_back(word);
    if (tokens.size() < 6) return fail("expected a type word, a name and a rectangle");
    const TypeWord* type = nullptr;
    for (const TypeWord& candidate : kTypeWords)
      if (tokens[0] == candidate.word) type = &candidate;
    if (!type) return fail("unknown type word \"" + tokens[0] + "\"");
    int32_t rect[4];
    for (int32_t i = 0; i < 4; ++i)
      if (!ParseInt(tokens[2 + i], &rect[i])) return fail("\"" + tokens[2 + i] + "\" is not an integer");
    if (rect[2] < 0 || rect[3] < 0) return fail("a width or height below 0");

    TERef made;
    if (Failed(CreateObjectByClassId(type->classId, made)) || !made.Get() ||
        !made.Get()->IsKindOf(TintComponent::kClassId))
      return fail("cannot make a \"" + tokens[0] + "\" (are the widget classes registered?)");
    auto* component = made.As<TintComponent>();
    component->SetName(tokens[1].c_str());
    component->SetLeft(rect[0]);
    component->SetTop(rect[1]);
    component->SetWidth(rect[2]);
    component->SetHeight(rect[3]);
    component->SetVisible(true);
    for (size_t i = 6; i < tokens.size(); ++i) {
      const size_t at = tokens[i].find('=');
      int32_t value = 0;
      if (at == std::string::npos || !ParseInt(tokens[i].substr(at + 1), &value) ||
          !ApplyProperty(component, tokens[i].substr(0, at), value))
        return fail("bad property \"" + tokens[i] + "\"");
    }
    if (depth == 0) roots->Add(component);
    else component->SetOwner(open[depth - 1]);
    open.resize(depth);
    open.push_back(component);
  }
  if (roots->GetCount() == 0) return fail("no component");
  return true;
}

int WriteSampleInterface(const std::string& layoutPath) {
  std::ifstream in(layoutPath, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "vtpack: interface: cannot read %s\n", layoutPath.c_str());
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  if (Failed(RegisterWidgetClasses())) {
    std::fprintf(stderr, "vtpack: interface: the widget classes do not start\n");
    return 1;
  }
  int result = 0;
  {
    const char* libraryName = "INTERFACE";
    const std::string path = "C:\\Resources\\Interface.clb";
    TERef ref;
    auto* library = new TELibrary;
    ref.Adopt(library);
    library->SetName(nullptr, libraryName);
    TERef made;
    auto* resource = new TInterfaceResource;
    made.Adopt(resource);
    std::string error;
    if (!CompileInterfaceLayout(text.str(), &resource->components, &error)) {
      std::fprintf(stderr, "vtpack: interface: %s: %s\n", layoutPath.c_str(), error.c_str());
      result = 1;
    } else {
      resource->SetName((std::string("[") + libraryName + "]Menus").c_str());
      resource->SetId(kInterfaceIds);
      library->AddResource(resource, "Menus");
      if (Failed(library->Save(path.c_str()))) {
        std::fprintf(stderr, "vtpack: interface: cannot write %s\n", path.c_str());
        result = 1;
      } else {
        std::printf("%s: interface library \"%s\", %d trees\n", path.c_str(), libraryName,
                    resource->components.GetCount());
      }
    }
  }
  ShutdownWidgetClasses();
  return result;
}

}  // namespace sample
