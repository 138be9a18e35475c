// libFuzzer target for the persistent data reader. The input is a persistent
// data file, of any size. Reading never fails outright; what was read must
// write back to a file with a good checksum that reads the same, a file whose
// checksum held must write back to itself, and merging the file with what
// was read from it must change nothing but the checksum.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "savedata/save_format.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velm;
  const std::span<const std::uint8_t> file(data, size);
  auto read = std::make_unique<PersistentData>();
  const PersistentRead r = readPersistentData(file, *read);
  if (r.file_size != size || r.complete != (size >= kPersistentFileSize)) std::abort();
  if (r.checksum_ok && !r.complete) std::abort();

  const SaveBytes written = writePersistentData(*read);
  if (written.size() != kPersistentFileSize) std::abort();
  auto again = std::make_unique<PersistentData>();
  if (!readPersistentData(written, *again).checksum_ok) std::abort();
  if (again->reserved != read->reserved || again->read_text_bits != read->read_text_bits ||
      again->seen_picture_bits != read->seen_picture_bits ||
      again->reserved_bits != read->reserved_bits || again->e_bits != read->e_bits ||
      again->g != read->g) {
    std::abort();
  }
  if (r.checksum_ok && !std::equal(written.begin(), written.end(), data)) std::abort();
  if (mergePersistentData(file, *read) != written) std::abort();
  return 0;
}
