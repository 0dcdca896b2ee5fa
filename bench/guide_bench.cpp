// FlowGuide validation of a generated guide with dense edges: each FormBox has edges to the next
// eight, so most boxes are joins whose amounts, co-activatable inbounds and path bounds are checked.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "definition_kernel/engine/guide.hpp"

namespace {

using namespace definition_kernel;

// Times definition_kernel's guide validation, and one migration, on guides built in memory. One
// builder lays out a long band of short forward edges, the other a hub whose edges all fan out at
// once, so the two stress different shapes. Each benchmark builds its guide once before its timed
// loop, so only the kernel call is measured. The validation benchmarks report complexity against
// the number of edges, not the number of FormBoxes.
constexpr int fan_out = 8;

// Every edge points to a higher index, so the guide has no cycle. The last eight boxes have fewer
// edges out: from 8 boxes up the total is 8 * boxes - 36, which makes 1,964 edges for 250 boxes.
ThingTypeVersion dense_thing(int boxes) {
  ThingTypeVersion thing{.id = "@bench/dense@1.0.0"};
  for (int f = 0; f < 50; ++f) thing.fields.push_back(FieldDef{.fieldId = "f" + std::to_string(f)});
  FlowGuide guide{.id = "dense", .roles = {"Buyer", "Seller"}, .incompatibleRoles = {{"Buyer", "Seller"}}};
  // The layout has to be engaged here, because the loop below writes a point into it for each box.
  guide.layout.emplace();
  for (int i = 0; i < boxes; ++i) {
    const std::string id = "box-" + std::to_string(i);
    // The two fields are 7 apart modulo 50, so they always differ and always exist in the thing:
    // box 45 collects f45 and f2.
    CollectFields box{.id = id, .fields = {"f" + std::to_string(i % 50), "f" + std::to_string((i + 7) % 50)}};
    box.role = i % 3 == 0 ? "System" : (i % 2 ? "Buyer" : "Seller");
    box.publish = i % 3 == 0;
    box.assignmentStrategy = "offer-all";
    // The amounts cycle with periods 5 and 7, so their pairs repeat only every 35 boxes: box 7
    // gets continueAmount 3 and cancelAmount 1.
    box.continueAmount = i % 5 + 1;
    box.cancelAmount = i % 7 + 1;
    box.triggers = {FormBoxTrigger{.definitionId = "@bench/spawn@1.0.0", .mode = FormBoxTriggerMode::Wait}};
    guide.steps.push_back(FlowStep{std::move(box)});
    // The bound i + d < boxes keeps edges from naming a box that is never created. Odd distances
    // are Choice and even ones Always, so a full set of eight has four of each.
    for (int d = 1; d <= fan_out && i + d < boxes; ++d) {
      guide.edges.push_back(FlowEdge{.from = id,
                                     .to = "box-" + std::to_string(i + d),
                                     .kind = d % 2 ? FlowEdgeKind::Choice : FlowEdgeKind::Always});
    }
    guide.layout->steps[id] = LayoutPoint{.x = double(i), .y = 0};
  }
  thing.flowGuides.push_back(std::move(guide));
  return thing;
}

void BM_ValidateDenseGuide(benchmark::State& state) {
  const ThingTypeVersion thing = dense_thing(static_cast<int>(state.range(0)));
  std::size_t issues = 0;
  for (auto _ : state) {
    auto result = validate_thing_guides(thing);
    issues = result.size();
    benchmark::DoNotOptimize(result);
  }
  state.counters["edges"] = static_cast<double>(thing.flowGuides[0].edges.size());
  state.counters["issues"] = static_cast<double>(issues);
  // N is the edge count, so the fitted curve describes growth per edge.
  state.SetComplexityN(static_cast<std::int64_t>(thing.flowGuides[0].edges.size()));
}
BENCHMARK(BM_ValidateDenseGuide)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

// One hub FormBox offers a choice of every other box, and a second box feeds them all: each target is
// a join whose co-activatable inbounds look at the hub's many paths out.
ThingTypeVersion hub_thing(int targets) {
  ThingTypeVersion thing{.id = "@bench/hub@1.0.0", .fields = {FieldDef{.fieldId = "f"}}};
  FlowGuide guide{.id = "hub"};
  for (const char* id : {"hub", "feed"})
    guide.steps.push_back(FlowStep{CollectFields{.id = id, .fields = {"f"}}});
  for (int i = 0; i < targets; ++i) {
    const std::string id = "t-" + std::to_string(i);
    // Each target has exactly two inbound edges, one from the hub and one from the feed, so a
    // continueAmount of 2 asks for both.
    guide.steps.push_back(FlowStep{CollectFields{.id = id, .fields = {"f"}, .continueAmount = 2}});
    guide.edges.push_back(FlowEdge{.from = "hub", .to = id, .kind = FlowEdgeKind::Choice});
    guide.edges.push_back(FlowEdge{.from = "feed", .to = id, .kind = FlowEdgeKind::Always});
  }
  thing.flowGuides.push_back(std::move(guide));
  return thing;
}

void BM_ValidateHubGuide(benchmark::State& state) {
  const ThingTypeVersion thing = hub_thing(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(validate_thing_guides(thing));
  state.SetComplexityN(static_cast<std::int64_t>(thing.flowGuides[0].edges.size()));
}
BENCHMARK(BM_ValidateHubGuide)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_MigrateDenseGuide(benchmark::State& state) {
  // Not const, since a step is added before timing starts.
  ThingTypeVersion thing = dense_thing(static_cast<int>(state.range(0)));
  // One FormBox without id forces the rebuild.
  thing.flowGuides[0].steps.push_back(FlowStep{CollectFields{.fields = {"f0"}}});
  for (auto _ : state) benchmark::DoNotOptimize(migrate_thing_guides(thing));
}
BENCHMARK(BM_MigrateDenseGuide)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
