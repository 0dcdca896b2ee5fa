#include "definition_kernel/model/canonical.hpp"

#include <algorithm>
#include <bit>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/digest.hpp"
#include "platform/json_text.hpp"

namespace definition_kernel {

namespace {

using value_t = json::value_t;

// The number kinds of the model: a signed value that is not negative is the unsigned kind, so a
// value built in code compares like the same value read from text.
enum class NumberKind { unsigned_integer, negative_integer, floating };

NumberKind number_kind(const json& v) {
  if (v.is_number_float()) return NumberKind::floating;
  if (v.is_number_unsigned()) return NumberKind::unsigned_integer;
  return v.get_ref<const json::number_integer_t&>() < 0 ? NumberKind::negative_integer
                                                        : NumberKind::unsigned_integer;
}

// Floats compare as doubles (-0.0 equals 0.0) or, where values must be written alike, bit for bit.
enum class Floats { as_doubles, bit_for_bit };

template <Floats floats>
bool numbers_eq(const json& a, const json& b) {
  const NumberKind kind = number_kind(a);
  if (kind != number_kind(b)) return false;
  switch (kind) {
    case NumberKind::floating: {
      const double x = a.get_ref<const json::number_float_t&>(), y = b.get_ref<const json::number_float_t&>();
      if constexpr (floats == Floats::bit_for_bit)
        return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y);
      return x == y;
    }
    case NumberKind::negative_integer:
      return a.get_ref<const json::number_integer_t&>() == b.get_ref<const json::number_integer_t&>();
    case NumberKind::unsigned_integer:
      break;
  }
  auto as_unsigned = [](const json& v) {
    return v.is_number_unsigned()
               ? v.get_ref<const json::number_unsigned_t&>()
               : static_cast<json::number_unsigned_t>(v.get_ref<const json::number_integer_t&>());
  };
  return as_unsigned(a) == as_unsigned(b);
}

template <Floats floats>
bool values_eq(const json& a, const json& b) {
  if (a.is_number() && b.is_number()) return numbers_eq<floats>(a, b);
  if (a.type() != b.type()) return false;
  switch (a.type()) {
    case value_t::null:
      return true;
    case value_t::boolean:
      return a.get_ref<const json::boolean_t&>() == b.get_ref<const json::boolean_t&>();
    case value_t::string:
      return a.get_ref<const json::string_t&>() == b.get_ref<const json::string_t&>();
    case value_t::array: {
      const auto& x = a.get_ref<const json::array_t&>();
      const auto& y = b.get_ref<const json::array_t&>();
      if (x.size() != y.size()) return false;
      for (std::size_t i = 0; i < x.size(); ++i)
        if (!values_eq<floats>(x[i], y[i])) return false;
      return true;
    }
    case value_t::object: {
      const auto& x = a.get_ref<const json::object_t&>();
      const auto& y = b.get_ref<const json::object_t&>();
      if (x.size() != y.size()) return false;
      for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j)
        if (i->first != j->first || !values_eq<floats>(i->second, j->second)) return false;
      return true;
    }
    default:
      // Binary and discarded values never come from JSON text.
      return a == b;
  }
}

}  // namespace

// Objects keep their keys in ascending byte order already, so the canonical form is a copy.
json canonicalize(const json& value) {
  return value;
}

std::string canonical_json(const json& value) {
  return platform::json_text::write_compact(value);
}

bool canonical_eq(const json& a, const json& b) {
  return values_eq<Floats::as_doubles>(a, b);
}

bool same_canonical_text(const json& a, const json& b) {
  return values_eq<Floats::bit_for_bit>(a, b);
}

bool same_canonical_text(const std::optional<json>& a, const std::optional<json>& b) {
  return a && b ? same_canonical_text(*a, *b) : a.has_value() == b.has_value();
}

bool same_canonical_text(const std::optional<std::vector<json>>& a,
                         const std::optional<std::vector<json>>& b) {
  if (!a || !b) return a.has_value() == b.has_value();
  return std::ranges::equal(*a, *b, [](const json& x, const json& y) { return same_canonical_text(x, y); });
}

// The canonical text goes to the digest piece by piece: building it whole first costs several times
// what hashing it does.
std::string content_hash(const json& value) {
  platform::digest::Sha256 digest;
  platform::json_text::write_compact_chunks(value, [&](std::string_view piece) { digest.update(piece); });
  return digest.finish_hex();
}

namespace {

class Digest {
 public:
  void add(std::uint64_t word) { state_ = (state_ ^ word) * 0x100000001b3u + (state_ >> 29); }
  void add(std::string_view text) { add(std::hash<std::string_view>{}(text)); }
  std::uint64_t value() const { return state_; }

 private:
  std::uint64_t state_ = 0xcbf29ce484222325u;
};

// Each value adds its kind, then its content: a container its size and then its members in order,
// so values of different shapes add different sequences.
void add_scalar(Digest& digest, const json& v) {
  if (v.is_number()) {
    const NumberKind kind = number_kind(v);
    digest.add(static_cast<std::uint64_t>(kind) + 16);
    if (kind == NumberKind::floating) {
      const double x = v.get_ref<const json::number_float_t&>();
      digest.add(std::bit_cast<std::uint64_t>(x == 0.0 ? 0.0 : x));  // -0.0 equals 0.0
    } else {
      digest.add(v.is_number_unsigned() ? v.get_ref<const json::number_unsigned_t&>()
                                        : static_cast<std::uint64_t>(v.get_ref<const json::number_integer_t&>()));
    }
    return;
  }
  digest.add(static_cast<std::uint64_t>(v.type()));
  if (v.is_boolean()) digest.add(v.get_ref<const json::boolean_t&>() ? 1u : 0u);
  if (v.is_string()) digest.add(std::string_view(v.get_ref<const json::string_t&>()));
}

}  // namespace

// Walks with a stack of its own, as values built in code may nest deeper than any text may.
std::uint64_t canonical_digest(const json& value) {
  struct Pending {
    const std::string* key;  // the member's key, when it is an object's member
    const json* value;
  };
  Digest digest;
  std::vector<Pending> stack{{nullptr, &value}};
  while (!stack.empty()) {
    const Pending next = stack.back();
    stack.pop_back();
    if (next.key != nullptr) digest.add(std::string_view(*next.key));
    const json& v = *next.value;
    if (v.is_object()) {
      const auto& members = v.get_ref<const json::object_t&>();
      digest.add(static_cast<std::uint64_t>(v.type()));
      digest.add(members.size());
      for (auto it = members.rbegin(); it != members.rend(); ++it) stack.push_back({&it->first, &it->second});
    } else if (v.is_array()) {
      const auto& elements = v.get_ref<const json::array_t&>();
      digest.add(static_cast<std::uint64_t>(v.type()));
      digest.add(elements.size());
      for (auto it = elements.rbegin(); it != elements.rend(); ++it) stack.push_back({nullptr, &*it});
    } else {
      add_scalar(digest, v);
    }
  }
  return digest.value();
}

}  // namespace definition_kernel
