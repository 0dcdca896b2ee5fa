// The local store's library-wide reads: the merged library documents (built-in text plus the five
// packs, rebuilt on every call), the package set of a publish with 200 local packages, and the
// listing and package set with ten versions of a 1,000-FormBox definition saved locally, and the
// listing of ten drafts of such definitions, each read the first time and again; and Save draft,
// Save local and Validate on such a definition beside the floor of their work. Prints per-call
// medians.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "command_harness.hpp"
#include "definition_kernel/model/canonical.hpp"
#include "dodozir_avezedi_vid/builtin_library.hpp"
#include "dodozir_avezedi_vid/package_paths.hpp"
#include "dodozir_avezedi_vid/store.hpp"
#include "median_time.hpp"
#include "platform/env.hpp"
#include "platform/fs.hpp"

namespace {

namespace fs = std::filesystem;
using namespace dodozir_avezedi_vid;

constexpr int repetitions = 21;
constexpr int local_packages = 200;

// Warmed first: the pack texts are parsed once per process.
double median_ms(const std::function<void()>& call) { return bench::median_ms(repetitions, call); }

// Envelopes of field profiles, written as publishing writes them.
void add_local_packages(const LocalStore& store) {
  for (int i = 0; i < local_packages; ++i) {
    std::string id = "@bench/profile-" + std::to_string(i) + "@1.0.0";
    json document = {{"id", id}, {"label", "Profile " + std::to_string(i)}, {"shape", {{"kind", "string"}}}};
    fs::path path = package_path(store.root, id).value();
    platform::fs::create_directories(path.parent_path()).value();
    platform::fs::create_exclusive(path, envelope_text(envelope("h", document, document, id, true))).value();
  }
}

constexpr int large_versions = 10;
constexpr int large_boxes = 1000;

// A guide of `boxes` FormBoxes in a chain, each collecting a field of its own.
json large_document(const std::string& id) {
  json steps = json::array(), edges = json::array(), fields = json::array();
  for (int i = 0; i < large_boxes; ++i) {
    const std::string n = std::to_string(i);
    fields.push_back({{"fieldId", "field-" + n}, {"label", "Answer " + n}, {"shape", {{"kind", "string"}}}});
    steps.push_back({{"op", "collect-fields"}, {"id", "form-" + n}, {"label", "Form " + n}, {"fields", {"field-" + n}}});
    if (i > 0) edges.push_back({{"from", "form-" + std::to_string(i - 1)}, {"to", "form-" + n}, {"kind", "always"}});
  }
  return {{"id", id},
          {"label", "Large"},
          {"fields", std::move(fields)},
          {"flowGuides", json::array({{{"id", "main"}, {"steps", steps}, {"edges", edges}}})}};
}

// The median of `call` on a store that has read nothing yet, and then on one that has.
std::pair<double, double> first_and_again(LocalStore& store, const std::function<void()>& call) {
  std::vector<double> first;
  for (int i = 0; i < 5; ++i) {
    store.reads = std::make_shared<StoreReads>();
    auto start = std::chrono::steady_clock::now();
    call();
    first.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(first.begin(), first.end());
  return {first[first.size() / 2], median_ms(call)};
}

void large_versions_figures() {
  std::random_device random;
  fs::path root = fs::temp_directory_path() / ("store-bench-large-" + std::to_string(random()));
  auto store = LocalStore::open(root, platform::env::from_map({})).value();
  for (int i = 0; i < large_versions; ++i) {
    store.publish_local(large_document("@bench/large@1.0." + std::to_string(i)), true).value();
    const std::string draft_id = "00000000-0000-4000-8000-00000000000" + std::to_string(i);
    const std::string package_id = "@bench/draft-" + std::to_string(i) + "@1.0.0";
    store.save_draft(DraftDocument{draft_id, package_id, large_document(package_id), "1"}).value();
  }
  const json submitted = large_document("@bench/large@2.0.0");
  auto [list_first, list_again] = first_and_again(store, [&] { (void)store.list_local_packages().value(); });
  auto [drafts_first, drafts_again] = first_and_again(store, [&] { (void)store.list_drafts().value(); });
  auto [set_first, set_again] =
      first_and_again(store, [&] { (void)local_package_set(store, submitted).value().documents().size(); });
  std::printf("with %d local versions of a %d-FormBox definition: list_local_packages median %.2f ms the first time, "
              "%.2f ms after; local_package_set of another version median %.2f ms the first time, %.2f ms after "
              "(before, every call read them all as the first one does)\n",
              large_versions, large_boxes, list_first, list_again, set_first, set_again);
  std::printf("with %d drafts of %d-FormBox definitions: list_drafts median %.2f ms the first time, %.2f ms after\n",
              large_versions, large_boxes, drafts_first, drafts_again);
  fs::remove_all(root);
}

// The window bench's document (ui/e2e/window-bench.mjs): `forms` forms in a row, one new field each,
// with their places on the canvas.
json window_bench_document(int forms, const std::string& id) {
  json fields = json::array(), steps = json::array(), edges = json::array(), positions = json::object();
  for (int i = 0; i < forms; ++i) {
    const std::string n = std::to_string(i);
    fields.push_back({{"fieldId", "field-" + n}, {"label", "Field " + n}, {"uses", "@varirev/multiline-text@1.0.0"}});
    steps.push_back({{"op", "collect-fields"},
                     {"id", "form-" + n},
                     {"label", "Form " + n},
                     {"role", "Starter"},
                     {"fields", {"field-" + n}}});
    positions["form-" + n] = {{"x", 80 + (i % 20) * 300}, {"y", 80 + (i / 20) * 220}};
    if (i > 0) edges.push_back({{"from", "form-" + std::to_string(i - 1)}, {"to", "form-" + n}, {"kind", "always"}});
  }
  return {{"id", id},
          {"label", "Bench " + std::to_string(forms) + " forms"},
          {"fields", std::move(fields)},
          {"flowGuides", json::array({{{"id", "main"},
                                       {"label", "Main"},
                                       {"roles", {"Starter"}},
                                       {"steps", std::move(steps)},
                                       {"edges", std::move(edges)},
                                       {"layout", {{"steps", std::move(positions)}, {"fields", json::object()}}}}})}};
}

double ms_of(const std::function<void()>& call) {
  auto start = std::chrono::steady_clock::now();
  call();
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double median_of(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// What Save draft, Save local and Validate after it hold the window's thread for, as the page calls
// them, on the window bench's 1,000-form document, each beside the floor of its own work in the same
// rounds: reading the text the page sends, writing the document canonically with its SHA-256, and,
// where the command writes, a durable write of the file it writes.
void write_figures() {
  constexpr int rounds = 15;
  std::random_device random;
  fs::path root = fs::temp_directory_path() / ("store-bench-writes-" + std::to_string(random()));
  bench::Harness harness(root);
  const json document = window_bench_document(large_boxes, "@bench/saved@1.0.0");
  const std::string text = document.dump();
  const std::string save_args = R"({"draftId":"00000000-0000-4000-8000-000000000001","packageId":"@bench/saved@1.0.0",)"
                                R"("document":)" + text + "}";
  const std::string document_args = R"({"document":)" + text + "}";
  const std::string draft_text = draft_file_text(DraftDocument{"d", "@bench/saved@1.0.0", document, "1"});
  const std::string envelope_bytes = envelope_text(envelope("h", document, document, "@bench/saved@1.0.0", true));
  const fs::path floor_folder = root / "floor";
  platform::fs::create_directories(floor_folder).value();

  auto timed_call = [&](const char* command, const std::string& args) {
    return ms_of([&] {
      if (harness.call(command, args)) return;
      std::fprintf(stderr, "%s failed: %s\n", command, harness.last.c_str());
      std::exit(1);
    });
  };
  std::vector<double> read_floor, draft_write, envelope_write, save, publish, validate;
  for (int round = 0; round < rounds; ++round) {
    read_floor.push_back(ms_of([&] {
      (void)definition_kernel::content_hash(platform::json_text::parse(text).value());
    }));
    draft_write.push_back(ms_of([&] { platform::fs::replace_file(floor_folder / "d.json", draft_text).value(); }));
    const fs::path envelope_file = floor_folder / ("e" + std::to_string(round) + ".json");
    envelope_write.push_back(ms_of([&] { platform::fs::create_exclusive(envelope_file, envelope_bytes).value(); }));
    save.push_back(timed_call("save_draft", save_args));
    publish.push_back(timed_call("publish_local", document_args));
    validate.push_back(timed_call("validate_document", document_args));
  }
  const double floor_read = median_of(read_floor);
  auto line = [&](const char* name, const std::vector<double>& times, double write) {
    const double floor = floor_read + write, taken = median_of(times);
    std::printf("%s median %.2f ms, floor %.2f ms (parse + canonical + SHA-256 %.2f ms, durable write %.2f ms): %.2fx "
                "(target <= 2x)\n",
                name, taken, floor, floor_read, write, taken / floor);
  };
  std::printf("on the window bench's %d-form document (%zu KB), %d interleaved rounds:\n", large_boxes,
              text.size() / 1024, rounds);
  line("save_draft", save, median_of(draft_write));
  line("publish_local", publish, median_of(envelope_write));
  line("validate_document after it", validate, 0);
  fs::remove_all(root);
}

}  // namespace

int main() {
  std::random_device random;
  fs::path root = fs::temp_directory_path() / ("store-bench-" + std::to_string(random()));
  auto store = LocalStore::open(root, platform::env::from_map({})).value();
  add_local_packages(store);
  std::size_t documents = 0;
  double library = median_ms([&] { documents = all_std_lib_docs().value().size(); });
  const json submitted = {{"id", "@bench/new@1.0.0"}, {"shape", {{"kind", "string"}}}};
  std::size_t set_size = 0;
  double set = median_ms([&] { set_size = local_package_set(store, submitted).value().documents().size(); });
  std::printf("all_std_lib_docs (%zu documents): median %.2f ms per call (target <= 10 ms)\n", documents, library);
  std::printf("local_package_set (%d local packages, %zu documents): median %.2f ms per call (target <= 50 ms)\n",
              local_packages, set_size, set);
  fs::remove_all(root);
  large_versions_figures();
  write_figures();
}
