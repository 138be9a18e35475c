#include <gtest/gtest.h>

#include "platform/cp932.h"
#include "platform/kana_marks.h"

namespace velm {
namespace {

TEST(Cp932, LeadBytesAndCharacterWalk) {
  // "表" is 0x95 0x5C: its trail byte is a backslash, which must not be
  // taken for one.
  const std::string text = "a\x95\x5C" "b\x82";
  EXPECT_EQ(charLength(text, 0), 1u);
  EXPECT_EQ(charLength(text, 1), 2u);
  EXPECT_EQ(charLength(text, 3), 1u);
  EXPECT_EQ(charLength(text, 4), 1u);  // lead byte at the end stands alone
  EXPECT_TRUE(isLeadByte(0x81));
  EXPECT_TRUE(isLeadByte(0x9F));
  EXPECT_TRUE(isLeadByte(0xE0));
  EXPECT_TRUE(isLeadByte(0xFC));
  EXPECT_FALSE(isLeadByte(0xA0));
  EXPECT_FALSE(isLeadByte(0xDF));
  EXPECT_FALSE(isLeadByte(0x80));
  EXPECT_FALSE(isLeadByte(0xFD));
}

TEST(Cp932, UpperCasingTouchesOnlyAsciiLetters) {
  // "ａ" (0x82 0x81) and the trail byte 'a' of 0x82 0x61 must survive.
  EXPECT_EQ(upperAscii("abc\x82\x81z_1"), "ABC\x82\x81Z_1");
  // The trail byte of "ミ" (0x83 0x7E) and of 0x83 0x61 are left alone; the
  // single-byte letter after them is not.
  EXPECT_EQ(upperAscii("\x83\x61" "a\x83\x7E" "b"), "\x83\x61" "A\x83\x7E" "B");
  EXPECT_FALSE(equalsIgnoreAsciiCase("\x83\x61", "\x83\x41"));
  EXPECT_TRUE(equalsIgnoreAsciiCase("vl_cv/a001.ogg", "VL_CV/A001.OGG"));
  EXPECT_FALSE(equalsIgnoreAsciiCase("a", "ab"));
}

TEST(Cp932, ConvertsBothWays) {
  const std::string sjis = "\x83\x51\x81\x5B\x83\x80\x8F\x49\x97\xB9";  // ゲーム終了
  auto utf8 = cp932ToUtf8(sjis);
  ASSERT_TRUE(utf8.has_value());
  EXPECT_EQ(*utf8, "ゲーム終了");
  EXPECT_EQ(utf8ToCp932("ゲーム終了").value(), sjis);
  // The code page's own characters: wave dash and the NEC/IBM extensions.
  EXPECT_EQ(cp932ToUtf8("\x81\x60").value(), "～");
  EXPECT_EQ(cp932ToUtf8("\x87\x40").value(), "①");
  EXPECT_FALSE(cp932ToUtf8("\x82").has_value());
  EXPECT_EQ(cp932ToUtf8Lossy("A\x82"), "A?");
}

// Font names spelt with combining voiced marks show their kana composed, and
// the composed name leads back to the same spelling.
TEST(KanaMarks, ComposeAndDecompose) {
  const struct {
    const char* decomposed;
    const char* composed;
  } cases[] = {
      {"モトヤLシータ\u3099" "3等幅", "モトヤLシーダ3等幅"},
      {"は\u309Aは\u3099ほ\u309A", "ぱばぽ"},
      {"カ\u3099ツ\u3099ヘ\u309A", "ガヅペ"},
      {"う\u3099ウ\u3099ゝ\u3099ヽ\u3099ワ\u3099", "ゔヴゞヾヷ"},
      {"plain ASCII", "plain ASCII"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(composeKanaMarks(c.decomposed), c.composed) << c.composed;
    EXPECT_EQ(decomposeKanaMarks(c.composed), c.decomposed) << c.composed;
  }
  // A mark after something that has no composed form stays where it is.
  for (const char* kept : {"あ\u3099", "\u3099か", "A\u309A", "か\u309A", "っ\u3099"}) {
    EXPECT_EQ(composeKanaMarks(kept), kept);
  }
  // Bytes that are not UTF-8 pass through, and a cut character is kept.
  EXPECT_EQ(composeKanaMarks("\xFF\x80か\xE3\x82"), "\xFF\x80か\xE3\x82");
  EXPECT_EQ(decomposeKanaMarks("\xE3\x81"), "\xE3\x81");
  // Composed, the name converts to code page 932 without a separate mark.
  EXPECT_EQ(utf8ToCp932(composeKanaMarks("シータ\u3099")), utf8ToCp932("シーダ"));
}

}  // namespace
}  // namespace velm
