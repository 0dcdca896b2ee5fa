// The local store's library-wide reads: the merged library documents (built-in text plus the five
// packs, rebuilt on every call) and the package set of a publish with 200 local packages. Prints
// per-call medians.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "dodozir_avezedi_vid/builtin_library.hpp"
#include "dodozir_avezedi_vid/package_paths.hpp"
#include "dodozir_avezedi_vid/store.hpp"
#include "platform/env.hpp"
#include "platform/fs.hpp"

namespace {

namespace fs = std::filesystem;
using namespace dodozir_avezedi_vid;

constexpr int repetitions = 21;
constexpr int local_packages = 200;

double median_ms(const std::function<void()>& call) {
  call();  // warm: the pack texts are parsed once per process
  std::vector<double> times;
  for (int i = 0; i < repetitions; ++i) {
    auto start = std::chrono::steady_clock::now();
    call();
    times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

// Envelopes of field profiles, written as publishing writes them.
void add_local_packages(const LocalStore& store) {
  for (int i = 0; i < local_packages; ++i) {
    std::string id = "@bench/profile-" + std::to_string(i) + "@1.0.0";
    json document = {{"id", id}, {"label", "Profile " + std::to_string(i)}, {"shape", {{"kind", "string"}}}};
    fs::path path = package_path(store.root, id).value();
    platform::fs::create_directories(path.parent_path()).value();
    platform::fs::create_exclusive(path, envelope_text("h", document, document, id, true)).value();
  }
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
}
