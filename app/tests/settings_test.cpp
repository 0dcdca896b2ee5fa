/*
 * Checks how registry settings are cleaned up, stored and resolved. URL normalisation is a plain
 * function and is tested on a table without a store. The other tests put a settings.json under the
 * fixture's root, or let the store save one, and then read it back through the store. Loading
 * reports a bad file as an error, whereas resolving passes over it and goes on to the environment
 * and then the default. Saving always leaves a URL in the file, which is why it ends the influence
 * of the environment.
 */
#include "dodozir_avezedi_vid/settings.hpp"

#include <gmock/gmock.h>
#include <sys/stat.h>

#include "store_fixture.hpp"

namespace {

using namespace store_test;
using dodozir_avezedi_vid::normalize_registry_url;
using dodozir_avezedi_vid::RegistryDefaults;
using dodozir_avezedi_vid::VeldricSettings;
using ::testing::HasSubstr;
using ::testing::Not;

// The first value is the endpoint used when no URL is given. The second is the domain whose
// subdomains are moved from http to https.
const RegistryDefaults defaults{"https://registry.home.test", "home.test"};

using Settings = StoreTest;

TEST(RegistryUrl, Normalising) {
  // Outer white space, Unicode spaces included, and trailing slashes go first; if nothing is left,
  // the default endpoint is used. A text without a scheme gets https. Plain http becomes https
  // only for a subdomain of home.test without a port: the host is compared without regard to case,
  // but an upper-case HTTP is left alone. Neither home.test itself nor evilhome.test counts as a
  // subdomain, so a dot must come before the domain.
  const std::pair<const char*, const char*> cases[] = {
      {"  https://r.example/api///  ", "https://r.example/api"},
      {"", "https://registry.home.test"},
      {" / ", "https://registry.home.test"},
      {"r.example:8443/x", "https://r.example:8443/x"},
      {"http://other.org", "http://other.org"},
      {"http://API.Home.Test/Path", "https://API.Home.Test/Path"},
      {"http://a.home.test:8080", "http://a.home.test:8080"},
      {"http://user@a.home.test", "https://user@a.home.test"},
      {"HTTP://a.home.test", "HTTP://a.home.test"},
      {"http://home.test", "http://home.test"},
      {"http://evilhome.test", "http://evilhome.test"},
      {"ftp://x", "ftp://x"},
      {"\u00a0https://r.example/\u3000", "https://r.example"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(normalize_registry_url(input, defaults), expected) << input;
  EXPECT_EQ(RegistryDefaults::built_in().endpoint, "https://registry.tarnivo.example");
}

TEST_F(Settings, ReadingAndItsErrors) {
  EXPECT_EQ(store().load_settings().value().to_json(), VeldricSettings{}.to_json());
  const fs::path file = root / "settings.json";
  struct Case {
    std::string text;
    std::string token;  // or the error's part
    std::string url;
    bool ok;
  };
  // Loading keeps values as written, spaces included. Missing keys become empty, unknown keys are
  // ignored, and an array fills the token first and then the URL. A repeated key, a wrong type,
  // trailing text or invalid UTF-8 is an error.
  const Case cases[] = {
      {"{}", "", "", true},
      {R"({"registryUrl": " x ", "other": 1, "registryPublishToken": " t "})", " t ", " x ", true},
      {R"(["t"])", "t", "", true},
      {R"(["t", "u"])", "t", "u", true},
      {R"({"registryUrl": "a", "registryUrl": "b"})", "duplicate field `registryUrl`", "", false},
      {R"({"registryUrl": 5})", "invalid type: integer, expected a string", "", false},
      {"[]x", "line 1", "", false},
      {"7", "invalid type: integer, expected struct VeldricSettings", "", false},
      {"\xff", "stream did not contain valid UTF-8", "", false},
      {R"({"registryPublishToken": "s3cr3t-t0ken)", "line 1", "", false},
      {R"({"registryPublishToken": "s3cr3t-t0ken" "registryUrl": 1})", "line 1", "", false},
  };
  for (const auto& c : cases) {
    write(file, c.text);
    auto loaded = store().load_settings();
    if (c.ok) {
      // ASSERT is needed before loaded is dereferenced below. The error text is evaluated only if
      // the assertion fails, that is, when there is an error to read.
      ASSERT_TRUE(loaded) << c.text << ": " << loaded.error();
      EXPECT_EQ(loaded->registryPublishToken, c.token);
      EXPECT_EQ(loaded->registryUrl, c.url);
    } else {
      ASSERT_FALSE(loaded) << c.text;
      EXPECT_THAT(loaded.error(), HasSubstr(c.token));
      // Two of the malformed rows contain this token, so a parser message that quoted its input
      // would be caught here.
      EXPECT_THAT(loaded.error(), Not(HasSubstr("s3cr3t")));
    }
  }
  fs::remove(file);
  // Opening a directory for reading works on Linux and the read itself then fails, so the error
  // has to come from that later step.
  fs::create_directory(file);
  EXPECT_EQ(store().load_settings().error(), "Is a directory (os error 21)");
}

TEST_F(Settings, SavingTrimsNormalisesAndKeepsTheFilePrivate) {
  const fs::path file = root / "settings.json";
  // The file exists with wider permissions before the save, so the mode check below covers
  // replacing a file and not just creating one.
  write(file, "{}");
  ::chmod(file.c_str(), 0644);
  store().save_settings(VeldricSettings{"  tok  ", "r.example/"}, defaults).value();
  // Compares the exact text: two-space indent, token before URL and no newline at the end.
  EXPECT_EQ(read(file), "{\n  \"registryPublishToken\": \"tok\",\n  \"registryUrl\": \"https://r.example\"\n}");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // An empty URL is stored as the default endpoint.
  store().save_settings(VeldricSettings{"", " "}, defaults).value();
  EXPECT_EQ(store().load_settings().value().registryUrl, "https://registry.home.test");
}

TEST_F(Settings, ResolutionPrecedence) {
  struct Case {
    const char* name;
    // No value means there is no file at all, as opposed to one that is blank or malformed.
    std::optional<std::string> file;
    std::map<std::string, std::string, std::less<>> env;
    std::string url;
    std::string token;
  };
  // The URL is normalised whichever source it comes from. The token is trimmed only when it comes
  // from the file: a stored " f " gives "f", but " e " from the environment keeps its spaces, and
  // so does one made of spaces alone.
  const Case cases[] = {
      {"nothing anywhere", std::nullopt, {}, "https://registry.home.test", ""},
      {"the environment",
       std::nullopt,
       {{"TARNIVO_REGISTRY_URL", " http://x.home.test/ "}, {"TARNIVO_REGISTRY_PUBLISH_TOKEN", " e "}},
       "https://x.home.test",
       " e "},
      {"the file over the environment",
       R"({"registryUrl": " r.example ", "registryPublishToken": " f "})",
       {{"TARNIVO_REGISTRY_URL", "e.example"}, {"TARNIVO_REGISTRY_PUBLISH_TOKEN", "e"}},
       "https://r.example",
       "f"},
      {"blank stored values count as none",
       R"({"registryUrl": "  ", "registryPublishToken": "\t"})",
       {{"TARNIVO_REGISTRY_URL", "e.example"}, {"TARNIVO_REGISTRY_PUBLISH_TOKEN", "  "}},
       "https://e.example",
       "  "},
      {"a malformed file counts as none",
       "{",
       {{"TARNIVO_REGISTRY_URL", "e.example"}, {"TARNIVO_REGISTRY_PUBLISH_TOKEN", "e"}},
       "https://e.example",
       "e"},
      {"blank or non-UTF-8 variables count as unset",
       std::nullopt,
       {{"TARNIVO_REGISTRY_URL", " "}, {"TARNIVO_REGISTRY_PUBLISH_TOKEN", "\xff"}},
       "https://registry.home.test",
       ""},
  };
  store();
  for (const auto& c : cases) {
    // Clears the file left by the previous row; removing one that is not there is no error.
    fs::remove(root / "settings.json");
    if (c.file) write(root / "settings.json", *c.file);
    auto env = platform::env::from_map(c.env);
    EXPECT_EQ(store().resolve_registry_url(env, defaults), c.url) << c.name;
    EXPECT_EQ(store().resolve_registry_publish_token(env), c.token) << c.name;
  }
  // After saving an empty URL the environment is no longer consulted.
  store().save_settings(VeldricSettings{}, defaults).value();
  EXPECT_EQ(store().resolve_registry_url(platform::env::from_map({{"TARNIVO_REGISTRY_URL", "e.example"}}), defaults),
            "https://registry.home.test");
}

}  // namespace
