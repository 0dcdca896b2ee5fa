#include "platform/json_text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <random>

#include "platform/text.hpp"

namespace {

using platform::json_text::json;
namespace jt = platform::json_text;

std::string nested(std::size_t depth) {
  return std::string(depth, '[') + std::string(depth, ']');
}

TEST(JsonParse, ReadsValuesWithTheirNumberKinds) {
  auto v = jt::parse(
      R"({"u": 5, "i": -3, "f": 2.5, "e": 1e2, "z": -0, "zf": -0.0, "ze": -0e0, "big": 18446744073709551616})");
  ASSERT_TRUE(v) << v.error();
  EXPECT_TRUE((*v)["u"].is_number_unsigned());
  EXPECT_TRUE((*v)["i"].is_number_integer() && !(*v)["i"].is_number_unsigned());
  EXPECT_TRUE((*v)["f"].is_number_float());
  EXPECT_TRUE((*v)["e"].is_number_float());
  EXPECT_TRUE((*v)["z"].is_number_unsigned());  // "-0" has no fraction or exponent: the integer 0
  EXPECT_EQ((*v)["z"], 0u);
  for (const char* zero : {"zf", "ze"}) {
    EXPECT_TRUE((*v)[zero].is_number_float()) << zero;
    EXPECT_TRUE(std::signbit((*v)[zero].get<double>())) << zero;
  }
  EXPECT_TRUE((*v)["big"].is_number_float());  // beyond u64
}

// The value as written, with each number's kind: nlohmann's own equality takes 1 and 1.0 for equal.
std::string kinds(const json& v) {
  switch (v.type()) {
    case json::value_t::number_unsigned: return "u" + v.dump();
    case json::value_t::number_integer: return "i" + v.dump();
    case json::value_t::number_float: return "f" + jt::format_float(v.get<double>());
    case json::value_t::array: {
      std::string out = "[";
      for (const auto& e : v) out += kinds(e) + ",";
      return out + "]";
    }
    case json::value_t::object: {
      std::string out = "{";
      for (const auto& [k, e] : v.items()) out += json(k).dump() + ":" + kinds(e) + ",";
      return out + "}";
    }
    default: return v.dump();
  }
}

// Well-formed text is read on a quick path, everything else by the checked parser: whichever reads
// it, a text gives the value, and a fault the error, that nlohmann's own reader gives ("-0" aside, the
// integer 0 here). Each case sits inside an object and an array too, so that both paths meet it at
// depth.
TEST(JsonParse, EveryTextReadsAsNlohmannReadsIt) {
  const std::string cases[] = {
      "0", "-0", "-1", "7", "-9223372036854775808", "-9223372036854775809", "18446744073709551615",
      "18446744073709551616", "1.5", "-0.0", "1e2", "1E+2", "2e-3", "1e400", "1e-400", "4.9e-324",
      "0.1", "123456789012345678901234567890", "01", "1.", ".5", "-", "+1", "1e", "1e+", "--1",
      "true", "false", "null", "tru", "nul", "truex",
      R"("")", R"("plain")", R"("a\"b\\c\/d\b\f\n\r\t")", R"("\u00e9\ud83d\ude00")", R"("\ud83d")",
      R"("\x")", "\"caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\"", "\"\xc0\x80\"", "\"\xed\xa0\x80\"",
      "\"\xf4\x90\x80\x80\"", "\"\xe0\x80\x80\"", "\"\xf0\x80\x80\x80\"", "\"\xc3\"", "\"\x7f\"",
      "\"tab\there\"", "\"unterminated",
      "[]", "{}", "[1,2]", "[1,]", "[,1]", R"({"a":1,"a":2})", R"({"b":1,"a":{"c":[]}})", R"({"a" 1})",
      R"({"a":1,})", R"({1:2})", " \t\r\n[ 1 , { } ] \n", "[1] x", "", "\xef\xbb\xbf[1]", "[1]\x00",
      nested(jt::max_depth - 2), nested(jt::max_depth - 1)};
  for (const std::string& text : cases) {
    for (const std::string& wrapped : {text, "[" + text + "]", R"({"k":)" + text + "}"}) {
      const json reference = json::parse(wrapped, nullptr, false);
      auto read = jt::parse(wrapped);
      EXPECT_EQ(read.has_value(), !reference.is_discarded()) << wrapped;
      if (read && !reference.is_discarded()) {
        std::string unsigned_zero = wrapped;
        if (text == "-0") unsigned_zero.replace(unsigned_zero.find("-0"), 2, "0");
        const std::string want = kinds(json::parse(unsigned_zero));
        EXPECT_EQ(kinds(*read), want) << wrapped;
      }
    }
  }
}

