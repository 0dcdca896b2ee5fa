// The registry client against a fake registry over real HTTP on loopback.
#include "dodozir_avezedi_vid/registry.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <openssl/pem.h>

#include <functional>

#include "definition_kernel/model/canonical.hpp"
#include "dodozir_avezedi_vid/http_status.hpp"
#include "dodozir_avezedi_vid/public_roots.hpp"
#include "fake_registry.hpp"
#include "loopback_tls.hpp"
#include "temp_dir.hpp"

namespace {

using namespace dodozir_avezedi_vid;
using fake_registry::FakeRegistry;
using testing::HasSubstr;
using testing::Not;
using Lines = std::vector<std::string>;

// The environment is empty unless a test gives one, so variables of the test process, such as a
// proxy, do not reach the client through this configuration.
RegistryClientConfig config_for(std::string base_url, std::string token = "",
                                std::map<std::string, std::string, std::less<>> environment = {}) {
  return {std::move(base_url), std::move(token), platform::env::from_map(std::move(environment))};
}

// A field profile has a shape and names no other package, so it is a leaf among the dependencies.
json profile(const std::string& id) {
  return {{"id", id}, {"shape", {{"kind", "string"}}}};
}

// Each entry of uses becomes one field and so one dependency, in the given order. The field ids
// are numbered from the count so far: f0, f1 and so on.
json thing(const std::string& id, const std::vector<std::string>& uses) {
  json fields = json::array();
  for (const auto& dependency : uses)
    fields.push_back({{"fieldId", "f" + std::to_string(fields.size())}, {"uses", dependency}});
  return {{"id", id}, {"label", "Thing"}, {"fields", fields}, {"flowGuides", json::array()}};
}

// Returns the uploads in the order they arrived and leaves the lookups out, so the result can be
// compared with the expected order of packages.
std::vector<std::string> post_bodies(const FakeRegistry& registry) {
  std::vector<std::string> out;
  for (const auto& request : registry.requests())
    if (request.method == "POST") out.push_back(request.body);
  return out;
}

// Starts with a space because the package id is put in front of it.
const std::string bump_text =
    " is already on the registry with different content. Bump the version and Publish again (versions are "
    "immutable).";

TEST(RegistryPublish, UploadsTheClosureDepthFirstWithTheRootLast) {
  FakeRegistry registry("tok");
  const json c = profile("@t/c@1.0.0");
  const json b = profile("@t/b@1.0.0");
  const json a = thing("@t/a@1.0.0", {"@t/c@1.0.0"});
  // The dependencies are a and b, and a itself uses c, so the closure is two levels deep.
  const json root = thing("@t/r@1.0.0", {"@t/a@1.0.0", "@t/b@1.0.0"});
  // A known document under the root's id gives way to the root; documents without a text id or
  // that do not read as documents are left out; unrelated ones are not uploaded.
  const std::vector<json> known = {c,
                                   thing("@t/r@1.0.0", {}),
                                   a,
                                   json{{"id", 7}},
                                   b,
                                   profile("@t/other@1.0.0"),
                                   json{{"id", "@t/broken@1.0.0"}}};

  // Trailing slashes of the base URL leave one "/" before "packages".
  auto outcome = registry::publish_to_registry(config_for(registry.url() + "//", " tok "), root, known);

  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(to_json(*outcome), R"({"id":"@t/r@1.0.0","contentHash":")" +
                                   definition_kernel::content_hash(root) +
                                   R"(","technicallyVerified":false,"alreadyPresent":false})");
  // Each package is looked up and uploaded before the next is looked up. The order b, a, c, root
  // is that of a stack: the root puts a and b on it, b comes off first, then a, which puts c on.
  // The root waits until the end.
  EXPECT_EQ(registry.lines(), (Lines{"GET /packages/t/b/1.0.0", "POST /packages", "GET /packages/t/a/1.0.0",
                                     "POST /packages", "GET /packages/t/c/1.0.0", "POST /packages",
                                     "GET /packages/t/r/1.0.0", "POST /packages"}));
  using definition_kernel::canonical_json;
  // The bodies are the canonical JSON of the documents, and the root's body shows that the
  // submitted root won over the known document with the same id.
  EXPECT_EQ(post_bodies(registry),
            (Lines{canonical_json(b), canonical_json(a), canonical_json(c), canonical_json(root)}));
}

