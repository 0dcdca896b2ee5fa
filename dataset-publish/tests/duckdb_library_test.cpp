#include "dataset_publish/duckdb_library.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "dataset_publish/query.hpp"
#include "plane_fixtures.hpp"

namespace {

using namespace plane_test;
using ::testing::HasSubstr;

// Checked in a freshly started copy of this test program (the threadsafe death-test style runs the
// test again from its start), so no earlier test can have loaded the library already.
TEST(DuckdbLibrary, LoadedByTheFirstQueryAndNotBefore) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        if (duckdb_library::is_loaded()) std::_Exit(1);
        TempDir dir;
        auto store = std::make_shared<FsObjectStore>(dir / "s3", "public-listings");
        DatasetCatalog catalog{dir / "catalog"};
        if (!Publisher{catalog, store}.publish_workflow_runs(fixture_workflow_runs())) std::_Exit(2);
        if (duckdb_library::is_loaded()) std::_Exit(3);
        if (!AnalyticsQuery{catalog, *store}.form_box_stats("@varirev/economic-intent@1.0.0")) std::_Exit(4);
        std::_Exit(duckdb_library::is_loaded() ? 0 : 5);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(DuckdbLibrary, AMissingLibraryIsAnErrorText) {
  auto loaded = duckdb_library::load_from("/nonexistent/libduckdb.so");
  ASSERT_FALSE(loaded);
  EXPECT_THAT(loaded.error(), HasSubstr("could not load the DuckDB library: /nonexistent/libduckdb.so"));
}

}  // namespace
