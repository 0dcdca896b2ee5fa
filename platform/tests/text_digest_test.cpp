/*
 * Pins the text helpers and digests to literal inputs and expected outputs. The text cases centre
 * on malformed UTF-8 and on cuts that must not split a character; the digest cases compare with
 * fixed hashes and check the shape of a random identifier. The tests share no state, so they can
 * run in any order.
 */
#include <gtest/gtest.h>

#include <regex>

#include "platform/digest.hpp"
#include "platform/text.hpp"

namespace {

namespace text = platform::text;

TEST(Text, TrimUsesUnicodeWhiteSpace) {
  const std::pair<std::string, std::string> cases[] = {
      {"  a b \t\n", "a b"},
      {"\u00A0\u3000x\u2028\u0085", "x"},
      {"\u200Bx", "\u200Bx"},  // zero width space is not white space
      {"\xff ", "\xff"},       // invalid bytes are kept
      {" \xc2", "\xc2"},       // a cut sequence at the end is not white space
      {"   ", ""},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(text::trim(in), out) << in;
  EXPECT_TRUE(text::is_blank(" \u2003 "));
}

TEST(Text, Utf8Helpers) {
  EXPECT_EQ(text::ascii_lower("ÄbC-X"), "Äbc-x");
  EXPECT_TRUE(text::valid_utf8("é\u20AC\U0001F600"));
  EXPECT_TRUE(text::valid_utf8("\uFFFD"));
  // In order: an overlong slash, a surrogate, a value above U+10FFFF, a three-byte sequence cut
  // after two, and a lone continuation byte.
  for (const char* bad : {"\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82", "\x80"})
    EXPECT_FALSE(text::valid_utf8(bad)) << bad;
  EXPECT_EQ(text::code_point_count("aé\U0001F600"), 3u);
  // An invalid byte counts as one code point, so two of them give 2.
  EXPECT_EQ(text::code_point_count("\xff\xfe"), 2u);
  EXPECT_EQ(text::percent_encode("a b/%é~-._Z9", false), "a%20b%2F%25%C3%A9~-._Z9");
  EXPECT_EQ(text::percent_encode("a/b?#", true), "a/b%3F%23");
}

TEST(Text, ExcerptCutsOnACharacterBoundary) {
  EXPECT_EQ(text::excerpt("abc", 3), "abc");
  EXPECT_EQ(text::excerpt("abcd", 3), "abc\u2026");
  EXPECT_EQ(text::excerpt("a\u20ACb", 2), "a\u2026");  // the euro sign's three bytes stay whole
  EXPECT_EQ(text::excerpt("a\u20ACb", 4), "a\u20AC\u2026");
  // Invalid bytes are repaired, and the repair counts towards the bound.
  EXPECT_EQ(text::excerpt("a\xff", 4), "a\uFFFD");
  // The first repaired byte takes three of the 4 bytes and a second would make six, so it is
  // dropped; the ellipsis comes on top of the bound.
  EXPECT_EQ(text::excerpt("a\xff\xff", 4), "a\uFFFD\u2026");
  // 21 replacement characters fill 63 of the 64 bytes, and the ellipsis adds 3, giving 66.
  EXPECT_EQ(text::excerpt(std::string(1'000'000, '\xff'), 64).size(), 21 * 3 + 3u);
}

TEST(Digest, Sha256AndUuid) {
  EXPECT_EQ(platform::digest::sha256_hex(""),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(platform::digest::sha256_hex("{}"),
            "44136fa355b3678a1146ad16f7e8649e94fb4fc21fe77e8310c060f61caaff8a");
  platform::digest::Sha256 pieces;
  // The empty piece must leave the hash unchanged, and feeding in parts must equal hashing in one
  // go.
  for (const char* piece : {"", "{", "}"}) pieces.update(piece);
  EXPECT_EQ(pieces.finish_hex(), platform::digest::sha256_hex("{}"));
  const std::regex v4("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
  const auto a = platform::digest::uuid_v4(), b = platform::digest::uuid_v4();
  EXPECT_TRUE(std::regex_match(a, v4)) << a;
  EXPECT_NE(a, b);
}

// RFC 4231, test case 2.
TEST(Digest, HmacSha256) {
  EXPECT_EQ(platform::digest::hex(platform::digest::hmac_sha256("Jefe", "what do ya want for nothing?")),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

}  // namespace
