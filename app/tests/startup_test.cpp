/*
 * Checks that the data root follows from the environment alone, passed in as a map so the test's
 * own variables play no part. An absolute XDG_DATA_HOME wins. Next comes a non-empty HOME with
 * .local/share, and last a fixed relative path.
 */
#include <gtest/gtest.h>

#include "dodozir_avezedi_vid/startup.hpp"
#include "platform/env.hpp"

namespace {

using dodozir_avezedi_vid::resolve_data_root;

TEST(DataRoot, XdgRulesThenTheRelativeFallback) {
  const std::string id = TV_APP_ID;
  struct Case {
    std::map<std::string, std::string, std::less<>> env;
    std::string expected;
  };
  // A relative rel/data counts as unset, so HOME decides.
  const Case cases[] = {
      {{{"XDG_DATA_HOME", "/x/data"}, {"HOME", "/home/u"}}, "/x/data/" + id},
      {{{"XDG_DATA_HOME", "rel/data"}, {"HOME", "/home/u"}}, "/home/u/.local/share/" + id},
      {{{"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}}, "/home/u/.local/share/" + id},
      {{{"HOME", "/home/u"}}, "/home/u/.local/share/" + id},
      {{{"XDG_DATA_HOME", "rel"}}, "./zuvadod-uzeruvu-devo"},
      {{{"HOME", ""}}, "./zuvadod-uzeruvu-devo"},
      {{}, "./zuvadod-uzeruvu-devo"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolve_data_root(platform::env::from_map(c.env)).string(), c.expected);
  }
}

}  // namespace