TEST(RegistryPublish, OffersTheRootAloneWhenADependencyIsUnknown) {
  FakeRegistry registry;
  // One dependency is known and one is not. The closure is then incomplete, and even the known one
  // is neither looked up nor uploaded.
  const json root = thing("@t/r@1.0.0", {"@t/a@1.0.0", "@t/missing@1.0.0"});
  auto outcome = registry::publish_to_registry(config_for(registry.url()), root, {profile("@t/a@1.0.0")});
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ(registry.lines(), (Lines{"GET /packages/t/r/1.0.0", "POST /packages"}));
}

// The document has an id but neither fields nor shape, so it is refused while being read, before
// the first lookup.
TEST(RegistryPublish, RootUnreadableSendsNothing) {
  FakeRegistry registry;
  auto outcome = registry::publish_to_registry(config_for(registry.url()), json{{"id", "@t/r@1.0.0"}}, {});
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(),
            "document is neither a Thing type (has `fields`) nor a field profile (has `shape`)");
  EXPECT_TRUE(registry.requests().empty());
}

// What the registry already holds decides what is uploaded; a failure stops the publish at once.
TEST(RegistryPublish, SkipsWhatTheRegistryHoldsAndStopsAtTheFirstFailure) {
  const json dependency = profile("@t/d@1.0.0");
  const json root = thing("@t/r@1.0.0", {"@t/d@1.0.0"});
  const std::string root_hash = definition_kernel::content_hash(root);
  struct Case {
    const char* name;
    std::function<void(FakeRegistry&)> setup;
    Lines requests;
    std::string result;  // the outcome as JSON, or the error
  };
  // A dependency and the root are treated differently. A dependency held with other content is
  // skipped without an error, and a 409 to its upload is passed over. A root held with other
  // content is still uploaded, and the registry's conflict becomes the advice to bump the version.
  // Any other refusal, such as the 500 in the last case, ends the publish before the root is
  // looked up.
  const Case cases[] = {
      {"both held with equal content",
       [&](FakeRegistry& r) {
         r.hold(dependency);
         r.hold(root);
       },
       {"GET /packages/t/d/1.0.0", "GET /packages/t/r/1.0.0"},
       R"({"id":"@t/r@1.0.0","contentHash":")" + root_hash +
           R"(","technicallyVerified":true,"alreadyPresent":true})"},
      {"dependency held with other content",
       [](FakeRegistry& r) { r.hold_hash("@t/d@1.0.0", "other"); },
       {"GET /packages/t/d/1.0.0", "GET /packages/t/r/1.0.0", "POST /packages"},
       R"({"id":"@t/r@1.0.0","contentHash":")" + root_hash +
           R"(","technicallyVerified":false,"alreadyPresent":false})"},
      {"root held with other content",
       [](FakeRegistry& r) { r.hold_hash("@t/r@1.0.0", "other"); },
       {"GET /packages/t/d/1.0.0", "POST /packages", "GET /packages/t/r/1.0.0", "POST /packages"},
       "@t/r@1.0.0" + bump_text},
      {"conflict on the dependency goes on",
       [](FakeRegistry& r) { r.script("POST /packages", fake_registry::answer(409, json::object())); },
       {"GET /packages/t/d/1.0.0", "POST /packages", "GET /packages/t/r/1.0.0", "POST /packages"},
       R"({"id":"@t/r@1.0.0","contentHash":")" + root_hash +
           R"(","technicallyVerified":false,"alreadyPresent":false})"},
      {"refusal of the dependency stops",
       [](FakeRegistry& r) { r.script("POST /packages", fake_registry::answer(500, json::object())); },
       {"GET /packages/t/d/1.0.0", "POST /packages"},
       "registry 500 Internal Server Error: publish rejected"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    FakeRegistry registry;
    // A scripted answer is used for one request: in the conflict case the dependency's upload gets
    // the 409, and the root's upload that follows is accepted.
    test.setup(registry);
    auto outcome = registry::publish_to_registry(config_for(registry.url()), root, {dependency});
    // Outcome and error are folded into one string, so that a single column of the table covers
    // both; the requests compared next show how far the publish got.
    EXPECT_EQ(outcome ? to_json(*outcome) : outcome.error(), test.result);
    EXPECT_EQ(registry.lines(), test.requests);
  }
}

