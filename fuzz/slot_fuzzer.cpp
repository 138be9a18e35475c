// libFuzzer target for the slot file reader. The first two input bytes give
// the preview width and height (0-15 each), the rest is the slot file. A
// short or foreign file is read as far as it goes. What was read must write
// back to a file of the exact size that reads back with the same preview and
// banks, the same fixed strings or prefixes of them (over-long strings are
// cut), and the same backlog entries or the first of them.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "savedata/save_format.h"

namespace {

std::vector<std::string> fixedStrings(const velm::SlotHeader& h) {
  std::vector<std::string> out;
  velm::visitHeaderStrings(h, [&](const char*, const std::string& s) { out.push_back(s); });
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velm;
  if (size < 2) return 0;
  const int w = data[0] & 15;
  const int h = data[1] & 15;
  const std::span<const std::uint8_t> file(data + 2, size - 2);
  auto slot = std::make_unique<SlotFile>();
  const SlotRead r = readSlotFile(file, w, h, *slot);
  if (r.banks_complete && file.size() < slotFileSize(w, h)) std::abort();
  if (slot->preview.size() != std::size_t(4) * w * h) std::abort();
  for (const std::string& s : fixedStrings(slot->header)) {
    if (s.size() >= kHeaderBlockSize || s.find('\0') != std::string::npos) std::abort();
  }

  const SaveBytes written = writeSlotFile(*slot);
  if (written.size() != slotFileSize(w, h)) std::abort();
  auto back = std::make_unique<SlotFile>();
  const SlotRead r2 = readSlotFile(written, w, h, *back);
  if (!r2.banks_complete || back->preview != slot->preview) std::abort();
  const SlotBanks& a = slot->banks;
  const SlotBanks& b = back->banks;
  if (a.v != b.v || a.b != b.b || a.f != b.f || a.d != b.d || a.r != b.r || a.l != b.l ||
      a.l_region_s != b.l_region_s || a.s != b.s) {
    std::abort();
  }
  const std::vector<std::string> before = fixedStrings(slot->header);
  const std::vector<std::string> after = fixedStrings(back->header);
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (before[i].compare(0, after[i].size(), after[i]) != 0) std::abort();
  }
  const auto& lb = slot->header.backlog;
  const auto& la = back->header.backlog;
  if (la.size() > lb.size()) std::abort();
  for (std::size_t i = 0; i < la.size(); ++i) {
    if (la[i].scene != lb[i].scene || la[i].voice != lb[i].voice || la[i].text != lb[i].text) {
      std::abort();
    }
  }
  return 0;
}
