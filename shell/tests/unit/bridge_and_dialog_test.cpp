/*
 * Checks the text that passes between the page and native code: the reply envelope, the arguments
 * of the open dialog and the answer it gives back. All of it is plain string work, so no window or
 * main loop is needed. The expected strings are compared whole, except for argument errors, where
 * only the telling parts are looked for.
 */
#include <gtest/gtest.h>

#include "webview_shell/gtk/bridge_text.hpp"
#include "webview_shell/gtk/dialog_options.hpp"

namespace webview_shell {
namespace {

// A result is already JSON and goes in unchanged, so {"b":[1,null]} stays an object. An error is
// plain text and is encoded as a JSON string, with quotes, newline and backslash escaped.
TEST(ReplyEnvelope, SplicesResultsAndQuotesErrors) {
  EXPECT_EQ(reply_envelope(true, R"({"b":[1,null]})"), R"({"ok":true,"value":{"b":[1,null]}})");
  EXPECT_EQ(reply_envelope(true, "null"), R"({"ok":true,"value":null})");
  EXPECT_EQ(reply_envelope(false, "say \"no\"\n\\"), R"({"ok":false,"error":"say \"no\"\n\\"})");
}

TEST(OpenDialogOptions, ReadsMembersAndDefaults) {
  auto none = read_open_dialog_options("{}");
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->directory);
  EXPECT_FALSE(none->multiple);
  EXPECT_FALSE(none->title);
  // Null or an empty array in place of the arguments, null options and a null member all count as
  // not given.
  for (const char* defaults : {"null", "[]", R"({"options":null})", R"({"options":{"directory":null}})"}) {
    auto read = read_open_dialog_options(defaults);
    ASSERT_TRUE(read) << defaults;
    EXPECT_FALSE(read->directory) << defaults;
  }
  auto full = read_open_dialog_options(
      R"({"options":{"directory":true,"multiple":true,"title":"Pick","defaultPath":"/tmp","filters":[]}})");
  ASSERT_TRUE(full);
  EXPECT_TRUE(full->directory);
  EXPECT_TRUE(full->multiple);
  EXPECT_EQ(full->title, "Pick");
  EXPECT_EQ(full->default_path, "/tmp");
}

TEST(OpenDialogOptions, WrongKindsAreErrors) {
  // The first three have a value of the wrong kind; the last is a complete object followed by a
  // stray x, which must not be ignored.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"options":{"directory":"yes"}})", "invalid type: string \"yes\", expected a boolean"},
      {R"({"options":{"title":5}})", "invalid type: integer `5`, expected a string"},
      {R"({"options":[true]})", "invalid type: sequence, expected struct OpenDialogOptions"},
      {R"({"options":{}} x)", "expected end of input"},
  };
  for (const auto& [args, detail] : cases) {
    auto read = read_open_dialog_options(args);
    ASSERT_FALSE(read) << args;
    // The message must name the command as well as the detail, so that the page can tell which
    // call was wrong.
    EXPECT_NE(read.error().find("plugin:dialog|open"), std::string::npos) << read.error();
    EXPECT_NE(read.error().find(detail), std::string::npos) << read.error();
  }
}

TEST(OpenDialogOptions, PickedAnswer) {
  // Picking nothing gives null in both modes; with multiple set it is not an empty array.
  EXPECT_EQ(picked_answer({}, false), "null");
  EXPECT_EQ(picked_answer({}, true), "null");
  EXPECT_EQ(picked_answer({"/a b"}, false), R"("/a b")");
  EXPECT_EQ(picked_answer({"/a", "/b"}, true), R"(["/a","/b"])");
}

}  // namespace
}  // namespace webview_shell
