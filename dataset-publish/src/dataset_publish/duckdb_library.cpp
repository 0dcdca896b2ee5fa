/*
 * Binds DuckDB's C functions at run time through dlopen and dlsym. The first call to api() derives
 * the library's path from the running executable, opens it and fills an Api table by name; the
 * outcome, table or error text, stays in a function-local static that later calls read.
 * is_loaded() stands apart: it reads the kernel's map of the process, so asking does not trigger a
 * load.
 */
#include "dataset_publish/duckdb_library.hpp"

#include <dlfcn.h>

#include <filesystem>
#include <fstream>
#include <system_error>

namespace dataset_publish::duckdb_library {

namespace {

// dlerror() clears the pending message as it returns it, so call this once per failure, straight
// after the failing call.
std::string dl_error_text() {
  const char* error = dlerror();
  return error ? std::string(error) : std::string("unknown error");
}

// The build puts the library in lib/ beside the program's folder (build/app/veldric-cli loads
// build/lib/libduckdb.so), so the path follows the program wherever it is moved.
std::expected<std::string, std::string> library_path() {
  std::error_code error;
  const auto program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) {
    return std::unexpected("could not load the DuckDB library: the program's own path is unknown (" +
                           error.message() + ")");
  }
  return (program.parent_path().parent_path() / "lib" / "libduckdb.so").string();
}

std::expected<Api, std::string> load_beside_program() {
  const auto path = library_path();
  if (!path) return std::unexpected(path.error());
  return load_from(path->c_str());
}

}  // namespace

std::expected<Api, std::string> load_from(const char* path) {
  // RTLD_NOW makes unresolved symbols fail here instead of in a later call. The handle is not
  // kept: nothing closes it, so the resolved pointers stay valid.
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (library == nullptr) return std::unexpected("could not load the DuckDB library: " + dl_error_text());
  Api api;
#define TV_DUCKDB_RESOLVE(name)                                                                     \
  api.name = reinterpret_cast<decltype(&::name)>(dlsym(library, #name));                            \
  if (api.name == nullptr) return std::unexpected("the DuckDB library lacks " #name);
  TV_DUCKDB_FUNCTIONS(TV_DUCKDB_RESOLVE)
#undef TV_DUCKDB_RESOLVE
  return api;
}

std::expected<const Api*, std::string> api() {
  static const std::expected<Api, std::string> loaded = load_beside_program();  // once, whoever asks first
  if (!loaded) return std::unexpected(loaded.error());
  return &*loaded;
}

bool is_loaded() {
  std::ifstream maps("/proc/self/maps");
  for (std::string line; std::getline(maps, line);) {
    if (line.ends_with("/libduckdb.so")) return true;
  }
  return false;
}

}  // namespace dataset_publish::duckdb_library
