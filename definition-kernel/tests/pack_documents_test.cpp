// Every document the five packs hand out is a definition the model reads, and
// its guides are sound.

#include <gtest/gtest.h>

#include "definition_kernel/packs/bike_shop_pack.hpp"
#include "definition_kernel/packs/community_pack.hpp"
#include "definition_kernel/model/document.hpp"
#include "definition_kernel/engine/guide.hpp"
#include "definition_kernel/packs/local_pie_shop_pack.hpp"
#include "definition_kernel/packs/sprint_delivery_pack.hpp"
#include "definition_kernel/packs/webshop_pack.hpp"

namespace {

using namespace definition_kernel;

// The expected count catches a document that is dropped or added, which the checks on single
// documents could not notice.
struct PackDocuments {
  const char *pack;
  std::vector<json> documents;
  std::size_t count;
};

TEST(PackDocuments, EveryDocumentReadsAndItsGuidesValidate) {
  const PackDocuments packs[] = {
      {"community", community_pack::all_documents(), 161},
      {"local pie shop", local_pie_shop_pack::pack_owned_documents(), 9},
      {"sprint delivery", sprint_delivery_pack::pack_owned_documents(), 13},
      {"bike shop", bike_shop_pack::pack_owned_documents(), 34},
      {"webshop", webshop_pack::pack_owned_documents(), 19},
  };
  for (const auto &[pack, documents, count] : packs) {
    EXPECT_EQ(documents.size(), count) << pack;
    for (const json &document : documents) {
      // The id comes from the raw JSON, so a document that fails to read can still be named in the
      // message.
      const std::string id = document.value("id", std::string("<no id>"));
      auto read = Document::from_json(document);
      // This is fatal because the lines below use the value that was read; one unreadable document
      // therefore also ends the check of the packs after it.
      ASSERT_TRUE(read.has_value())
          << pack << " " << id << ": " << read.error();
      const ThingTypeVersion *thing = read->thing_type();
      if (thing == nullptr)
        continue; // the measured-quantity field profile
      // Guide issues are reported without stopping, so one run lists them for all the documents it
      // reaches.
      for (const GuideIssue &issue : validate_thing_guides(*thing))
        ADD_FAILURE() << pack << " " << id << ": " << issue.path << ": "
                      << issue.message;
    }
  }
}

} // namespace
