// Entity filters over hostile bytes. First byte bit 0 clear: the rest is a
// filter's archive (any format version, the older kind word and single
// alias included), read plainly or byte-swapped (bit 7); what was read must
// write and read back to the same bytes. Bit 0 set: the rest is a resource
// user names text; accepted names must join into a text that parses back to
// the same names, and a refused text must leave the filter as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/FuzzArchive.h"
#include "game/Entity/Values/EntityFilter.h"
#include "kz/Entity/KZEntity.h"

namespace {

using fuzzarchive::Read;
using fuzzarchive::Write;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1 << 16)) return 0;
  if (data[0] & 1) {
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    TEntityFilter filter;
    filter.SetResourceUserNames("KEPT");
    if (filter.SetResourceUserNames(text.c_str()) < 0) {
      if (std::strcmp(filter.resourceUserNamesText.CStr(), "KEPT") != 0) abort();
      if (filter.resourceUserNames.GetCount() != 1) abort();
      return 0;
    }
    TEStringList again;
    TEString error;
    if (TEntityFilter::ParseNameList(filter.resourceUserNamesText.CStr(), &again, &error) < 0) abort();
    if (again.GetCount() != filter.resourceUserNames.GetCount()) abort();
    for (int32_t i = 0; i < again.GetCount(); ++i)
      if (std::strcmp(again.GetItem(i)->CStr(), filter.resourceUserNames.GetItem(i)->CStr()) != 0) abort();
    return 0;
  }
  TERef filter;
  filter.Adopt(new TEntityFilter);
  Read(filter.Get(), data + 1, size - 1, (data[0] & 0x80) != 0);
  auto* read = filter.As<TEntityFilter>();
  TKZEntity entity;
  read->Evaluate(&entity);
  read->Accepts(nullptr);
  const std::vector<uint8_t> first = Write(read);
  TEntityFilter again;
  Read(&again, first.data(), first.size(), false);
  if (again.kindBits != read->kindBits || again.modeFlags != read->modeFlags) abort();
  if (Write(&again) != first) abort();
  return 0;
}
