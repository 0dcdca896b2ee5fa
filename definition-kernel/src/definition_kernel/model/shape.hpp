#pragma once
// Value shapes: what kind of value a field holds.

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "definition_kernel/model/result.hpp"


namespace definition_kernel {

struct Shape {
  // Variant order is also the numeric index a nested shape may give as its kind.
  enum class Kind : std::uint8_t { Null, Boolean, Integer, Decimal, String, Timestamp, ThingReference, Record, List };

  Kind kind = Kind::Null;
  std::map<std::string, Shape> fields;  // Record: member name -> shape, byte order
  std::unique_ptr<Shape> items;         // List: the item shape (always set for a List)

  Shape() = default;
  explicit Shape(Kind k) : kind(k) {}
  Shape(const Shape& other);
  Shape& operator=(const Shape& other);
  Shape(Shape&&) noexcept = default;
  Shape& operator=(Shape&&) noexcept = default;
  ~Shape();

  static Shape list_of(Shape item);
  static Shape record_of(std::map<std::string, Shape> fields);

  friend bool operator==(const Shape& a, const Shape& b);
};

// The kind text a shape writes ("string" for Kind::String).
std::string_view shape_kind_text(Shape::Kind kind);

// Reads a shape at the top of a "shape" key (direct context).
Result<Shape> read_shape(const json& v);
// Always an object with sorted keys: {"kind": ...}, {"fields": {...}, "kind": "record"},
// {"items": ..., "kind": "list"}.
json write_shape(const Shape& shape);

}  // namespace definition_kernel
