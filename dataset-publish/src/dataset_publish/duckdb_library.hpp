#pragma once
// DuckDB's C library, loaded on the first query instead of with the program: its 70 MB and tens of
// thousands of relocations cost nothing until a status query needs it. It is loaded once per process
// from lib/libduckdb.so beside the program's folder (where the build puts it), never searched for on
// any library path, and stays loaded.

#include <duckdb.h>

#include <expected>
#include <string>

namespace dataset_publish::duckdb_library {

// Every C function the plane calls.
#define TV_DUCKDB_FUNCTIONS(X)                                                                      \
  X(duckdb_create_config) X(duckdb_destroy_config) X(duckdb_set_config) X(duckdb_open_ext)          \
  X(duckdb_close) X(duckdb_connect) X(duckdb_disconnect) X(duckdb_free) X(duckdb_query)             \
  X(duckdb_result_error) X(duckdb_destroy_result) X(duckdb_prepare) X(duckdb_prepare_error)         \
  X(duckdb_destroy_prepare) X(duckdb_bind_varchar_length) X(duckdb_execute_prepared)                \
  X(duckdb_column_count) X(duckdb_column_type) X(duckdb_column_name) X(duckdb_fetch_chunk)          \
  X(duckdb_data_chunk_get_size) X(duckdb_data_chunk_get_vector) X(duckdb_destroy_data_chunk)       \
  X(duckdb_vector_get_validity) X(duckdb_validity_row_is_valid) X(duckdb_vector_get_data)           \
  X(duckdb_string_t_data) X(duckdb_string_t_length)

struct Api {
#define TV_DUCKDB_MEMBER(name) decltype(&::name) name = nullptr;
  TV_DUCKDB_FUNCTIONS(TV_DUCKDB_MEMBER)
#undef TV_DUCKDB_MEMBER
};

// The functions of the library at `path`, or why it cannot be loaded.
std::expected<Api, std::string> load_from(const char* path);

// The functions of the library beside the program, loaded by the first call (later calls only
// read). A library that is missing or lacks a function gives the same text to every call.
std::expected<const Api*, std::string> api();

// Whether this process has the library mapped (for the start-up check and its benchmark).
bool is_loaded();

}  // namespace dataset_publish::duckdb_library