TEST(JsonParse, ErrorsNameLineAndColumn) {
  struct Case {
    std::string text;
    std::string ends_with;
  };
  const Case cases[] = {
      {"{\n  \"a\": tru\n}", "at line 2 column 11"},
      {"[1, 2] x", "at line 1 column 8"},
      {"", "at line 1 column 1"},
      {"\"a\x01\"", "at line 1 column 3"},
      {"\"\xff\"", "at line 1 column 2"},
      {"[1,\xe2\x82]", "at line 1 column 4"},
      {"1e400", "at line 1 column 5"},
  };
  for (const auto& c : cases) {
    auto v = jt::parse(c.text);
    ASSERT_FALSE(v) << c.text;
    EXPECT_TRUE(v.error().ends_with(c.ends_with)) << c.text << " -> " << v.error();
    EXPECT_EQ(v.error().find("json.exception"), std::string::npos) << v.error();
    // The parser's message quotes the bytes it read; invalid ones must not reach the error text.
    EXPECT_TRUE(platform::text::valid_utf8(v.error())) << v.error();
  }
}

TEST(JsonParse, ErrorsQuoteOnlyAShortPrefixOfAHugeToken) {
  const std::string long_run(1'000'000, 'a');
  const std::string long_number = "[1." + std::string(1'000'000, '5') + "e]";
  const std::string long_digits(1'000'000, '9');
  const std::pair<std::string, std::size_t> cases[] = {{"\"" + long_run, 200},
                                                       {"[1, \"\u00e9" + long_run, 200},
                                                       {long_number, 256},
                                                       {long_digits, 160},
                                                       {"[" + long_digits + "e99]", 160}};
  for (const auto& [text, bound] : cases) {
    auto v = jt::parse(text);
    ASSERT_FALSE(v);
    EXPECT_LT(v.error().size(), bound) << v.error();
    EXPECT_NE(v.error().find("\u2026'"), std::string::npos) << v.error();
    EXPECT_TRUE(platform::text::valid_utf8(v.error())) << v.error();
  }
  // The position stays exact.
  EXPECT_TRUE(jt::parse("\n\"" + long_run).error().ends_with("at line 2 column 1000002"));
}

// For files that hold a secret: no shape of error quotes the input, and the position stays.
TEST(JsonParse, ErrorsCanLeaveTheInputOut) {
  const std::pair<std::string, std::string> cases[] = {
      {R"({"t": "s3cr3t"} trailing)",
       "syntax error while parsing value - invalid literal; expected end of input at line 1 column 19"},
      {R"({"t": "s3cr3t)",
       "syntax error while parsing value - invalid string: missing closing quote at line 1 column 14"},
      {"{\"t\": nul5ecret}", "syntax error while parsing value - invalid literal at line 1 column 10"},
      {"{\"t\": \"s3cr3t\",\nnul}",
       "syntax error while parsing object key - invalid literal; expected string literal at line 2 column 4"},
      {R"({"t": 31415926535e99999})", "number overflow at line 1 column 23"},
  };
  for (const auto& [text, error] : cases) {
    EXPECT_EQ(jt::parse(text, jt::InputInErrors::none).error(), error) << text;
    EXPECT_EQ(jt::parse_tracking_duplicates(text, jt::InputInErrors::none).error(), error) << text;
  }
  EXPECT_EQ(jt::parse("[31415926535e99999]").error(),
            "number overflow parsing '31415926535e99999' at line 1 column 18");
}