TEST(RegistryPublish, ReadsTheAnswerToTheUpload) {
  const json root = profile("@t/p@1.0.0");
  const std::string hash = definition_kernel::content_hash(root);
  const std::string invalid = "invalid registry response (HTTP ";
  using loopback::Reply;
  struct Case {
    const char* name;
    Reply reply;
    testing::Matcher<std::string> result;
  };
  const std::string long_text(500, 'x');
  // Each of the 300 characters takes two bytes in UTF-8. An excerpt of 180 characters is therefore
  // 360 bytes long, which tells a cut by characters from a cut by bytes.
  std::string accented;
  for (int i = 0; i < 300; ++i) accented += "\u00e9";
  // The body is parsed first, so text that is not JSON gives "invalid registry response" whatever
  // the status, even for a 409. After that the status decides between success and refusal. On
  // success, each member that is missing or of the wrong kind is filled in from the submitted
  // document, and unknown members are dropped.
  const Case cases[] = {
      {"an empty object falls back to the document", loopback::answer(201, "{}"),
       R"({"id":"@t/p@1.0.0","contentHash":")" + hash +
           R"(","technicallyVerified":false,"alreadyPresent":false})"},
      {"the registry's own record",
       loopback::answer(200, R"({"id":"@t/q@2","contentHash":"h","technicallyVerified":true,"extra":1})"),
       R"({"id":"@t/q@2","contentHash":"h","technicallyVerified":true,"alreadyPresent":false})"},
      {"members of other kinds are ignored",
       loopback::answer(200, R"({"id":1,"contentHash":null,"technicallyVerified":"yes"})"),
       R"({"id":"@t/p@1.0.0","contentHash":")" + hash +
           R"(","technicallyVerified":false,"alreadyPresent":false})"},
      {"an error text", loopback::answer(500, R"({"error":"disk full"})"),
       "registry 500 Internal Server Error: disk full"},
      {"a status without a phrase", loopback::answer(499, "[]"),
       "registry 499 <unknown status code>: publish rejected"},
      {"an empty body", loopback::answer(201, ""),
       testing::AllOf(testing::StartsWith(invalid + "201 Created): "), testing::EndsWith(". Body: "))},
      {"a long body that is not JSON", loopback::answer(200, long_text),
       testing::AllOf(testing::StartsWith(invalid + "200 OK): "),
                      testing::EndsWith(". Body: " + std::string(180, 'x')))},
      {"multi-byte characters are cut whole", loopback::answer(400, accented),
       testing::EndsWith(". Body: " + accented.substr(0, 360))},
      {"JSON is checked before the status", loopback::answer(409, "conflict"),
       testing::AllOf(testing::StartsWith(invalid + "409 Conflict): "),
                      testing::EndsWith(". Body: conflict"))},
      {"no answer", Reply{"", true}, testing::StartsWith("registry publish failed: ")},
      {"a cut body", Reply{"HTTP/1.1 201 Created\r\nContent-Length: 100\r\n\r\n{\"id\"", true},
       testing::StartsWith("registry response read failed: ")},
      {"a body beyond the limit", loopback::answer(201, std::string(http::max_body_bytes + 1, ' ')),
       "registry response read failed: response body exceeds 16777216 bytes"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    FakeRegistry registry;
    // Twice: libcurl sends a request once more when a connection it reused closes unanswered.
    registry.script("POST /packages", test.reply);
    registry.script("POST /packages", test.reply);
    auto outcome = registry::publish_to_registry(config_for(registry.url()), root, {});
    // The matcher column takes a plain string for an exact result, and a prefix or suffix where
    // the parser's or libcurl's own words stand in between.
    EXPECT_THAT(outcome ? to_json(*outcome) : outcome.error(), test.result);
  }
}

