// Thing validation and dependency closure at growing sizes; prints each time and the growth factor
// when the input doubles (near-linear code stays well under 2.3x).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "definition_kernel/engine/resolve.hpp"
#include "definition_kernel/engine/validate.hpp"
#include "growth_reporter.hpp"

namespace {

using namespace definition_kernel;

// The machine is shared: each size runs five times and the median counts.
void medians(benchmark::internal::Benchmark* b) {
  // All three benchmarks are registered through this, so each size reports the mean, median and
  // deviation of its runs and not the single runs.
  b->Repetitions(5)->ReportAggregatesOnly(true);
}

// Scale 1: 200 fields, 50 distinct pattern rules, a list of 10,000 timestamps.
struct Thing {
  ResolvedDefinition definition;
  FieldValues values;
};

// Builds input that passes every rule, so the timing covers a full check with no violation to
// collect. At scale 4 the values run from "value-0" to "value-799", 7 to 9 characters, inside the
// length rule's 1 to 64.
Thing make_thing(int scale) {
  Thing t;
  t.definition.id = "@bench/thing@1.0.0";
  const int fields = 200 * scale;
  const int patterns = 50 * scale;
  for (int f = 0; f < fields; ++f) {
    std::string id = "field-" + std::to_string(f);
    ResolvedField field{
        .field_id = id, .shape = Shape(Shape::Kind::String), .label = "Field " + std::to_string(f)};
    field.rules.push_back({.rule = "required"});
    field.rules.push_back({.rule = "length", .min = 1, .max = 64});
    if (f < patterns) {
      // The field's number makes each pattern text distinct, and the group holding it is optional.
      // Field 7 gets ^[a-z]+-\d{1,6}(7)?$, which "value-7" matches through the digits alone.
      field.rules.push_back({.rule = "pattern", .pattern = "^[a-z]+-\\d{1,6}(" + std::to_string(f) + ")?$"});
    }
    t.values.emplace(id, "value-" + std::to_string(f));
    t.definition.fields.push_back(std::move(field));
  }
  ResolvedField stamps{.field_id = "stamps", .shape = Shape::list_of(Shape(Shape::Kind::Timestamp))};
  json list = json::array();
  // The day runs from 10 to 29, so it has two digits and exists in January for any i.
  for (int i = 0; i < 10000 * scale; ++i)
    list.push_back("2024-01-" + std::to_string(10 + i % 20) + "T10:20:30.5+01:00");
  t.values.emplace("stamps", std::move(list));
  t.definition.fields.push_back(std::move(stamps));
  return t;
}

void BM_validate_thing(benchmark::State& state) {
  auto thing = make_thing(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto report = validate_thing(thing.values, thing.definition);
    // A violation would mean that the data and the rules no longer agree, and the time would then
    // be for other work than intended.
    if (!report.violations.empty()) state.SkipWithError("unexpected violations");
    benchmark::DoNotOptimize(report);
  }
}
// Each size doubles the one before, which the growth factor needs.
BENCHMARK(BM_validate_thing)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->Apply(medians);

// Scale 1: 2,000 profiles in two chains of 1,000; every link also names a shared hub and the
// other chain's link at the same depth (fan-in), and the root uses both chain heads.
PackageSet make_chains(int scale) {
  const int length = 1000 * scale;
  auto id = [](int chain, int k) {
    return "@bench/c" + std::to_string(chain) + "-" + std::to_string(k) + "@1.0.0";
  };
  auto conforms = [](const std::string& target) {
    return json{{"rule", "reference-conforms-to"}, {"definition", target}};
  };
  std::vector<json> documents;
  documents.push_back(
      {{"id", "@bench/root@1.0.0"},
       {"fields",
        {{{"fieldId", "a"}, {"uses", "@bench/c0-0@1"}}, {{"fieldId", "b"}, {"uses", "@bench/c1-0@1"}}}}});
  documents.push_back({{"id", "@bench/hub@1.0.0"}, {"shape", {{"kind", "string"}}}});
  for (int chain = 0; chain < 2; ++chain) {
    for (int k = 0; k < length; ++k) {
      // Link k of each chain names link k of the other, so the graph has cycles: c0-5 leads to
      // c1-5 and back. A walk ends only if it remembers what it has visited. The hub is named by
      // "@1" while its document has 1.0.0, so a partial version has to be resolved too.
      json rules = {conforms("@bench/hub@1"), conforms(id(1 - chain, k))};
      // The last link has no successor and keeps two rules.
      if (k + 1 < length) rules.push_back(conforms(id(chain, k + 1)));
      documents.push_back({{"id", id(chain, k)}, {"shape", {{"kind", "string"}}}, {"rules", rules}});
    }
  }
  auto set = package_set_from_json(documents);
  if (!set) {
    std::fprintf(stderr, "%s\n", set.error().c_str());
    std::abort();
  }
  return std::move(*set);
}

void BM_closure(benchmark::State& state) {
  auto set = make_chains(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto documents = closure("@bench/root@1.0.0", set);
    // Every document can be reached from the root, so a full closure has the size of the set:
    // 2,002 at scale 1, counting root and hub.
    if (!documents || documents->size() != set.documents().size()) state.SkipWithError("incomplete closure");
    benchmark::DoNotOptimize(documents);
  }
}
BENCHMARK(BM_closure)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->Apply(medians);

void BM_missing_dependencies(benchmark::State& state) {
  auto set = make_chains(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto missing = missing_dependencies("@bench/root@1.0.0", set);
    // The set holds every definition that is named, so an empty result is the right one and the
    // whole graph is still walked.
    if (!missing.empty()) state.SkipWithError("unexpected missing dependencies");
    benchmark::DoNotOptimize(missing);
  }
}
BENCHMARK(BM_missing_dependencies)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->Apply(medians);

}  // namespace

int main(int argc, char** argv) {
  return bench::run_with_growth(argc, argv);
}