// The library's lexer takes a NUL byte for the end of the input; text after a value and a NUL is
// refused as any other text after the value is, with the same words.
TEST(JsonParse, TextAfterANulIsTextAfterTheValue) {
  using namespace std::string_literals;
  const std::pair<std::string, std::string> cases[] = {
      {"1\0junk"s, "syntax error while parsing value - invalid literal; last read: '1<U+0000>'; expected end of "
                   "input at line 1 column 2"},
      {"{\"document\":null}\0"s, "syntax error while parsing value - invalid literal; last read: "
                                 "'\"document\":null}<U+0000>'; expected end of input at line 1 column 18"},
      {"[1]\n\0 "s, "syntax error while parsing value - invalid literal; last read: '1]<U+000A><U+0000>'; expected "
                   "end of input at line 2 column 1"},
  };
  for (const auto& [text, error] : cases) {
    EXPECT_EQ(jt::parse(text).error(), error);
    EXPECT_EQ(jt::parse_tracking_duplicates(text).error(), error);
    // Any other byte in place of the NUL gets the same words.
    std::string other = text;
    other[other.find('\0')] = 'x';
    std::string words = jt::parse(other).error();
    words.replace(words.rfind("x'"), 1, "<U+0000>");
    EXPECT_EQ(words, error);
  }
  EXPECT_EQ(jt::parse("1\0"s, jt::InputInErrors::none).error(),
            "syntax error while parsing value - invalid literal; expected end of input at line 1 column 2");
}

TEST(JsonParse, NestingIsLimitedWithoutOverflowingTheStack) {
  EXPECT_TRUE(jt::parse(nested(jt::max_depth)));
  auto too_deep = jt::parse("\n" + nested(jt::max_depth + 1));
  ASSERT_FALSE(too_deep);
  EXPECT_EQ(too_deep.error(), "recursion limit exceeded at line 2 column 129");
  EXPECT_FALSE(jt::parse(std::string(1'000'000, '[')));
}

TEST(JsonParse, EscapedNulStaysInTheString) {
  auto v = jt::parse(R"("a\u0000b")");
  ASSERT_TRUE(v);
  EXPECT_EQ(v->get<std::string>(), std::string("a\0b", 3));
}

TEST(JsonParse, TracksRepeatedKeysAndKeepsTheLast) {
  auto p = jt::parse_tracking_duplicates(
      R"({"a": 1, "b": [{"x": 1, "z": 0, "x": 2, "z": 1, "x": 3}], "a": {"y": 1, "y": 2}})");
  ASSERT_TRUE(p) << p.error();
  const json& v = p->value;
  EXPECT_EQ(p->duplicates.repeated(v), std::vector<std::string>{"a"});
  EXPECT_EQ(v.at("b").at(0).at("x"), 3);
  EXPECT_EQ(p->duplicates.repeated(v.at("b").at(0)), (std::vector<std::string>{"x", "z"}));
  EXPECT_EQ(p->duplicates.repeated(v.at("a")), std::vector<std::string>{"y"});
  EXPECT_TRUE(p->duplicates.repeated(v.at("b")).empty());
  // The root object keeps its record when the parsed value is moved.
  jt::Parsed moved = std::move(*p);
  EXPECT_EQ(moved.duplicates.repeated(moved.value), std::vector<std::string>{"a"});
}

// Freeing children first leaves the value null, at any depth (deeper than text may nest included).
TEST(JsonRelease, EmptiesAValueOfAnyDepth) {
  json value = jt::parse(R"({"a": [1, {"b": "a text longer than a short one"}], "c": {}, "d": []})").value();
  jt::release(value);
  EXPECT_TRUE(value.is_null());
  json deep = json::object();
  for (int i = 0; i < 100'000; ++i) {
    json outer = json::array();
    outer.get_ref<json::array_t&>().push_back(std::move(deep));
    deep = std::move(outer);
  }
  jt::release(deep);
  EXPECT_TRUE(deep.is_null());
}