// The lookup needs the id as a URL path and is skipped for this one. The upload carries the id in
// its body and still goes out.
TEST(RegistryPublish, AnIdThatCannotNameAPathIsNeverAskedFor) {
  FakeRegistry registry;
  auto outcome = registry::publish_to_registry(config_for(registry.url()), profile("@t/../x@1.0.0"), {});
  EXPECT_EQ(registry.lines(), (Lines{"POST /packages"}));
  ASSERT_TRUE(outcome) << outcome.error();
}

// Accept "*/*" on every request, no User-Agent and no Expect; the token only on the posts, trimmed
// and only when it is not blank; a Content-Type on the upload alone.
TEST(RegistryHeaders, ArePresentOnlyWhereTheyBelong) {
  json big = profile("@t/big@1.0.0");
  big["help"] = std::string(2 * 1024 * 1024, 'h');  // large enough for libcurl to want 100-continue
  // Blank is meant in the Unicode sense: a space, a tab and a no-break space together count as no
  // token, and no Authorization header is sent.
  const std::pair<std::string, std::string> tokens[] = {{"", ""}, {" \t\u00a0", ""}, {" t ", "Bearer t"}};
  for (const auto& [token, authorization] : tokens) {
    SCOPED_TRACE("token '" + token + "'");
    FakeRegistry registry;
    const auto config = config_for(registry.url(), token);
    ASSERT_TRUE(registry::publish_to_registry(config, big, {}));
    auto withdrawn = registry::unpublish_from_registry(config, "@t/big@1.0.0");
    ASSERT_TRUE(withdrawn) << withdrawn.error();
    const auto requests = registry.requests();
    // The publish makes a lookup and an upload, and the withdrawal makes one post, so the checks
    // below can go by position.
    ASSERT_EQ(requests.size(), 3u);
    for (const auto& request : requests) {
      SCOPED_TRACE(request.method + " " + request.target);
      EXPECT_EQ(request.header("accept"), "*/*");
      for (const char* absent : {"user-agent", "expect"}) EXPECT_EQ(request.header(absent), "") << absent;
    }
    // The lookup goes out without the token even when one is configured.
    EXPECT_EQ(requests[0].header("authorization"), "");
    EXPECT_EQ(requests[0].header("content-type"), "");
    EXPECT_EQ(requests[1].header("authorization"), authorization);
    EXPECT_EQ(requests[1].header("content-type"), "application/json");
    EXPECT_EQ(requests[1].body, definition_kernel::canonical_json(big));
    // The withdrawal names the package in its path alone, and its body is empty.
    EXPECT_EQ(requests[2].target, "/packages/t/big/1.0.0/unpublish");
    EXPECT_EQ(requests[2].header("authorization"), authorization);
    EXPECT_EQ(requests[2].header("content-type"), "");
    EXPECT_EQ(requests[2].body, "");
  }
}

