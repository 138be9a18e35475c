/*
 * Checks that each system text's CP932 bytes convert, without failure, to exactly its stored UTF-8
 * string.
 */
#include "core/system_texts.h"

#include <gtest/gtest.h>

#include "platform/cp932.h"

namespace velm {
namespace {

TEST(SystemTexts, EveryTextIsItsCp932Form) {
  for (const auto& t : kSystemTexts) {
    auto utf8 = cp932ToUtf8(t.cp932);
    ASSERT_TRUE(utf8.has_value()) << t.utf8;
    EXPECT_EQ(*utf8, t.utf8);
  }
}

}  // namespace
}  // namespace velm
