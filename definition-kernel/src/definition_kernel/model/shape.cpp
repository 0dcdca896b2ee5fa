/*
 * Reads, copies, compares and writes trees of value shapes. Reading starts in read_shape, finds
 * the kind first and then lets read_content read the members that this kind allows. The shapes
 * inside a record or list go back through read_nested_shape, which switches to the nested context.
 * The other operations recurse over the same tree through fields and items.
 */
#include "definition_kernel/model/shape.hpp"

#include <array>
#include <string_view>

#include "platform/json_record.hpp"

namespace definition_kernel {

namespace rec = platform::record;

namespace {

using Kind = Shape::Kind;

// The kind texts a shape is read from: the variants in order, with "text" as a second name for
// String. A numeric kind indexes the variants, which have no "text".
constexpr std::array<std::string_view, 10> kind_names = {"null",   "boolean", "integer",   "decimal",
                                                         "string", "text",    "timestamp", "thing-reference",
                                                         "record", "list"};
// Runs parallel to kind_names, where "text" shifts the later entries by one: index 5 is "text" and
// gives String, index 6 is "timestamp" and gives Timestamp.
constexpr std::array<Kind, 10> kind_by_name = {
    Kind::Null,   Kind::Boolean,   Kind::Integer,        Kind::Decimal, Kind::String,
    Kind::String, Kind::Timestamp, Kind::ThingReference, Kind::Record,  Kind::List};
constexpr std::array<std::string_view, 9> variant_names = {
    "null", "boolean", "integer", "decimal", "string", "timestamp", "thing-reference", "record", "list"};

constexpr std::string_view shape_type_text = "internally tagged enum Shape";
// The tag, read before the content.
constexpr std::string_view kind_key[] = {"kind"};

// Declared ahead because reading is mutually recursive: the content of a shape contains further
// shapes.
Result<Shape> read_shape_in(const json& v, rec::Context context);

Result<Shape> read_nested_shape(const json& v) {
  return read_shape_in(v, rec::Context::nested);
}

Result<Kind> read_kind(const json& v, rec::Context context) {
  if (v.is_string()) {
    auto index = rec::read_variant_identifier(v, kind_names, context);
    if (!index) return std::unexpected(std::move(index.error()));
    return kind_by_name[*index];
  }
  // A kind that is not a string is looked up in the nine variant names, whose order matches Kind,
  // so the index can be cast directly. Index 5 means Timestamp here but "text" in the table above.
  auto index = rec::read_variant_identifier(v, variant_names, context);
  if (!index) return std::unexpected(std::move(index.error()));
  return static_cast<Kind>(*index);
}

// The content after the kind: object entries other than "kind", or array elements after the first.
// Content is buffered under the tag, so its array form always uses the nested texts.
rec::Status read_content(const json& v, Shape& shape) {
  // The offset and the skipped key keep the tag from being taken for a member. In ["list",
  // ["string"]] the item shape is therefore the second element.
  rec::RecordShape form{.type_text = shape_type_text,
                        .length_text = "",
                        .context = rec::Context::nested,
                        .array_offset = 1,
                        .skip_keys = kind_key};
  switch (shape.kind) {
    case Kind::Record: {
      // Not static, unlike other member tables, because it is bound to the fields of the shape
      // being read in this call.
      const rec::Member members[] = {{{"fields"}, false, rec::into_map(shape.fields, read_nested_shape)}};
      form.length_text = "struct variant Shape::Record with 1 element";
      return rec::read_record(v, form, members);
    }
    case Kind::List: {
      const rec::Member members[] = {{{"items"}, true, [&](const json& m) -> rec::Status {
                                        auto item = read_nested_shape(m);
                                        if (!item) return std::unexpected(std::move(item.error()));
                                        // The item goes on the heap because a Shape cannot contain
                                        // itself by value. It is set only after a successful read.
                                        shape.items = std::make_unique<Shape>(std::move(*item));
                                        return {};
                                      }}};
      form.length_text = "struct variant Shape::List with 1 element";
      return rec::read_record(v, form, members);
    }
    default:
      // The remaining kinds have no members, but their content still passes through the record
      // reader with an empty table.
      return rec::read_record(v, form, {});
  }
}

Result<Shape> read_shape_in(const json& v, rec::Context context) {
  const json* kind = nullptr;
  if (v.is_object()) {
    auto it = v.find("kind");
    if (it != v.end()) kind = &*it;
  } else if (v.is_array()) {
    if (!v.empty()) kind = &v.front();
  } else {
    return std::unexpected(rec::invalid_type(v, shape_type_text));
  }
  // Reached by an object without "kind" and by an empty array alike.
  if (kind == nullptr) return std::unexpected(rec::missing_field("kind"));

  auto k = read_kind(*kind, context);
  if (!k) return std::unexpected(std::move(k.error()));
  // The kind must be set before read_content, which switches on it.
  Shape shape(*k);
  if (auto content = read_content(v, shape); !content) return std::unexpected(std::move(content.error()));
  return shape;
}

}  // namespace

// Copies the whole tree, since a unique_ptr cannot be shared between shapes. A missing item stays
// null.
Shape::Shape(const Shape& other)
    : kind(other.kind),
      fields(other.fields),
      items(other.items ? std::make_unique<Shape>(*other.items) : nullptr) {}

Shape& Shape::operator=(const Shape& other) {
  // Builds the full copy before replacing anything, so a copy that throws leaves this shape
  // unchanged. It also allows assigning a shape from its own item, which the replacement destroys.
  if (this != &other) *this = Shape(other);
  return *this;
}

Shape::~Shape() = default;

Shape Shape::list_of(Shape item) {
  Shape shape(Kind::List);
  shape.items = std::make_unique<Shape>(std::move(item));
  return shape;
}

Shape Shape::record_of(std::map<std::string, Shape> fields) {
  Shape shape(Kind::Record);
  shape.fields = std::move(fields);
  return shape;
}

bool operator==(const Shape& a, const Shape& b) {
  if (a.kind != b.kind || a.fields != b.fields) return false;
  // With an item missing on either side, the lists are equal only if both are missing. Otherwise
  // the items are compared by value, as comparing the pointers would make separate copies unequal.
  if (a.items == nullptr || b.items == nullptr) return a.items == b.items;
  return *a.items == *b.items;
}

std::string_view shape_kind_text(Shape::Kind kind) {
  return variant_names[static_cast<std::size_t>(kind)];
}

Result<Shape> read_shape(const json& v) {
  return read_shape_in(v, rec::Context::direct);
}

json write_shape(const Shape& shape) {
  json out = json::object();
  // The text comes from the variant names, so a shape read as "text" is written as "string".
  out["kind"] = shape_kind_text(shape.kind);
  if (shape.kind == Kind::Record) {
    json fields = json::object();
    for (const auto& [name, field] : shape.fields) fields[name] = write_shape(field);
    out["fields"] = std::move(fields);
  } else if (shape.kind == Kind::List) {
    // A list built by hand without an item has nothing to write but its kind.
    if (shape.items) out["items"] = write_shape(*shape.items);
  }
  return out;
}

}  // namespace definition_kernel