TEST(RegistryUnpublish, AnswersAndRefusals) {
  struct Case {
    const char* name;
    std::string id;
    std::optional<loopback::Reply> reply;  // none: the id is never sent
    std::string target;
    std::string result;
  };
  // The path is built from the parsed id, while the answer falls back to the id as it was given: "
  // @a/b@1 " asks for /packages/a/b/1 but is returned with its spaces. In the path, 1.x is reduced
  // to 1. Characters with a meaning in URLs are encoded inside their segment, so "c?d#e%" becomes
  // "c%3Fd%23e%25". A record sent by the registry is passed on as it is, even when it says
  // unpublished is false.
  const Case cases[] = {
      {"an empty object", "@varirev/unit@1.2.0", fake_registry::answer(200, json::object()),
       "/packages/varirev/unit/1.2.0/unpublish", R"({"id":"@varirev/unit@1.2.0","unpublished":true})"},
      {"the id as given", " @a/b@1 ", fake_registry::answer(202, json::object()), "/packages/a/b/1/unpublish",
       R"({"id":" @a/b@1 ","unpublished":true})"},
      {"the registry's record", "@a/b@1.x", loopback::answer(200, R"({"id":"@a/b@1.0","unpublished":false})"),
       "/packages/a/b/1/unpublish", R"({"id":"@a/b@1.0","unpublished":false})"},
      {"segments are encoded", "@a b/c?d#e%@1.0", fake_registry::answer(200, json::object()),
       "/packages/a%20b/c%3Fd%23e%25/1.0/unpublish", R"({"id":"@a b/c?d#e%@1.0","unpublished":true})"},
      {"a conflict", "@a/b@1", fake_registry::answer(409, {{"error", "in use"}}), "/packages/a/b/1/unpublish",
       "registry 409 Conflict: in use"},
      {"no error text", "@a/b@1", fake_registry::answer(404, json::object()), "/packages/a/b/1/unpublish",
       "registry 404 Not Found: unpublish rejected"},
      {"not JSON", "@a/b@1", loopback::answer(200, "done"), "/packages/a/b/1/unpublish", ""},
      {"no leading @", "varirev/unit@1", std::nullopt, "",
       "package id must start with '@': 'varirev/unit@1'"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    FakeRegistry registry;
    // The answer is tied to the exact target, so a path that was built or encoded differently
    // would not receive it.
    if (test.reply) registry.script("POST " + test.target, *test.reply);
    auto outcome = registry::unpublish_from_registry(config_for(registry.url()), test.id);
    const std::string result = outcome ? to_json(*outcome) : outcome.error();
    // An empty expected result marks the answer that is not JSON, where only the start of the
    // message is fixed and the parser's words follow.
    if (test.result.empty()) {
      EXPECT_THAT(result, testing::StartsWith("invalid registry response (HTTP 200 OK): "));
    } else {
      EXPECT_EQ(result, test.result);
    }
    // When the id is refused there is no scripted reply, and the list of requests has to be empty.
    EXPECT_EQ(registry.lines(), test.reply ? Lines{"POST " + test.target} : Lines{});
  }
}

TEST(RegistryUnpublish, RefusesIdsThatWouldLeaveTheirPathSegment) {
  FakeRegistry registry;
  using namespace std::string_literals;
  // The s suffix keeps the full length of each literal; as a plain C string, "@a/b\0c@1" would end
  // at the zero byte and become the harmless "@a/b". Besides dot segments the list covers
  // backslashes and control characters, among them the highest, 0x7f.
  for (const std::string& id : {"@../x@1"s, "@a/..@1"s, "@a/.@1"s, "@a/../../admin@1"s, "@a\\b/c@1"s,
                                "@a/b\\c@1"s, "@a/b\0c@1"s, "@a/b\x01@1"s, "@a/b\x7f@1"s}) {
    auto outcome = registry::unpublish_from_registry(config_for(registry.url()), id);
    ASSERT_FALSE(outcome) << id;
    EXPECT_THAT(outcome.error(), testing::StartsWith("package id '" + id + "' cannot name a file or a URL"))
        << id;
  }
  EXPECT_TRUE(registry.requests().empty());
}

// An answer that points elsewhere: a redirect to another port loses the Authorization header, and
// neither a scheme other than http or https nor an eleventh redirect is followed.
TEST(RegistryRedirects, KeepTheTokenAtItsOriginAndStayBounded) {
  FakeRegistry target;
  std::string location = target.url();
  // The handler holds location by reference, so assigning to it later changes where the same
  // server points. Status 307 keeps the method and body, so a redirected upload arrives as a POST.
  loopback::Server redirect([&](const loopback::Request& request) {
    return loopback::Reply{"HTTP/1.1 307 Temporary Redirect\r\nLocation: " + location + request.target +
                           "\r\nContent-Length: 0\r\n\r\n"};
  });
  const auto config = config_for(redirect.url(), "secret");
  auto outcome = registry::publish_to_registry(config, profile("@t/p@1.0.0"), {});
  ASSERT_TRUE(outcome) << outcome.error();
  // Request 0 is the lookup and request 1 the upload. The first server receives the token because
  // it is the configured origin; the target, on another port, must not.
  EXPECT_EQ(redirect.requests().at(1).header("authorization"), "Bearer secret");
  EXPECT_EQ(target.lines(), (Lines{"GET /packages/t/p/1.0.0", "POST /packages"}));
  for (const auto& request : target.requests())
    EXPECT_EQ(request.header("authorization"), "") << request.method;

  // The registry itself answers over HTTP, so the first request succeeds and it is the jump to the
  // file scheme that is refused.
  location = "file:///etc";
  auto elsewhere = registry::unpublish_from_registry(config, "@t/p@1.0.0");
  ASSERT_FALSE(elsewhere);
  EXPECT_THAT(elsewhere.error(), testing::StartsWith("registry unpublish failed: "));

  // Now the server points to itself, and without a limit the call would never end.
  location = redirect.url();
  const std::size_t before = redirect.requests().size();
  auto looping = registry::unpublish_from_registry(config, "@t/p@1.0.0");
  ASSERT_FALSE(looping);
  EXPECT_THAT(looping.error(), testing::StartsWith("registry unpublish failed: "));
  // The original request and the ten redirects that are followed make 11; the eleventh redirect
  // ends the call.
  EXPECT_EQ(redirect.requests().size() - before, 11u);
}

// A file base needs no server at all, so libcurl could answer it from the local disk if the scheme
// were allowed. Both operations are tried with each base, and each must report the failure under
// its own prefix.
TEST(RegistrySchemes, OnlyHttpAndHttpsAreSpoken) {
  for (const char* base :
       {"file:///etc/passwd", "ftp://127.0.0.1:9", "gopher://127.0.0.1:9", "dict://127.0.0.1:9"}) {
    auto outcome = registry::unpublish_from_registry(config_for(base), "@a/b@1");
    ASSERT_FALSE(outcome) << base;
    EXPECT_THAT(outcome.error(), testing::StartsWith("registry unpublish failed: ")) << base;
    auto published = registry::publish_to_registry(config_for(base), profile("@a/b@1"), {});
    ASSERT_FALSE(published) << base;
    EXPECT_THAT(published.error(), testing::StartsWith("registry publish failed: ")) << base;
  }
}

// The proxy comes from the given variables, never from the process: lower case first, then upper
// case, then ALL_PROXY; NO_PROXY exempts hosts.
TEST(RegistryProxies, FollowTheGivenEnvironment) {
  FakeRegistry registry;
  loopback::Server proxy([](const loopback::Request&) { return fake_registry::answer(200, json::object()); });
  // Nothing can be reached through this port, so a variable pointing to it makes the call fail if
  // it is used by mistake.
  loopback::RefusedPort refused;
  struct Case {
    std::map<std::string, std::string, std::less<>> environment;
    bool through_proxy;
  };
  const Case cases[] = {
      {{{"http_proxy", proxy.url()}}, true},
      {{{"HTTP_PROXY", proxy.url()}}, true},
      {{{"http_proxy", proxy.url()}, {"HTTP_PROXY", refused.url()}}, true},
      {{{"ALL_PROXY", proxy.url()}}, true},
      {{{"all_proxy", proxy.url()}}, true},
      {{{"https_proxy", refused.url()}, {"HTTPS_PROXY", refused.url()}}, false},
      {{{"http_proxy", refused.url()}, {"no_proxy", "127.0.0.1"}}, false},
      {{{"HTTP_PROXY", refused.url()}, {"NO_PROXY", "127.0.0.1"}}, false},
      {{}, false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(testing::PrintToString(test.environment));
    // The proxy and the registry serve the whole table, so each case is judged by how much the
    // counts grow.
    const std::size_t before = proxy.requests().size();
    const std::size_t direct = registry.requests().size();
    auto outcome =
        registry::unpublish_from_registry(config_for(registry.url(), "", test.environment), "@a/b@1");
    if (test.through_proxy) {
      ASSERT_TRUE(outcome) << outcome.error();
      ASSERT_EQ(proxy.requests().size(), before + 1);
      // A request sent through an HTTP proxy carries the whole address in its request line, not
      // just the path.
      EXPECT_EQ(proxy.requests().back().target, registry.url() + "/packages/a/b/1/unpublish");
    } else {
      // A direct call is judged only by where the request arrived; its outcome is left unchecked.
      EXPECT_EQ(proxy.requests().size(), before);
      EXPECT_EQ(registry.requests().size(), direct + 1);
    }
  }
}

// The registry may quote what it was sent; the token is masked wherever its words are shown.
TEST(RegistryToken, NeverAppearsInAnError) {
  const std::string token = "s3cret-token";
  // The token comes back by three ways: in a body that is not JSON, in the error text of a proper
  // answer, and in broken JSON under a success status.
  const loopback::Reply replies[] = {
      loopback::answer(401, "bad token " + token),
      loopback::answer(401, R"({"error":"token )" + token + R"( refused"})"),
      loopback::answer(200, "{\"" + token),
  };
  for (const auto& reply : replies) {
    FakeRegistry registry;
    registry.script("POST /packages", reply);
    auto outcome =
        registry::publish_to_registry(config_for(registry.url(), token), profile("@t/p@1.0.0"), {});
    ASSERT_FALSE(outcome);
    EXPECT_THAT(outcome.error(), Not(HasSubstr(token)));
    // Requiring the mask as well shows that the registry's words were quoted and the token
    // replaced in them, and not that the words were dropped.
    EXPECT_THAT(outcome.error(), HasSubstr("[redacted]"));
  }

  // Only the registry's words are masked: a short token leaves the client's own texts and the
  // registry's data as they are.
  FakeRegistry registry;
  registry.script("POST /packages", fake_registry::answer(500, json::object()));
  // The letter "t" occurs in "Internal", in "rejected" and in the package id, so masking beyond
  // the registry's words would be visible in both results below.
  const auto config = config_for(registry.url(), "t");
  auto refused = registry::publish_to_registry(config, profile("@t/p@1.0.0"), {});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "registry 500 Internal Server Error: publish rejected");
  // The scripted 500 has been used up, so this publish succeeds and its id must come back
  // unmasked.
  auto published = registry::publish_to_registry(config, profile("@t/p@1.0.0"), {});
  ASSERT_TRUE(published) << published.error();
  EXPECT_EQ(published->id, "@t/p@1.0.0");
}

// A registry that takes the connection and never answers, or never lets it complete, ends the call
// within the configured limits, in the usual message (libcurl's words in it vary with its version).
TEST(RegistryLimits, EndEveryRequestOfAStalledRegistry) {
  using loopback::SilentPort;
  // This port serves two cases: over http the request gets no answer, and over https the same
  // silence stops the call during the TLS handshake.
  SilentPort silent;
  SilentPort unconnectable(SilentPort::Stage::connect);
  const struct {
    const char* name;
    std::string url;
  } cases[] = {
      {"no answer", silent.url()},
      {"no TLS handshake", "https://127.0.0.1:" + std::to_string(silent.port())},
      {"no connection", unconnectable.url()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto config = config_for(c.url, "tok");
    // Both limits are cut to one second, because each of the three cases has to wait them out for
    // a publish and for a withdrawal.
    config.limits = {std::chrono::seconds(1), std::chrono::seconds(1)};
    auto published = registry::publish_to_registry(config, profile("@t/p@1.0.0"), {});
    ASSERT_FALSE(published);
    EXPECT_THAT(published.error(), testing::StartsWith("registry publish failed: "));
    auto withdrawn = registry::unpublish_from_registry(config, "@t/p@1.0.0");
    ASSERT_FALSE(withdrawn);
    EXPECT_THAT(withdrawn.error(), testing::StartsWith("registry unpublish failed: "));
  }
}

// libcurl names the host it could not reach; a long configured one is quoted only in part. Names
// under .localhost reach loopback without a resolver.
TEST(RegistryErrors, QuoteAtMostAnExcerptOfTheConfiguredHost) {
  loopback::RefusedPort refused;
  std::string host;
  // Four labels of 56 letters with their dots make 228 characters, and "localhost" brings the name
  // to 237. That is far beyond the excerpt but within what DNS allows for a label (63) and for a
  // whole name (253).
  for (char label = 'a'; label < 'e'; ++label) host += std::string(56, label) + ".";
  host += "localhost";
  auto published = registry::publish_to_registry(
      config_for("http://" + host + ":" + std::to_string(refused.port())), profile("@t/p@1.0.0"), {});
  ASSERT_FALSE(published);
  EXPECT_THAT(published.error(), testing::StartsWith("registry publish failed: "));
  // The excerpt is the first 64 characters, here the 56 a's, a dot and seven b's, followed by an
  // ellipsis. The check after it, with 65 characters, makes sure that nothing more is quoted.
  EXPECT_THAT(published.error(), HasSubstr(" " + host.substr(0, 64) + "\u2026"));
  EXPECT_THAT(published.error(), Not(HasSubstr(host.substr(0, 65))));
}

// HTTPS trusts only the roots the program carries, even when the environment's certificate
// variables name the authority that signed the server's certificate.
void expect_untrusted(const std::filesystem::path& dir) {
  loopback::TlsServer server(dir);
  const auto config = config_for(server.url(), "tok");
  auto published = registry::publish_to_registry(config, profile("@t/p@1.0.0"), {});
  ASSERT_FALSE(published);
  EXPECT_THAT(published.error(), testing::StartsWith("registry publish failed: "));
  auto withdrawn = registry::unpublish_from_registry(config, "@t/p@1.0.0");
  ASSERT_FALSE(withdrawn);
  EXPECT_THAT(withdrawn.error(), testing::StartsWith("registry unpublish failed: "));
  // No handshake completes, so the client turns away at the certificate, before a request with the
  // token could be sent.
  EXPECT_EQ(server.handshakes(), 0);
}

// Runs in two rounds. The outer run creates an authority, checks that it is refused, and then
// starts this same test again in a process whose environment names that authority as trusted. The
// inner run must see the same refusal.
TEST(RegistryTls, RefusesAnAuthorityTheEnvironmentTrusts) {
  // Set only for the inner run, which reuses the authority's folder and returns here; without this
  // branch each run would start another.
  if (const char* inner = std::getenv("TV_TLS_TEST_DIR")) {
    expect_untrusted(inner);
    return;
  }
  test_support::TempDir dir;
  ASSERT_TRUE(loopback::make_authority(dir.path()));
  expect_untrusted(dir.path());
  // The variables are given to a new process, so they are in place from its start and before any
  // TLS code has run there.
  std::vector<std::string> env = loopback::trusting_environment(dir.path());
  env.push_back("TV_TLS_TEST_DIR=" + dir.path().string());
  EXPECT_TRUE(loopback::rerun_self("RegistryTls.RefusesAnAuthorityTheEnvironmentTrusts", env))
      << "the inner run failed";
}

// Parses the embedded bundle one certificate at a time and compares the number with the count the
// program states.
TEST(RegistryTls, CarriesEveryPublicRootIntact) {
  BIO* pem = BIO_new_mem_buf(public_roots_pem().data(), static_cast<int>(public_roots_pem().size()));
  std::size_t read = 0;
  // Reading returns null at the end of the text and also at a block that cannot be parsed, so a
  // damaged certificate ends the loop early and leaves the count too low.
  while (X509* certificate = PEM_read_bio_X509(pem, nullptr, nullptr, nullptr)) {
    ++read;
    X509_free(certificate);
  }
  BIO_free(pem);
  // Guards the comparison below, which an empty bundle with a count of zero would also satisfy.
  EXPECT_GT(read, 0u);
  EXPECT_EQ(read, public_root_count());
}

// A code without a registered phrase, such as 299, keeps its number and gets a fixed placeholder.
// Zero is included because libcurl reports it when no response has arrived.
TEST(HttpStatus, NumberAndReasonPhrase) {
  const std::pair<long, std::string> cases[] = {{200, "200 OK"},
                                                {409, "409 Conflict"},
                                                {413, "413 Payload Too Large"},
                                                {500, "500 Internal Server Error"},
                                                {511, "511 Network Authentication Required"},
                                                {299, "299 <unknown status code>"},
                                                {0, "0 <unknown status code>"}};
  for (const auto& [code, text] : cases) EXPECT_EQ(http::status_text(code), text);
}

}  // namespace
