#include "script/compiler/compiler.h"

#include <gtest/gtest.h>

#include "script/compiler/compiled_image.h"

namespace velm {
namespace {

Bytes compileImage(const std::vector<std::string>& lines, const Definitions& defs = {},
                   CompileOptions options = {}) {
  CompileResult r = compileSource(lines, defs, options);
  return buildCompiledImage(r.script);
}

TEST(CompiledImage, WorkedExampleIsByteIdentical) {
  Bytes image = compileImage({":START", "@IF V1=1 @GO START", "Hello"});
  const Bytes expected = {
      0x38, 0x00, 0x00, 0x00, 0x24, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x03, 0x00, 0x00,
      0x00,                                                                 // header
      0x00, 0x00, 0x02, 0x07, 0x00,                                         // label 0
      0x01, 0x00, 0x07, 0x1D, 0x00, 0x01, 0xF5, 0xEB, 0x01, 0xFF,           // IF V1 = 1
      0x01, 0x00, 0x03, 0x1C, 0x00, 0x00,                                   // GO string 0
      0x02, 0x00, 0x03, 0x01, 0x01, 0x00,                                   // text string 1
      0x03, 0x00, 0x01, 0x04,                                               // page-end wait
      0x03, 0x00, 0x01, 0x1F,                                               // END
      0x00,                                                                 // end byte
      0x05, 0x00,                                                           // label offset
      'S',  'T',  'A',  'R',  'T',  0,    'H',  'e',  'l',  'l',  'o',  0,  // strings
      'S',  'T',  'A',  'R',  'T',  0,                                      // label name
  };
  EXPECT_EQ(image, expected);
}

}  // namespace
}  // namespace velm