TEST(JsonWrite, FloatsUseShortestDigits) {
  const std::pair<double, const char*> cases[] = {
      {1.0, "1.0"},
      {100.0, "100.0"},
      {0.1, "0.1"},
      {-2.5, "-2.5"},
      {1e16, "1e16"},
      {1.5e-7, "1.5e-7"},
      {1e-5, "0.00001"},
      {9.5e-6, "9.5e-6"},
      {1e15, "1000000000000000.0"},
      {1.2345678901234567e20, "1.2345678901234567e20"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e308"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(jt::format_float(value), text) << text;
  EXPECT_EQ(jt::write_compact(json(std::numeric_limits<double>::quiet_NaN())), "null");
}

TEST(JsonWrite, PlainDecimal) {
  EXPECT_EQ(jt::format_plain_decimal(1e23, true), "100000000000000000000000.0");
  EXPECT_EQ(jt::format_plain_decimal(1e-7, false), "0.0000001");
  EXPECT_EQ(jt::format_plain_decimal(5.0, false), "5");
  EXPECT_EQ(jt::format_plain_decimal(-3.0, true), "-3.0");
  EXPECT_EQ(jt::format_plain_decimal(0.0, false), "0");
}

TEST(JsonWrite, CompactAndPretty) {
  auto v = jt::parse(R"({"b": [1, -2, 3.0, true, null, {}, []], "a": {"q\"\\\n\u0001": "é"}})");
  ASSERT_TRUE(v);
  EXPECT_EQ(jt::write_compact(*v),
            "{\"a\":{\"q\\\"\\\\\\n\\u0001\":\"é\"},\"b\":[1,-2,3.0,true,null,{},[]]}");
  EXPECT_EQ(jt::write_pretty(json::parse(R"({"a": [1, {"b": null}], "c": {}})")),
            "{\n  \"a\": [\n    1,\n    {\n      \"b\": null\n    }\n  ],\n  \"c\": {}\n}");
  nlohmann::ordered_json record;
  record["z"] = 1;
  record["a"] = "x";
  EXPECT_EQ(jt::write_compact(record), R"({"z":1,"a":"x"})");
}

// Strings are scanned eight bytes at a time, and those under sixteen bytes as two whole words: every
// character that needs escaping is found wherever it stands in such a block, in long strings and
// in short ones of every length.
TEST(JsonWrite, EscapesEveryCharacterAtEveryOffset) {
  for (int c = 0; c < 0x80; ++c) {
    for (std::size_t offset = 0; offset < 17; ++offset) {
      for (std::size_t after : {std::size_t{0}, 14 - std::min<std::size_t>(offset, 14), 20 - offset}) {
        std::string text(offset, 'a');
        text += static_cast<char>(c);
        text += std::string(after, 'b');
        const std::string written = jt::write_compact(json(text));
        auto back = jt::parse(written);
        ASSERT_TRUE(back) << c << " at " << offset << ": " << back.error();
        EXPECT_EQ(back->get<std::string>(), text) << c << " at " << offset << " of " << text.size();
      }
    }
  }
}

// A short string is read as whole words, past its end: what its storage holds there (the bytes of
// a longer text it held before, in its own buffer or on the heap) is neither written nor escaped.
TEST(JsonWrite, ShortStringsIgnoreTheBytesPastTheirEnd) {
  for (std::size_t held : {std::size_t{15}, std::size_t{40}}) {
    for (std::size_t size = 0; size < 16; ++size) {
      // Shortened in place, so that the storage keeps what it held.
      json value = json::array({std::string(held, '"')});
      std::string& text = value[0].get_ref<std::string&>();
      text.resize(size);
      std::fill(text.begin(), text.end(), 'k');
      EXPECT_EQ(jt::write_compact(value), "[\"" + std::string(size, 'k') + "\"]") << held << " " << size;
    }
  }
}

// The tree writer copies strings a word at a time into room it keeps ahead; the writer of one piece
// at a time goes byte by byte. Both must give the same text for any string: every escape class,
// non-ASCII and invalid bytes, long plain runs, escapes at every offset of a word, and strings that
// end anywhere in a word.
TEST(JsonWrite, StringsAsTheBytewiseWriterWritesThem) {
  std::mt19937 random(11);
  const std::string pieces[] = {"\"", "\\", "\n", "\t", "\b", "\f", "\r", std::string(1, '\0'), "\x01", "\x1f",
                                "\x7f", " ", "/", "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80", "\xff", "\x80"};
  for (int round = 0; round < 20'000; ++round) {
    std::string text;
    const std::size_t parts = random() % 12;
    for (std::size_t p = 0; p < parts; ++p) {
      if (random() % 2) text += std::string(random() % (round % 50 == 0 ? 300 : 20), static_cast<char>('a' + p));
      else text += pieces[random() % std::size(pieces)];
    }
    // As a key and as values, after a text of any length.
    const std::string before(random() % 9, 'x');
    const json value = json::array({json::object({{text, text}}), before, text});
    jt::CompactWriter one_by_one;
    one_by_one.begin_array().begin_object().key(text).string(text).end_object();
    one_by_one.string(before).string(text).end_array();
    const std::string expected = one_by_one.take();
    ASSERT_EQ(jt::write_compact(value), expected) << jt::write_compact(json(text));
  }
}

