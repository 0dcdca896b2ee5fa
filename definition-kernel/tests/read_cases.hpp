#pragma once
// Table-driven reading tests: each case is an input text and what reading it gives, either the
// compact text the record is written back as or the reading error.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "platform/json_text.hpp"

namespace definition_kernel::testing {

struct ReadCase {
  std::string_view input;
  std::string_view result;  // the written compact text, or the error text
};

// Reads the text with `read`; gives the written form or the error text.
template <class Read, class Write>
std::string read_then_write(std::string_view input, Read&& read, Write&& write) {
  auto value = platform::json_text::parse(input);
  if (!value) return "unparsable test input: " + value.error();
  auto record = read(*value);
  if (!record) return record.error();
  return platform::json_text::write_compact(write(*record));
}

template <class Read, class Write>
void expect_cases(std::span<const ReadCase> cases, Read&& read, Write&& write) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(read_then_write(c.input, read, write), c.result);
  }
}

}  // namespace definition_kernel::testing
