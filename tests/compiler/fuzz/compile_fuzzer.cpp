// libFuzzer target for the compiler and the compiled-image listing. The
// input is read both as a script source (compiled; an accepted image must
// unpack and list without damage) and as a compiled image (listed or
// refused with an error). Built with clang: see build.sh beside it.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "script/compiler/compiled_image.h"
#include "script/compiler/compiler.h"
#include "script/compiler/disassembler.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace velm;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  Definitions defs = readDefinitions({"", "#A\tV1", "#B\t#A#A"});
  CompileOptions options;
  options.no_page_wait = size > 0 && (data[0] & 1);
  CompileResult r = compileSource(splitSourceLines(text), defs, options);
  if (!r.rejected) {
    Bytes image = buildCompiledImage(r.script);
    std::string error;
    std::optional<CompiledScript> back = unpackCompiledScript(image, error);
    if (!back) std::abort();
    bool damaged = false;
    disassembleCode(*back, &damaged);
    if (damaged) std::abort();
  }
  std::string error;
  std::optional<std::string> listing =
      disassembleImage(std::span<const std::uint8_t>(data, size), error);
  if (!listing && error.empty()) std::abort();
  return 0;
}
