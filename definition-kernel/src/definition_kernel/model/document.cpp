/*
 * Turns parsed JSON into definition records and writes such records back as JSON.
 * Document::from_json picks the record kind by which key is present, then a reader for that kind
 * walks a table of members, each row giving the accepted key, whether it is required and where the
 * value goes. Nested readers return a Result, and a failed top-level read comes back with a prefix
 * that says which kind was being read. The writers mirror the tables by hand, so a new member
 * needs both a table row and a write line.
 */
#include "definition_kernel/model/document.hpp"

#include <string_view>

#include "definition_kernel/model/model_records.hpp"
#include "platform/json_record.hpp"

namespace definition_kernel {

namespace {

using namespace model_records;

// Only an object, and every key besides the name is a parameter.
Result<Capability> read_capability(const json& v) {
  // This reader fills a local object because its two destinations, the name and the parameter bag,
  // must be the same Capability. The hook and the member row below both refer to it, so neither
  // may outlive this call.
  Capability capability;
  auto shape = direct_shape("struct Capability");
  shape.array_form = false;
  // Keys without a member row are kept here instead of being lost: {"capability": "x", "max": 3}
  // gives the name "x" and params {"max": 3}. Returning an empty Status reports success.
  shape.unknown_key = [&](const std::string& key, const json& x) -> rec::Status {
    capability.params[key] = x;
    return {};
  };
  // The row is bound to the local object, not to a member pointer, so it is built on each call and
  // can't be a static table like those of the other readers.
  return read_members(v, shape, capability,
                      {{{"capability"}, true, rec::into(capability.capability, rec::read_string)}});
}

Result<CreateAffordance> read_create_affordance(const json& v) {
  // The table holds member pointers and no object, so one static copy, built on the first call,
  // serves every later read.
  static const rec::Member members[] = {
      {{"id"}, true, rec::into(&CreateAffordance::id, rec::read_string)},
      {{"label"}, false, rec::into(&CreateAffordance::label, rec::read_optional_string)},
  };
  return rec::read_new<CreateAffordance>(v, direct_shape("struct CreateAffordance"), members);
}

Result<ThingAppearance> read_appearance(const json& v) {
  static const rec::Member members[] = {
      {{"title"}, false, rec::into(&ThingAppearance::title, rec::read_string_list)},
      {{"subtitle"}, false, rec::into(&ThingAppearance::subtitle, rec::read_string_list)},
  };
  return rec::read_new<ThingAppearance>(v, direct_shape("struct ThingAppearance"), members);
}

Result<FieldDef> read_field_def(const json& v) {
  // Only fieldId is marked required. The members read through into_optional are std::optional in
  // FieldDef, which keeps a missing value apart from one such as required = false.
  static const rec::Member members[] = {
      {{"fieldId"}, true, rec::into(&FieldDef::fieldId, rec::read_string)},
      {{"uses"}, false, rec::into(&FieldDef::uses, rec::read_optional_string)},
      {{"shape"}, false, rec::into_optional(&FieldDef::shape, read_shape)},
      {{"rules"}, false, rec::into_list(&FieldDef::rules, read_rule)},
      {{"capabilities"}, false, rec::into_list(&FieldDef::capabilities, read_capability)},
      {{"options"}, false, rec::into_optional(&FieldDef::options, rec::read_value_list)},
      {{"required"}, false, rec::into_optional(&FieldDef::required, rec::read_bool)},
      {{"label"}, false, rec::into(&FieldDef::label, rec::read_optional_string)},
      {{"help"}, false, rec::into(&FieldDef::help, rec::read_optional_string)},
  };
  return rec::read_new<FieldDef>(v, direct_shape("struct FieldDef"), members);
}

// Documents are objects (checked by the dispatch), so the two top-level records have no array form.
rec::RecordShape document_shape(std::string_view type_text) {
  auto shape = direct_shape(type_text);
  shape.array_form = false;
  return shape;
}

Result<ThingTypeVersion> read_thing_type(const json& v) {
  static const rec::Member members[] = {
      {{"id"}, true, rec::into(&ThingTypeVersion::id, rec::read_string)},
      {{"fields"}, false, rec::into_list(&ThingTypeVersion::fields, read_field_def)},
      {{"capabilities"}, false, rec::into_list(&ThingTypeVersion::capabilities, read_capability)},
      {{"create_affordances"}, false, rec::into_list(&ThingTypeVersion::create_affordances, read_create_affordance)},
      {{"flowGuides"}, false, rec::into_list(&ThingTypeVersion::flowGuides, read_flow_guide)},
      {{"label"}, false, rec::into(&ThingTypeVersion::label, rec::read_optional_string)},
      {{"appearance"}, false, rec::into_optional(&ThingTypeVersion::appearance, read_appearance)},
  };
  return rec::read_new<ThingTypeVersion>(v, document_shape("struct ThingTypeVersion"), members);
}

Result<FieldProfileVersion> read_field_profile(const json& v) {
  static const rec::Member members[] = {
      {{"id"}, true, rec::into(&FieldProfileVersion::id, rec::read_string)},
      {{"shape"}, true, rec::into(&FieldProfileVersion::shape, read_shape)},
      {{"rules"}, false, rec::into_list(&FieldProfileVersion::rules, read_rule)},
      {{"capabilities"}, false, rec::into_list(&FieldProfileVersion::capabilities, read_capability)},
      {{"label"}, false, rec::into(&FieldProfileVersion::label, rec::read_optional_string)},
      {{"help"}, false, rec::into(&FieldProfileVersion::help, rec::read_optional_string)},
  };
  return rec::read_new<FieldProfileVersion>(v, document_shape("struct FieldProfileVersion"), members);
}

// Reads `v` as one document variant, putting the variant's prefix before a reading error.
template <class F>
Result<Document::Variant> read_variant(const json& v, F&& read, std::string_view prefix) {
  // The reader returns its own record type, so the result is unwrapped here and rewrapped as the
  // variant; the record is moved, not copied.
  auto record = read(v);
  // A reader error "E" for a field profile becomes "invalid field profile: E", matching the error
  // forms promised in the header.
  if (!record) return std::unexpected(std::string(prefix) + record.error());
  return Document::Variant{std::move(*record)};
}

json write_create_affordance(const CreateAffordance& affordance) {
  // With a braced list, nlohmann makes an object when each element is a pair that starts with a
  // string, so this single pair gives {"id": ...} and not an array.
  json out = {{"id", affordance.id}};
  put_optional(out, "label", affordance.label);
  return out;
}

json write_appearance(const ThingAppearance& appearance) {
  // A default json is null, so starting from an object makes an appearance with nothing to write
  // come out as {}.
  json out = json::object();
  put_nonempty(out, "title", appearance.title);
  put_nonempty(out, "subtitle", appearance.subtitle);
  return out;
}

}  // namespace

Result<Document> Document::from_json(const json& v) {
  // Has to come before the key tests: contains is false for a value that is not an object, so an
  // array would otherwise get the "neither" message.
  if (!v.is_object()) return std::unexpected(std::string("document must be a JSON object"));
  Result<Variant> variant;
  // Presence alone decides, and `fields` wins: an object with both `fields` and `shape` is read as
  // a Thing type, and {"fields": null} goes to that reader too, not on to the next test.
  if (v.contains("fields")) {
    variant = read_variant(v, read_thing_type, "invalid Thing type version: ");
  } else if (v.contains("shape")) {
    variant = read_variant(v, read_field_profile, "invalid field profile: ");
  } else {
    return std::unexpected(
        std::string("document is neither a Thing type (has `fields`) nor a field profile (has `shape`)"));
  }
  if (!variant) return std::unexpected(std::move(variant.error()));
  // The constructor is private, so a Document exists only after one of the two readers has
  // succeeded.
  return Document(std::move(*variant));
}

const std::string& Document::id() const {
  // The explicit return type matters: with a deduced one the lambda would return a copy, and the
  // reference handed out would dangle. The result points into this document and lasts no longer
  // than it.
  return std::visit([](const auto& record) -> const std::string& { return record.id; }, value_);
}

json write_capability(const Capability& capability) {
  // Parameters go in first and the name last, so the name wins if params has been given a
  // "capability" key of its own.
  json out = capability.params;
  out["capability"] = capability.capability;
  return out;
}

json write_field_def(const FieldDef& field) {
  // Rules and capabilities are written here without a test for emptiness, unlike the capabilities
  // of a thing type. Changing that would change the written text, and with it any content hash
  // taken of it.
  json out = {{"fieldId", field.fieldId},
              {"rules", list_of(field.rules, write_rule)},
              {"capabilities", list_of(field.capabilities, write_capability)}};
  put_optional(out, "uses", field.uses);
  // The guard is needed because write_shape takes the shape itself, and an empty optional must not
  // be dereferenced.
  if (field.shape) out["shape"] = write_shape(*field.shape);
  put_optional(out, "options", field.options);
  put_optional(out, "required", field.required);
  put_optional(out, "label", field.label);
  put_optional(out, "help", field.help);
  return out;
}

json write_thing_type(const ThingTypeVersion& thing) {
  // These three keys are set unconditionally, while the lists below go through put_nonempty.
  // Moving a list from one group to the other changes the JSON of things that have none of its
  // entries.
  json out = {{"id", thing.id},
              {"fields", list_of(thing.fields, write_field_def)},
              {"flowGuides", list_of(thing.flowGuides, write_flow_guide)}};
  put_nonempty(out, "capabilities", thing.capabilities, write_capability);
  put_nonempty(out, "create_affordances", thing.create_affordances, write_create_affordance);
  put_optional(out, "label", thing.label);
  if (thing.appearance) out["appearance"] = write_appearance(*thing.appearance);
  return out;
}

}  // namespace definition_kernel
