// Writes seeds for the router fuzz target from every document the program carries (the built-in
// definitions and the documents of the packs), so that fuzzing starts where the program works: each
// document validated, hashed and published locally twice (the second a version bump), and each one
// with a FlowGuide (a process) published to the registry and withdrawn again, and started as a
// session and walked to its end, the way the Test Runner walks it.
// The walk is run here on a data root of its own, so that every decision a seed takes is one the
// session offered, with a value of its shape in every field that blocked it.
//
// Usage: router_seeds OUTPUT_FOLDER (emptied first). Seeds depend only on the carried documents.

#include <stdlib.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "definition_kernel/engine/resolve.hpp"
#include "dodozir_avezedi_vid/app_state.hpp"
#include "dodozir_avezedi_vid/builtin_library.hpp"
#include "dodozir_avezedi_vid/session_commands.hpp"
#include "dodozir_avezedi_vid/startup.hpp"
#include "dodozir_avezedi_vid/store.hpp"
#include "platform/json_text.hpp"

namespace {

namespace fs = std::filesystem;
namespace app = dodozir_avezedi_vid;
namespace dk = definition_kernel;
using json = nlohmann::json;

// As the router fuzz target splits an input into calls.
constexpr char call_separator = '\x1e';
// Longer walks repeat what the first steps reached.
constexpr std::size_t max_walk_steps = 16;
constexpr std::size_t max_registry_closure = 6;

std::string call_text(std::string_view command, const json& args) {
  return std::string(command) + "\n" + platform::json_text::write_compact(args);
}

std::string text_of(const app::CommandValue& value) {
  if (const auto* written = std::get_if<app::WrittenJson>(&value)) return written->text;
  return platform::json_text::write_compact(std::get<app::ordered_json>(value));
}

std::optional<json> answer_of(const app::CommandResult& result) {
  if (!result) return std::nullopt;
  auto parsed = platform::json_text::parse(text_of(*result));
  if (!parsed) return std::nullopt;
  return std::move(*parsed);
}

// The plainest value of a shape; a record with every member.
json sample(const dk::Shape& shape) {
  switch (shape.kind) {
    case dk::Shape::Kind::Null: return nullptr;
    case dk::Shape::Kind::Boolean: return true;
    case dk::Shape::Kind::Integer: return 1;
    case dk::Shape::Kind::Decimal: return 1.5;
    case dk::Shape::Kind::String:
    case dk::Shape::Kind::ThingReference: return "seed";
    case dk::Shape::Kind::Timestamp: return "2024-01-01T00:00:00Z";
    case dk::Shape::Kind::Record: {
      json record = json::object();
      for (const auto& [name, member] : shape.fields) record[name] = sample(member);
      return record;
    }
    case dk::Shape::Kind::List: return json::array({sample(*shape.items)});
  }
  return nullptr;
}

// A value for each field of the resolved document, as its valueJson text: the first option it
// allows, or the plainest value of its shape.
std::map<std::string, std::string> sample_values(const app::AppState& state, const json& document) {
  std::map<std::string, std::string> values;
  auto set = app::local_package_set(state.store, document);
  if (!set) return values;
  const auto resolved = dk::resolve(document.value("id", ""), *set);
  if (!resolved) return values;
  for (const dk::ResolvedField& field : resolved->fields) {
    json value = sample(field.shape);
    for (const dk::Rule& rule : field.rules)
      if (rule.rule == "one-of" && !rule.path && rule.options && !rule.options->empty())
        value = rule.options->front();
    values.emplace(field.field_id, platform::json_text::write_compact(value));
  }
  return values;
}

const json* first_enabled_decision(const json& form) {
  const auto decisions = form.find("decisions");
  if (decisions == form.end() || !decisions->is_array()) return nullptr;
  for (const json& decision : *decisions)
    if (decision.value("enabled", false)) return &decision;
  return decisions->empty() ? nullptr : &decisions->front();
}

// The path a decision takes: its own, else the first choice its FormBox offers.
std::optional<std::vector<std::string>> advance_for(const json& form, const json& decision) {
  for (const json& target : decision.value("advanceTo", json::array()))
    return std::vector{target.get<std::string>()};
  for (const json& box : form.value("activeBoxes", json::array())) {
    if (box.value("id", "") != decision.value("fromFormBox", "")) continue;
    for (const json& option : box.value("choiceOptions", json::array())) return std::vector{option.value("to", "")};
  }
  return std::nullopt;
}

// A value for each field that blocks `decision`.
std::vector<app::FieldPatchIn> patches_for(const json& decision, const std::map<std::string, std::string>& values) {
  std::vector<app::FieldPatchIn> patches;
  std::set<std::string> patched;
  for (const json& violation : decision.value("blocking", json::array())) {
    const std::string id = violation.value("fieldId", "");
    const auto value = values.find(id);
    if (value != values.end() && patched.insert(id).second) patches.push_back({id, value->second});
  }
  return patches;
}

json patches_json(const std::vector<app::FieldPatchIn>& patches) {
  json out = json::array();
  for (const auto& patch : patches) out.push_back({{"fieldId", patch.field_id}, {"valueJson", *patch.value_json}});
  return out;
}

// The calls of a session started on `document`, its first form staged with a value in every field
// and walked by its first enabled decisions, ending each wait it meets; the walk stops at the run's end or at a decision that is not applied.
std::vector<std::string> walk(app::AppState& state, const json& document) {
  std::vector<std::string> calls{call_text("session_start", {{"document", document}, {"fieldsJson", nullptr}})};
  const auto started = answer_of(app::session_start(state, document, std::nullopt));
  if (!started || !started->is_array() || started->size() != 2) return calls;
  const std::string id = (*started)[0].get<std::string>();
  const auto values = sample_values(state, document);
  json form = (*started)[1];
  // Every field of the first form staged once, so that each value is checked against its rules.
  std::vector<app::FieldPatchIn> staged;
  for (const json& field : form.value("fields", json::array()))
    if (const auto value = values.find(field.value("fieldId", "")); value != values.end())
      staged.push_back({value->first, value->second});
  if (!staged.empty())
    calls.push_back(call_text("session_stage", {{"sessionId", "@session"}, {"patches", patches_json(staged)}}));
  for (std::size_t step = 0; step < max_walk_steps; ++step) {
    const json* decision = first_enabled_decision(form);
    if (decision == nullptr) break;
    const auto patches = patches_for(*decision, values);
    const auto advance_to = advance_for(form, *decision);
    const std::string decision_id = decision->value("id", "");
    calls.push_back(call_text("session_apply", {{"sessionId", "@session"},
                                                {"decisionId", decision_id},
                                                {"patches", patches_json(patches)},
                                                {"selectedAdvanceTo", advance_to ? json(*advance_to) : json(nullptr)}}));
    const auto applied = answer_of(app::session_apply(state, id, decision_id, patches, advance_to));
    if (!applied || !applied->value("applied", false)) break;
    form = applied->value("form", json::object());
    for (const json& intent : applied->value("triggerIntents", json::array())) {
      if (intent.value("mode", "") != "wait") continue;
      const std::string box = intent.value("fromFormBox", "");
      calls.push_back(call_text("session_resolve_wait", {{"sessionId", "@session"}, {"formBoxId", box}}));
      if (const auto ended = answer_of(app::session_resolve_wait(state, id, box)))
        form = ended->value("form", json::object());
    }
    if (applied->value("runCompleted", false)) break;
  }
  calls.push_back(call_text("session_form", {{"sessionId", "@session"}}));
  return calls;
}

std::size_t closure_size(const app::AppState& state, const json& document) {
  auto set = app::local_package_set(state.store, document);
  if (!set) return 0;
  const auto closure = dk::closure(document.value("id", ""), *set);
  return closure ? closure->size() : 0;
}

std::string joined(const std::vector<std::string>& calls) {
  std::string out;
  for (const std::string& call : calls) {
    if (!out.empty()) out += call_separator;
    out += call;
  }
  return out;
}

// The document's id as a file name: letters, digits, '.' and '-' kept, everything else '_'.
std::string file_name(std::string_view prefix, const std::string& id) {
  std::string name(prefix);
  name += '-';
  for (const char c : id) name += std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' ? c : '_';
  return name;
}

bool write(const fs::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary);
  out << bytes;
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: router_seeds OUTPUT_FOLDER\n");
    return 2;
  }
  const fs::path folder = argv[1];
  fs::remove_all(folder);
  fs::create_directories(folder);

  auto documents = app::all_std_lib_docs();
  if (!documents) {
    std::fprintf(stderr, "%s\n", documents.error().c_str());
    return 1;
  }
  char pattern[] = "/tmp/router-seeds-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) return 1;
  const fs::path root = pattern;
  webview_shell::StateRegistry states;
  if (auto started = app::startup_hook(root / "root", platform::env::from_map({}), states); !started) {
    std::fprintf(stderr, "%s\n", started.error().c_str());
    return 1;
  }
  app::AppState& state = *states.get<app::AppState>();

  bool ok = true;
  for (const json& document : *documents) {
    const std::string id = document.value("id", "");
    const json args = {{"document", document}};
    ok &= write(folder / file_name("validate", id), call_text("validate_document", args));
    ok &= write(folder / file_name("hash", id), call_text("canonical_hash", args));
    // Published twice: the second finds its version taken and bumps it.
    ok &= write(folder / file_name("publish", id), joined({call_text("publish_local", args), call_text("publish_local", args)}));
    if (!document.contains("flowGuides")) continue;
    // A registry publish does the local one first and then sends every document of the closure:
    // processes with small closures reach its own part without repeating the large ones' requests.
    if (closure_size(state, document) <= max_registry_closure)
      ok &= write(folder / file_name("registry", id),
                  joined({call_text("publish_to_registry", args),
                          call_text("unpublish_from_registry", {{"packageId", id}})}));
    ok &= write(folder / file_name("walk", id), joined(walk(state, document)));
  }
  fs::remove_all(root);
  if (!ok) std::fprintf(stderr, "cannot write the seeds into %s\n", folder.c_str());
  return ok ? 0 : 1;
}
