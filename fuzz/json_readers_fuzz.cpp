// Feeds the same bytes to the JSON reader every caller uses, which takes a quick path for
// well-formed text, and to the checked parser alone (the duplicate-tracking parse never takes the
// quick path). Both must give the same value, number kind for number kind and floats bit for bit, or
// the same error text: a text the quick path read differently would change a document's meaning and
// its content hash without any error.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.hpp"
#include "platform/json_text.hpp"

namespace {

using json = platform::json_text::json;

bool same(const json& a, const json& b) {
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case json::value_t::object: {
      const auto& x = a.get_ref<const json::object_t&>();
      const auto& y = b.get_ref<const json::object_t&>();
      if (x.size() != y.size()) return false;
      for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j)
        if (i->first != j->first || !same(i->second, j->second)) return false;
      return true;
    }
    case json::value_t::array: {
      const auto& x = a.get_ref<const json::array_t&>();
      const auto& y = b.get_ref<const json::array_t&>();
      if (x.size() != y.size()) return false;
      for (std::size_t i = 0; i < x.size(); ++i)
        if (!same(x[i], y[i])) return false;
      return true;
    }
    case json::value_t::number_float:
      return std::bit_cast<std::uint64_t>(a.get<double>()) == std::bit_cast<std::uint64_t>(b.get<double>());
    default:
      // Strings byte for byte; integers of one kind, booleans and null by value.
      return a == b;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto read = platform::json_text::parse(text);
  const auto checked = platform::json_text::parse_tracking_duplicates(text);
  require(read.has_value() == checked.has_value(), "both readers accept the text or both refuse it");
  if (read) {
    require(same(*read, checked->value), "both readers read the same value");
  } else {
    require(read.error() == checked.error(), "both readers give the same error");
  }
  return 0;
}
