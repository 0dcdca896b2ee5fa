/*
 * Serves the dialog open command with GTK's native file chooser, without blocking the caller.
 * `answer` reads the options and either replies at once (bad options, or a preset test pick) or
 * passes the call's answer to `show_picker`, which returns while the dialog is still up. The
 * answer then waits in a heap-allocated record until the "response" signal, where the selection
 * becomes JSON text.
 */
#include "webview_shell/gtk/dialog.hpp"

#include <memory>
#include <vector>

#include "webview_shell/gtk/dialog_options.hpp"

namespace webview_shell {
namespace {

struct PendingPick {
  std::shared_ptr<Answer> answer;
  bool multiple;
};

std::vector<std::string> chosen_paths(GtkFileChooser* chooser) {
  std::vector<std::string> paths;
  GSList* files = gtk_file_chooser_get_files(chooser);
  for (GSList* item = files; item; item = item->next) {
    if (gchar* path = g_file_get_path(G_FILE(item->data))) {
      paths.emplace_back(path);
      g_free(path);
    }
  }
  // The caller owns both the list and its file references, so both are released here.
  g_slist_free_full(files, g_object_unref);
  return paths;
}

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<PendingPick> pick(static_cast<PendingPick*>(data));
  std::vector<std::string> paths;
  // Any other response, such as cancel, leaves the list empty and is answered as a successful
  // null, not as an error.
  if (response == GTK_RESPONSE_ACCEPT) paths = chosen_paths(GTK_FILE_CHOOSER(dialog));
  pick->answer->ok(picked_answer(paths, pick->multiple));
  // Drops the reference that creating the dialog gave; until this point it keeps the dialog alive.
  g_object_unref(dialog);
}

void show_picker(GtkWindow* parent, const OpenDialogOptions& options, std::shared_ptr<Answer> answer) {
  const auto action = options.directory ? GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER : GTK_FILE_CHOOSER_ACTION_OPEN;
  GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
      options.title ? options.title->c_str() : nullptr, parent, action, nullptr, nullptr);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), options.multiple);
  if (options.default_path) {
    GFile* start = g_file_new_for_path(options.default_path->c_str());
    // An existing directory becomes the folder shown; any other path, even a missing one, is
    // passed on as the file to select.
    if (g_file_query_file_type(start, G_FILE_QUERY_INFO_NONE, nullptr) == G_FILE_TYPE_DIRECTORY) {
      gtk_file_chooser_set_current_folder_file(GTK_FILE_CHOOSER(dialog), start, nullptr);
    } else {
      gtk_file_chooser_set_file(GTK_FILE_CHOOSER(dialog), start, nullptr);
    }
    g_object_unref(start);
  }
  // Ownership passes through the signal's raw data pointer to `on_response`, which deletes the
  // record.
  auto* pick = new PendingPick{std::move(answer), options.multiple};
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), pick);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace

bool DialogService::answer(Call& call) const {
  if (call.command != dialog_open_command) return false;
  auto options = read_open_dialog_options(call.args_text);
  if (!options) {
    call.answer->err(std::move(options.error()));
    return true;
  }
  if (test_pick) {
    std::vector<std::string> paths;
    if (*test_pick != "cancel") paths.push_back(*test_pick);
    call.answer->ok(picked_answer(paths, options->multiple));
    return true;
  }
  show_picker(parent, *options, call.answer);
  return true;
}

}  // namespace webview_shell
