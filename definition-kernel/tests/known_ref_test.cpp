/*
 * Checks how KnownRef and KnownPrefill are read from JSON and written back. Each case gives an
 * input and one expected string, which is either the rewritten JSON or the exact error message.
 * Both types can be read from an object or from an array of positions, but they are written as an
 * object, with defaults filled in. A KnownPrefill contains a KnownRef under "from", so the
 * reference rules and messages apply there too.
 */
#include "definition_kernel/model/known_ref.hpp"

#include <gtest/gtest.h>

#include "read_cases.hpp"

namespace definition_kernel {
namespace {

using testing::ReadCase;

// The normal form that several inputs must reduce to: keys in byte order, no spaces, and freshness
// written out even when the input left it at its default.
constexpr std::string_view summary_copied =
    R"({"field":"summary","flow":"*","freshness":"copied","process":"self"})";

// Unknown keys such as "label" are ignored and do not come back. A null path counts as absent and
// is not written, but an empty path is kept, so the two are not interchangeable. Empty strings
// also pass for the required keys; just a missing key or a wrong type is refused.
TEST(KnownRef, ReadsAndWritesBack) {
  const ReadCase cases[] = {
      {R"({"process": "self", "flow": "*", "field": "summary"})", summary_copied},
      {R"({"process": "self", "flow": "*", "field": "summary", "label": "x"})", summary_copied},
      {R"({"process": "self", "field": "summary"})", "missing field `flow`"},
      {R"({})", "missing field `process`"},
      {R"({"process": "self", "flow": "", "field": ""})",
       R"({"field":"","flow":"","freshness":"copied","process":"self"})"},
      {R"({"process": "p", "flow": "f", "field": "x", "freshness": "live", "path": "a.b"})",
       R"({"field":"x","flow":"f","freshness":"live","path":"a.b","process":"p"})"},
      {R"({"process": "self", "flow": "*", "field": "summary", "path": null})", summary_copied},
      {R"({"process": "self", "flow": "*", "field": "summary", "path": ""})",
       R"({"field":"summary","flow":"*","freshness":"copied","path":"","process":"self"})"},
      {R"({"process": "self", "flow": "*", "field": "summary", "path": 5})",
       "invalid type: integer `5`, expected a string"},
      {R"({"process": null, "flow": "*", "field": "summary"})", "invalid type: null, expected a string"},
      // Keys are visited in byte order, and required keys are tested last.
      {R"({"freshness": "Live"})", "unknown variant `Live`, expected `live` or `copied`"},
      {R"({"field": 1, "process": 2})", "invalid type: integer `1`, expected a string"},
  };
  testing::expect_cases(cases, read_known_ref, write_known_ref);
}

// Freshness may be a plain string or a map with one key whose value is null or an empty map, so
// {"live": {}} reads the same as "live". Null is an error here, unlike for path: leaving the key
// out is the way to get the default. Names are case-sensitive, and a map with no key or two keys
// fails with the same message.
TEST(KnownRef, Freshness) {
  // The argument is pasted in as raw JSON, so a string case must bring its own quotes while null,
  // true and maps go in bare.
  const auto with = [](std::string_view freshness) {
    return R"({"process": "self", "flow": "*", "field": "summary", "freshness": )" + std::string(freshness) +
           "}";
  };
  const std::string live = R"({"field":"summary","flow":"*","freshness":"live","process":"self"})";
  const struct {
    std::string freshness;
    std::string result;
  } cases[] = {
      {R"("copied")", std::string(summary_copied)},
      {R"("Live")", "unknown variant `Live`, expected `live` or `copied`"},
      {"null", "invalid type: null, expected string or map"},
      {"true", "invalid type: boolean `true`, expected string or map"},
      {"[]", "invalid type: sequence, expected string or map"},
      {R"({"live": null})", live},
      {R"({"live": {}})", live},
      {R"({"live": 1})", "invalid type: integer `1`, expected unit"},
      {R"({"stale": null})", "unknown variant `stale`, expected `live` or `copied`"},
      {R"({})", "invalid value: map, expected map with a single key"},
      {R"({"live": null, "copied": null})", "invalid value: map, expected map with a single key"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.freshness);
    EXPECT_EQ(testing::read_then_write(with(c.freshness), read_known_ref, write_known_ref), c.result);
  }
}

// The positions are process, flow, field, path, freshness. The last two may be left off, so three
// elements are enough, and a null path holds the place when freshness follows. Two elements fail
// as too short and six as too long, with different wording. In ["self", "*", 3] the length is
// fine, so the error is about the type of the third element.
TEST(KnownRef, ArrayForm) {
  const ReadCase cases[] = {
      {R"(["self", "*", "summary"])", summary_copied},
      {R"(["self", "*", "summary", null, "live"])",
       R"({"field":"summary","flow":"*","freshness":"live","process":"self"})"},
      {R"(["self", "*"])", "invalid length 2, expected struct KnownRef with 5 elements"},
      {R"([])", "invalid length 0, expected struct KnownRef with 5 elements"},
      {R"(["self", "*", "summary", null, "live", 1])", "invalid length 6, expected 5 elements in sequence"},
      {R"(["self", "*", 3])", "invalid type: integer `3`, expected a string"},
      {R"(5)", "invalid type: integer `5`, expected struct KnownRef"},
      {R"("self")", "invalid type: string \"self\", expected struct KnownRef"},
      {R"(null)", "invalid type: null, expected struct KnownRef"},
  };
  testing::expect_cases(cases, read_known_ref, write_known_ref);
}

// A missing onlyIfEmpty becomes true, but an explicit null or the string "false" is an error, not
// a default. The array order is target, from, onlyIfEmpty, with the last optional. Errors inside
// "from" come out without a prefix: {"process": "self"} gives just "missing field `flow`",
// although flow belongs to the inner reference.
TEST(KnownPrefill, ReadsAndWritesBack) {
  const std::string seeded_notes =
      R"({"from":{"field":"summary","flow":"*","freshness":"copied","process":"self"},"onlyIfEmpty":true,"target":"notes"})";
  const ReadCase cases[] = {
      {R"({"target": "notes", "from": {"process": "self", "flow": "*", "field": "summary"}})", seeded_notes},
      {R"({"target": "notes", "from": ["self", "*", "summary"], "onlyIfEmpty": false, "note": 1})",
       R"({"from":{"field":"summary","flow":"*","freshness":"copied","process":"self"},"onlyIfEmpty":false,"target":"notes"})"},
      {R"({"target": "notes", "from": ["self", "*", "summary"], "onlyIfEmpty": "false"})",
       "invalid type: string \"false\", expected a boolean"},
      {R"({"target": "notes", "from": ["self", "*", "summary"], "onlyIfEmpty": null})",
       "invalid type: null, expected a boolean"},
      {R"({"target": "notes", "from": "self"})", "invalid type: string \"self\", expected struct KnownRef"},
      {R"({"target": "notes", "from": {"process": "self"}})", "missing field `flow`"},
      {R"({"from": ["self", "*", "summary"]})", "missing field `target`"},
      {R"({"target": "notes"})", "missing field `from`"},
      {R"(["notes", ["self", "*", "summary"]])", seeded_notes},
      {R"(["notes"])", "invalid length 1, expected struct KnownPrefill with 3 elements"},
      {R"(["notes", ["self", "*", "summary"], true, 1])",
       "invalid length 4, expected 3 elements in sequence"},
      {R"(false)", "invalid type: boolean `false`, expected struct KnownPrefill"},
  };
  testing::expect_cases(cases, read_known_prefill, write_known_prefill);
}

}  // namespace
}  // namespace definition_kernel
