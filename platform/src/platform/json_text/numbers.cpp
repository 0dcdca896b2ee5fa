#include "platform/json_text/numbers.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdint>
#include <string_view>

namespace platform::json_text {
namespace detail {
namespace {

// The shortest round-trip digits of a finite non-zero value, without allocating.
struct Digits {
  bool negative = false;
  char digits[24];  // significant digits, no leading or trailing zeros (at least one digit)
  int count = 0;
  int point = 0;  // digits before the decimal point (may be <= 0 or > count)

  std::string_view view() const { return {digits, static_cast<std::size_t>(count)}; }
};

Digits shortest_digits(double value) {
  char buf[40];
  const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  const char* p = buf;
  Digits d;
  if (*p == '-') {
    d.negative = true;
    ++p;
  }
  for (; *p != 'e'; ++p)
    if (*p != '.') d.digits[d.count++] = *p;
  ++p;
  int exponent = 0;
  std::from_chars(p + (*p == '+' ? 1 : 0), res.ptr, exponent);
  while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
  d.point = exponent + 1;
  return d;
}

void append_plain(Output& out, const Digits& d, bool whole_suffix) {
  const std::string_view digits = d.view();
  if (d.negative) out.put('-');
  if (d.point <= 0) {
    out.put("0.");
    out.fill(static_cast<std::size_t>(-d.point), '0');
    out.put(digits);
  } else if (d.point >= d.count) {
    out.put(digits);
    out.fill(static_cast<std::size_t>(d.point - d.count), '0');
    if (whole_suffix) out.put(".0");
  } else {
    out.put(digits.substr(0, static_cast<std::size_t>(d.point)));
    out.put('.');
    out.put(digits.substr(static_cast<std::size_t>(d.point)));
  }
}

// Writes a value of a few decimals and at most 15 significant digits, as documents mostly hold,
// without the library's general search; false for any other value. Such a value is an integer m
// over 10^k: below 10^15 the value's rounding interval is under a quarter of 10^-k wide, so m is the
// one candidate of k decimals, and the least k whose m gives the value back (m and 10^k are exact,
// so the quotient rounds as reading the text does) is the shortest form.
bool append_short_decimal(char*& at, double value) {
  static constexpr double powers[] = {1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
  const double magnitude = std::fabs(value);
  for (std::size_t decimals = 1; decimals <= std::size(powers); ++decimals) {
    const double power = powers[decimals - 1];
    const double scaled = magnitude * power;
    if (!(scaled < 1e15)) return false;
    // The nearest integer: below 2^50 adding a half is exact.
    const auto whole = static_cast<std::uint64_t>(scaled + 0.5);
    if (static_cast<double>(whole) / power != magnitude) continue;
    char digits[16];
    const char* const end = std::to_chars(digits, digits + sizeof digits, whole).ptr;
    const std::size_t count = static_cast<std::size_t>(end - digits);
    if (value < 0) *at++ = '-';
    if (count > decimals) {
      at = std::copy(static_cast<const char*>(digits), end - decimals, at);
    } else {
      *at++ = '0';
    }
    *at++ = '.';
    if (count < decimals) at = std::fill_n(at, decimals - count, '0');
    at = std::copy(end - std::min(count, decimals), end, at);
    return true;
  }
  return false;
}

// A value of the plain range written at once: there the shortest digits written out in full are
// the library's shortest fixed form, and a whole value (below 2^53 exact, above it the digits of an
// integer too) is its integer with ".0".
void append_plain_range(Output& out, double value) {
  constexpr std::size_t room = 48;  // a sign, 16 whole digits or "0.0000" and 17 digits, ".0"
  char* at = out.cursor(room);
  if (value == std::trunc(value)) {
    at = std::to_chars(at, at + room, static_cast<std::int64_t>(value)).ptr;
    *at++ = '.';
    *at++ = '0';
  } else if (!append_short_decimal(at, value)) {
    at = std::to_chars(at, at + room, value, std::chars_format::fixed).ptr;
  }
  out.advance(at);
}

}  // namespace

void append_float(Output& out, double value) {
  if (!std::isfinite(value)) {
    out.put("null");
    return;
  }
  if (value == 0) {
    out.put(std::signbit(value) ? std::string_view("-0.0") : std::string_view("0.0"));
    return;
  }
  // The plain range, 1e-5 <= |x| < 1e16, is where the shortest digits have a point from -4 to 16.
  if (const double magnitude = std::fabs(value); magnitude >= 1e-5 && magnitude < 1e16) {
    append_plain_range(out, value);
    return;
  }
  const Digits d = shortest_digits(value);
  if (d.negative) out.put('-');
  out.put(d.digits[0]);
  if (d.count > 1) {
    out.put('.');
    out.put(d.view().substr(1));
  }
  out.put('e');
  append_integer(out, d.point - 1);
}

}  // namespace detail

using detail::Output;

std::string format_float(double value) {
  std::string text;
  {
    Output out(text);
    detail::append_float(out, value);
  }
  return text;
}

std::string format_plain_decimal(double value, bool whole_suffix) {
  if (!std::isfinite(value)) return std::isnan(value) ? "NaN" : (value < 0 ? "-inf" : "inf");
  std::string text;
  if (value == 0) {
    text = std::signbit(value) ? "-0" : "0";
    if (whole_suffix) text += ".0";
    return text;
  }
  {
    Output out(text);
    detail::append_plain(out, detail::shortest_digits(value), whole_suffix);
  }
  return text;
}

}  // namespace platform::json_text
