// Writes every document the program carries (the built-in definitions, then the documents of the five
// packs) as one JSON array, so the front end's tests run over the very documents users open.

#include <cstdio>
#include <string>
#include <vector>

#include "definition_kernel/packs/bike_shop_pack.hpp"
#include "definition_kernel/packs/community_pack.hpp"
#include "definition_kernel/packs/local_pie_shop_pack.hpp"
#include "definition_kernel/packs/sprint_delivery_pack.hpp"
#include "definition_kernel/packs/webshop_pack.hpp"
#include "platform/fs.hpp"
#include "platform/json_text.hpp"
#ifdef TV_HAS_BUILTIN_DEFINITIONS
#include "definition_kernel/packs/pack_data.hpp"
#endif

namespace {

using json = nlohmann::json;

// Appends in the order given. The target has to be an array, as push_back throws on a json value
// of another kind such as a string.
void append(json& out, const std::vector<json>& documents) {
  for (const json& document : documents) out.push_back(document);
}

// Without TV_HAS_BUILTIN_DEFINITIONS this adds nothing and still succeeds, so the output then
// starts with the community documents.
bool append_builtin_definitions([[maybe_unused]] json& out) {
#ifdef TV_HAS_BUILTIN_DEFINITIONS
  auto parsed = platform::json_text::parse(definition_kernel::pack_data::builtin_definitions_json());
  // The parse result is tested first, because is_array() can only be asked of a value that was
  // read.
  if (!parsed || !parsed->is_array()) {
    std::fprintf(stderr, "builtin_definitions.json is not a JSON array: %s\n",
                 parsed ? "another kind" : parsed.error().c_str());
    return false;
  }
  for (const json& document : *parsed) out.push_back(document);
#endif
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Exit code 2 means wrong usage; 1 means that reading or writing failed.
  if (argc != 2) {
    std::fprintf(stderr, "usage: export_ui_fixtures OUTPUT.json\n");
    return 2;
  }
  using namespace definition_kernel;
  json documents = json::array();
  // Stops before the target is touched, so a bad definitions text leaves an earlier output file as
  // it was.
  if (!append_builtin_definitions(documents)) return 1;
  append(documents, community_pack::all_documents());
  append(documents, local_pie_shop_pack::pack_owned_documents());
  append(documents, sprint_delivery_pack::pack_owned_documents());
  append(documents, bike_shop_pack::pack_owned_documents());
  append(documents, webshop_pack::pack_owned_documents());
  const platform::fs::Path target(argv[1]);
  // Comes before the write, so that the target may lie in a directory that does not exist yet.
  if (auto made = platform::fs::create_directories(target.parent_path()); !made) {
    std::fprintf(stderr, "%s\n", made.error().text.c_str());
    return 1;
  }
  if (auto written = platform::fs::replace_file(target, platform::json_text::write_compact(documents)); !written) {
    std::fprintf(stderr, "%s\n", written.error().text.c_str());
    return 1;
  }
  return 0;
}
