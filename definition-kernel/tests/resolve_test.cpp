/*
 * Checks how a set of definition documents is searched, extended, walked and resolved into a
 * finished thing type. Small JSON builders make profile documents, which carry a shape, and thing
 * documents, which carry fields; these go through package_set_from_json into a PackageSet. The
 * tests then climb layer by layer: lookup by id and version, insertion, dependency walking with
 * missing_dependencies and closure, and finally resolve, with technically_verify reporting
 * failures of both the walk and the resolving. Order matters throughout, since the first inserted
 * match wins a lookup and the walk takes the last pushed dependency first, so the documents in
 * each set are listed in a deliberate order.
 */
#include "definition_kernel/engine/resolve.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "definition_kernel/engine/technically_verify.hpp"

namespace definition_kernel {
namespace {

// The shape at the top level is what makes the document read back as a field profile, while
// thing_doc below gets its kind from having fields. Tests tell the two apart through
// field_profile() and thing_type().
json profile_doc(const std::string& id, json rules = json::array()) {
  return {{"id", id}, {"shape", {{"kind", "string"}}}, {"rules", std::move(rules)}};
}

json thing_doc(const std::string& id, json fields) {
  return {{"id", id}, {"fields", std::move(fields)}};
}

// The rule name has to be exactly this lower-case text to count as a dependency; the Dependencies
// tests show that a capital R makes the definition go unnoticed.
json conforms_to(const std::string& definition) {
  return {{"rule", "reference-conforms-to"}, {"definition", definition}};
}

// The error text is streamed only when the expectation fails, so error() is not called on a good
// result. After a failure the test carries on with an empty set instead of dereferencing a result
// that holds no value.
PackageSet set_of(const std::vector<json>& documents) {
  auto set = package_set_from_json(documents);
  EXPECT_TRUE(set.has_value()) << set.error();
  return set ? std::move(*set) : PackageSet{};
}

// Keeps the order of the documents, so comparing the result checks both membership and position.
std::vector<std::string> ids(const auto& documents) {
  std::vector<std::string> out;
  for (const auto& d : documents) out.push_back(d.id());
  return out;
}

TEST(PackageSetFind, VersionMatching) {
  auto set = set_of({profile_doc("@varirev/unit@1.0.0"), profile_doc("@varirev/unit@1.2.0"),
                     profile_doc("@varirev/other@2.0.0"), profile_doc("not an id"),
                     profile_doc("@varirev/down@1.5.0"), profile_doc("@varirev/down@1.1.0"),
                     profile_doc("@varirev/loose@3")});
  struct Case {
    const char* id;
    const char* found;  // null: none
  };
  // Scope and name are compared with case, and blanks around the requested id are ignored. Text
  // that does not have the form of an id finds nothing, even though a document with exactly the id
  // "not an id" is in the set.
  const Case cases[] = {
      {"@varirev/unit@1", "@varirev/unit@1.0.0"},
      {"@varirev/unit@1.x", "@varirev/unit@1.0.0"},
      {"@varirev/unit@1.2", "@varirev/unit@1.2.0"},
      {"@varirev/unit@1.2.*", "@varirev/unit@1.2.0"},
      {"@varirev/unit@1.3.0", nullptr},
      {"@varirev/unit@2", nullptr},
      {"@varirev/Unit@1", nullptr},
      {"@other/unit@1", nullptr},
      {"varirev/unit", nullptr},
      {"not an id", nullptr},
      {"@varirev/other@2.0.0", "@varirev/other@2.0.0"},
      {"@varirev/down@1", "@varirev/down@1.5.0"},  // the first inserted, neither lowest nor highest
      {"@varirev/loose@3.4.5", "@varirev/loose@3"},
      {"@varirev/loose@4", nullptr},
      {" @varirev/unit@1.2.0 ", "@varirev/unit@1.2.0"},
  };
  for (const auto& c : cases) {
    const Document* found = set.find(c.id);
    if (c.found == nullptr) {
      EXPECT_EQ(found, nullptr) << c.id;
    } else {
      // Has to be an ASSERT, because the next line dereferences found; a null would end the test
      // here.
      ASSERT_NE(found, nullptr) << c.id;
      EXPECT_EQ(found->id(), c.found) << c.id;
    }
  }
}

TEST(PackageSetInsert, ReplacesTheSameIdTextInPlace) {
  auto set = set_of({profile_doc("@varirev/unit@1.0.0"), profile_doc("@varirev/unit@1"),
                     profile_doc("@varirev/mass@1.0.0")});
  auto replacement = Document::from_json(thing_doc("@varirev/unit@1.0.0", json::array()));
  ASSERT_TRUE(replacement);
  set.insert(*replacement);
  EXPECT_EQ(ids(set.documents()),
            (std::vector<std::string>{"@varirev/unit@1.0.0", "@varirev/unit@1", "@varirev/mass@1.0.0"}));
  // The list of ids would look the same if the insert had been ignored. That the first document is
  // now a thing, where a profile stood before, proves that its content was exchanged.
  EXPECT_NE(set.documents()[0].thing_type(), nullptr);
  // The same from JSON: the later document takes the earlier place.
  auto from_json = set_of({profile_doc("@varirev/a@1.0.0"), profile_doc("@varirev/b@1.0.0"),
                           thing_doc("@varirev/a@1.0.0", json::array())});
  EXPECT_EQ(ids(from_json.documents()), (std::vector<std::string>{"@varirev/a@1.0.0", "@varirev/b@1.0.0"}));
  EXPECT_NE(from_json.documents()[0].thing_type(), nullptr);
}

// A set started from another reads that one's documents in place and never changes them: its own
// inserts take their places in the set alone, and resolving takes a copy of a base's thing.
TEST(PackageSetInsert, OnABaseSet) {
  // The label and the flow guide are there to be lost: if resolving moved them out of the base's
  // document instead of copying, the checks at the end would find them gone from the base.
  json thing = thing_doc("@varirev/t@1.0.0", json::array({{{"fieldId", "f"}, {"uses", "@varirev/mass@1"}}}));
  thing["label"] = "T";
  thing["flowGuides"] = json::array({{{"id", "g"}, {"steps", json::array()}}});
  auto base = std::make_shared<const PackageSet>(
      set_of({profile_doc("@varirev/unit@1.0.0"), profile_doc("@varirev/mass@1.0.0"), thing}));
  PackageSet set(base);
  // This id exists in the base, so the new document takes position 0 in the view of the derived
  // set. The next insert has a new id and goes to the end, after the base's three documents.
  set.insert(Document::from_json(thing_doc("@varirev/unit@1.0.0", json::array())).value());
  set.insert(Document::from_json(profile_doc("@varirev/new@1.0.0")).value());
  EXPECT_EQ(ids(set.documents()),
            (std::vector<std::string>{"@varirev/unit@1.0.0", "@varirev/mass@1.0.0", "@varirev/t@1.0.0",
                                      "@varirev/new@1.0.0"}));
  EXPECT_NE(set.documents()[0].thing_type(), nullptr);
  // Comparing addresses, not contents, shows that an untouched document is the base's own object
  // and not a copy.
  EXPECT_EQ(&set.documents()[1], &base->documents()[1]);
  EXPECT_NE(base->documents()[0].field_profile(), nullptr);
  EXPECT_EQ(base->documents().size(), 3u);

  // The set is handed over as an rvalue, which would allow resolve to take its documents apart.
  // The thing belongs to the shared base, however, so it must be copied there.
  auto resolved = resolve("@varirev/t@1.0.0", std::move(set));
  ASSERT_TRUE(resolved) << resolved.error();
  EXPECT_EQ(resolved->flow_guides.size(), 1u);
  EXPECT_EQ(resolved->label, "T");
  EXPECT_EQ(base->find("@varirev/t@1.0.0")->thing_type()->flowGuides.size(), 1u);
  EXPECT_EQ(base->find("@varirev/t@1.0.0")->thing_type()->label, "T");
}

TEST(PackageSetFromJson, EmptyAndFirstError) {
  auto empty = package_set_from_json({});
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->documents().empty());
  // One good document in front does not save the call: the result is either a whole set or an
  // error, never a partial set.
  auto bad = package_set_from_json({profile_doc("@varirev/a@1.0.0"), json::array(), json("x")});
  ASSERT_FALSE(bad);
  EXPECT_EQ(bad.error(), "document must be a JSON object");
}

// Within a field the `uses` id comes before the ids named by its rules, and fields follow in
// document order. Field a gives x, z and a second x that is dropped, and field b adds y. The rule
// without a definition in b adds nothing, and neither does the misspelt rule name in c, so q is
// absent.
TEST(Dependencies, DirectInFirstSeenOrder) {
  auto doc = Document::from_json(thing_doc(
      "@varirev/t@1.0.0",
      json::array(
          {{{"fieldId", "a"},
            {"uses", "@varirev/x@1"},
            {"rules", {conforms_to("@varirev/z@1"), conforms_to("@varirev/x@1")}}},
           {{"fieldId", "b"}, {"uses", "@varirev/y@1"}, {"rules", {{{"rule", "reference-conforms-to"}}}}},
           {{"fieldId", "c"},
            {"shape", {{"kind", "string"}}},
            {"rules", {{{"rule", "Reference-conforms-to"}, {"definition", "@varirev/q@1"}}}}}})));
  ASSERT_TRUE(doc) << doc.error();
  EXPECT_EQ(direct_dependencies(*doc),
            (std::vector<std::string>{"@varirev/x@1", "@varirev/z@1", "@varirev/y@1"}));
  std::vector<std::string> list{"a"};
  push_unique(list, "a");
  push_unique(list, "b");
  EXPECT_EQ(list, (std::vector<std::string>{"a", "b"}));
}

TEST(Dependencies, MissingInVisitingOrder) {
  // X is present and names Z; Y is missing. Y is pushed last, so it is found first.
  auto set =
      set_of({thing_doc("@varirev/t@1.0.0", json::array({{{"fieldId", "a"}, {"uses", "@varirev/x@1.0.0"}},
                                                         {{"fieldId", "b"}, {"uses", "@varirev/y@1.0.0"}}})),
              profile_doc("@varirev/x@1.0.0", json::array({conforms_to("@varirev/z@1.0.0")}))});
  EXPECT_EQ(missing_dependencies("@varirev/t@1.0.0", set),
            (std::vector<std::string>{"@varirev/y@1.0.0", "@varirev/z@1.0.0"}));
  // The starting id is itself looked up, so an absent root is reported like an absent dependency,
  // in the text the caller gave.
  EXPECT_EQ(missing_dependencies("@varirev/absent@1", set), std::vector<std::string>{"@varirev/absent@1"});
  auto closed = closure("@varirev/t@1.0.0", set);
  ASSERT_FALSE(closed);
  // closure fails with the same list, in the same order, that missing_dependencies returns;
  // technically_verify puts a prefix on each entry.
  EXPECT_EQ(closed.error(), (std::vector<std::string>{"@varirev/y@1.0.0", "@varirev/z@1.0.0"}));
  auto verified = technically_verify("@varirev/t@1.0.0", set);
  ASSERT_FALSE(verified);
  EXPECT_EQ(verified.error(), (std::vector<std::string>{"missing dependency: @varirev/y@1.0.0",
                                                        "missing dependency: @varirev/z@1.0.0"}));
  EXPECT_EQ(technically_verify("nothing", set).error(),
            std::vector<std::string>{"missing dependency: nothing"});
}

// The thing uses the profile under two texts, "1.0.0" and "1", and the profile points back to the
// thing. Both texts lead to one document, which the closure lists once, and the walk must
// recognise visited documents to end at all.
TEST(Dependencies, CycleTerminatesAndClosureHoldsEachDocumentOnce) {
  auto set =
      set_of({profile_doc("@varirev/p@1.0.0", json::array({conforms_to("@varirev/t@1.0.0")})),
              thing_doc("@varirev/t@1.0.0", json::array({{{"fieldId", "a"}, {"uses", "@varirev/p@1.0.0"}},
                                                         {{"fieldId", "b"}, {"uses", "@varirev/p@1"}}}))});
  EXPECT_TRUE(missing_dependencies("@varirev/t@1.0.0", set).empty());
  auto closed = closure("@varirev/t@1.0.0", set);
  ASSERT_TRUE(closed);
  EXPECT_EQ(ids(*closed), (std::vector<std::string>{"@varirev/t@1.0.0", "@varirev/p@1.0.0"}));
  EXPECT_TRUE(technically_verify("@varirev/t@1.0.0", set));
  // A profile is accepted as the root here, although resolve refuses one with "not found" because
  // it wants a thing type.
  EXPECT_TRUE(technically_verify("@varirev/p@1", set));
}

TEST(Dependencies, ClosureFollowsVisitingOrder) {
  auto set = set_of(
      {thing_doc("@varirev/root@1.0.0", json::array({{{"fieldId", "a"}, {"uses", "@varirev/a@1.0.0"}},
                                                     {{"fieldId", "b"}, {"uses", "@varirev/b@1.0.0"}},
                                                     // a repeat keeps the first place of a
                                                     {{"fieldId", "c"}, {"uses", "@varirev/a@1.0.0"}}})),
       profile_doc("@varirev/a@1.0.0", json::array({conforms_to("@varirev/c@1.0.0")})),
       profile_doc("@varirev/b@1.0.0", json::array({conforms_to("@varirev/c@1.0.0")})),
       profile_doc("@varirev/c@1.0.0")});
  // The root pushes a and then b, so b is taken first and brings in c. Then a is taken, and its
  // own reference to c adds nothing, which gives root, b, c, a.
  auto closed = closure("@varirev/root@1.0.0", set);
  ASSERT_TRUE(closed);
  EXPECT_EQ(ids(*closed), (std::vector<std::string>{"@varirev/root@1.0.0", "@varirev/b@1.0.0",
                                                    "@varirev/c@1.0.0", "@varirev/a@1.0.0"}));
}

// The profile lies underneath and the field on top. Lists are joined with the profile's entries
// first, while single values such as shape and help are replaced when the field gives its own and
// inherited otherwise, as label is.
TEST(Resolve, FoldsProfilesIntoFields) {
  auto set = set_of({
      thing_doc(
          "@varirev/order@1.0.0",
          json::array(
              {{{"fieldId", "status"},
                {"uses", "@varirev/status@1"},
                {"shape", {{"kind", "integer"}}},
                {"rules", {{{"rule", "length"}, {"max", 3}}}},
                {"capabilities", {{{"capability", "own"}}}},
                {"options", {"a", "b"}},
                {"required", true},
                {"help", "own help"}},
               {{"fieldId", "note"}, {"shape", {{"kind", "string"}}}, {"required", false}, {"label", "Note"}},
               {{"fieldId", "again"},
                {"shape", {{"kind", "string"}}},
                {"rules", {{{"rule", "required"}, {"level", "warning"}}}},
                {"required", true}}})),
      json{{"id", "@varirev/status@1.0.0"},
           {"shape", {{"kind", "string"}}},
           {"rules", {{{"rule", "pattern"}, {"pattern", "x"}}}},
           {"capabilities", {{{"capability", "profiled"}}}},
           {"label", "Status"},
           {"help", "profile help"}},
  });
  auto resolved = resolve("@varirev/order@1.0.0", set);
  ASSERT_TRUE(resolved) << resolved.error();
  ASSERT_EQ(resolved->fields.size(), 3u);
  const auto& status = resolved->fields[0];
  EXPECT_EQ(status.shape, Shape(Shape::Kind::Integer));
  std::vector<std::string> kinds;
  for (const auto& r : status.rules) kinds.push_back(r.rule);
  // After the profile's pattern and the field's own length, the `options` list is turned into a
  // one-of rule and `required: true` into a required rule, in that order.
  EXPECT_EQ(kinds, (std::vector<std::string>{"pattern", "length", "one-of", "required"}));
  EXPECT_EQ(status.rules[2], (Rule{.rule = "one-of", .options = std::vector<json>{"a", "b"}}));
  EXPECT_EQ(status.rules[3], (Rule{.rule = "required"}));
  ASSERT_EQ(status.capabilities.size(), 2u);
  EXPECT_EQ(status.capabilities[0].capability, "profiled");
  EXPECT_EQ(status.capabilities[1].capability, "own");
  EXPECT_EQ(status.label, "Status");
  EXPECT_EQ(status.help, "own help");
  // Holds the id of the document that was found, not the "@varirev/status@1" written in the field.
  EXPECT_EQ(status.profile_id, "@varirev/status@1.0.0");
  EXPECT_TRUE(resolved->fields[1].rules.empty());
  EXPECT_EQ(resolved->fields[1].profile_id, std::nullopt);
  ASSERT_EQ(resolved->fields[2].rules.size(), 1u);
  // The field already has a required rule at warning level, so `required: true` neither adds a
  // second one nor raises the level.
  EXPECT_EQ(resolved->fields[2].rules[0].level, EnforcementLevel::Warning);
}

// "@varirev/x@1" matches the thing 1.0.0, inserted before the profile 1.1.0. The lookup goes by id
// and not by kind, so the field counts as having no profile. The last case shows that the message
// quotes the requested id with its leading blank.
TEST(Resolve, Errors) {
  auto set = set_of({
      thing_doc("@varirev/t@1.0.0", json::array({{{"fieldId", "a"}, {"uses", "@varirev/x@1"}}})),
      thing_doc("@varirev/x@1.0.0", json::array()),
      profile_doc("@varirev/x@1.1.0"),
      thing_doc("@varirev/bare@1.0.0", json::array({{{"fieldId", "n"}}})),
      profile_doc("@varirev/p@1.0.0"),
  });
  struct Case {
    const char* id;
    const char* error;
  };
  const Case cases[] = {
      {"@varirev/t@1.0.0", "field 'a' uses profile '@varirev/x@1' which is missing from the package set"},
      {"@varirev/bare@1", "field 'n' has neither a `uses` profile nor an inline `shape`"},
      {"@varirev/p@1.0.0", "Thing type '@varirev/p@1.0.0' not found in package set"},
      {" @varirev/none@1", "Thing type ' @varirev/none@1' not found in package set"},
  };
  for (const auto& c : cases) {
    auto resolved = resolve(c.id, set);
    ASSERT_FALSE(resolved) << c.id;
    EXPECT_EQ(resolved.error(), c.error);
  }
  // The dependency walk finds a document for "@varirev/x@1" and reports nothing missing. The
  // failure comes from resolving, and its message is passed on as a single entry without the
  // "missing dependency" prefix.
  EXPECT_EQ(technically_verify("@varirev/t@1.0.0", set).error(),
            std::vector<std::string>{
                "field 'a' uses profile '@varirev/x@1' which is missing from the package set"});
  EXPECT_EQ(technically_verify("@varirev/bare@1.0.0", set).error(),
            std::vector<std::string>{"field 'n' has neither a `uses` profile nor an inline `shape`"});
}

}  // namespace
}  // namespace definition_kernel