// In the plain range a float is written straight from the library's shortest fixed form; it must
// be the shortest digits written out in full, as they are for any other value.
TEST(JsonWrite, PlainRangeFloatsAreTheirShortestDigitsWrittenOut) {
  std::mt19937_64 random(5);
  std::vector<double> values;
  for (int i = 0; i < 200'000; ++i) {
    // Every binary exponent of the range alike, any mantissa.
    const double magnitude = std::ldexp(1.0 + static_cast<double>(random() >> 12) / 4503599627370496.0,
                                        static_cast<int>(random() % 72) - 17);
    values.push_back(i % 2 ? -magnitude : magnitude);
    // Short decimals, as documents hold them, of either sign, and with up to 15 and 16 digits.
    const double decimals = std::pow(10.0, static_cast<double>(random() % 9));
    values.push_back(static_cast<double>(random() % 2'000'000) / decimals);
    values.push_back(-static_cast<double>(random() % 10'000'000'000'000'000) / decimals);
  }
  for (double edge : {1e-5, 1e16, 0x1p52, 0x1p53, 1e15, 0.1, 1.0, 9007199254740993.0}) {
    double below = edge, above = edge;
    for (int step = 0; step < 50; ++step) {
      values.push_back(below = std::nextafter(below, 0.0));
      values.push_back(above = std::nextafter(above, 1e300));
    }
    values.push_back(edge);
  }
  for (double value : values) {
    const double magnitude = std::fabs(value);
    if (value == 0) continue;
    const std::string text = jt::format_float(value);
    if (magnitude >= 1e-5 && magnitude < 1e16) {
      ASSERT_EQ(text, jt::format_plain_decimal(value, true)) << std::hexfloat << value;
    } else {
      ASSERT_NE(text.find('e'), std::string::npos) << text;
    }
    ASSERT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
  }
}

// Values built in code know no nesting limit; writing them must not take call stack per level. (The
// pretty writer is the same writer; its indentation would make such a text gigabytes long.)
TEST(JsonWrite, WritesAValueOfAnyDepth) {
  constexpr std::size_t depth = 100'000;
  json value = 1;
  for (std::size_t i = 0; i < depth; ++i) {
    json outer = i % 2 ? json::object() : json::array();
    if (i % 2)
      outer.get_ref<json::object_t&>().emplace("k", std::move(value));
    else
      outer.get_ref<json::array_t&>().push_back(std::move(value));
    value = std::move(outer);
  }
  std::string compact;
  for (std::size_t i = depth; i-- > 0;) compact += i % 2 ? "{\"k\":" : "[";
  compact += "1";
  for (std::size_t i = 0; i < depth; ++i) compact += i % 2 ? "}" : "]";
  EXPECT_TRUE(jt::write_compact(value) == compact);  // not printed whole when it fails
}

TEST(JsonWrite, InvalidUtf8IsWrittenAsItIs) {
  EXPECT_EQ(jt::write_compact(json(std::string("\xff\xfe", 2))), "\"\xff\xfe\"");
}

TEST(JsonWrite, RoundTripsThroughTheParser) {
  const char* text = R"({"a":[0.1,1e16,1.5e-7,-0.0,18446744073709551615,-9223372036854775808],"b":"\u0000"})";
  auto v = jt::parse(text);
  ASSERT_TRUE(v) << v.error();
  EXPECT_EQ(jt::write_compact(*v),
            R"({"a":[0.1,1e16,1.5e-7,-0.0,18446744073709551615,-9223372036854775808],"b":"\u0000"})");
}

}  // namespace
