// The scene model's costs: one frame of 10,000 components with per-frame hooks, and loading
// a scene file of 1,000 objects.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/registry.h"
#include "engine/core/runtime.h"

namespace {

class Spinner : public engine::Component {
 public:
  float angle = 0.0f;
  float speed = 90.0f;
  // At the starting speed of 90, a frame of 0.02 s adds 1.8 to the angle.
  void update() override { angle += speed * scene().time().deltaTime(); }
  void lateUpdate() override {
    // One subtraction is enough while a frame adds less than 360: 361.5 becomes 1.5.
    if (angle > 360.0f) angle -= 360.0f;
  }
  void fixedUpdate() override { speed *= 0.9999f; }
};
// Registers the component so that a scene file can name it as "Spinner" and set its speed, as
// writeScene does; angle is not registered and keeps its initial value.
PUTT_COMPONENT(Spinner) { type.field("speed", &Spinner::speed); }

void BM_FrameOf10000Components(benchmark::State& state) {
  engine::Runtime runtime;
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) runtime.scene().createObject("S").addComponent<Spinner>();
  // One frame runs before the timed loop, so work done only on the first frame after the objects
  // are created is not measured.
  runtime.frame(0.02f);
  for (auto _ : state) runtime.frame(0.02f);  // one fixed step, update, late update, GUI pass
  // Items are component frames: 100 iterations over 10,000 components count as 1,000,000.
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FrameOf10000Components)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Each entry also has a child, so 1,000 entries describe 2,000 objects.
std::filesystem::path writeScene(int objects) {
  nlohmann::json document;
  document["objects"] = nlohmann::json::array();
  for (int i = 0; i < objects; ++i) {
    nlohmann::json object = {{"name", "Object " + std::to_string(i)},
                             {"position", {i * 0.5, 0.0, i * 0.25}},
                             {"rotation", {0.0, i % 360, 0.0}},
                             {"components", {{{"type", "Spinner"}, {"speed", 45.0 + i}}}},
                             {"children", {{{"name", "Child"}, {"position", {0, 1, 0}}}}}};
    document["objects"].push_back(object);
  }
  const auto dir = std::filesystem::temp_directory_path() / "putt-core-bench";
  std::filesystem::create_directories(dir / "scenes");
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before it is read. Its single entry is scene index 0.
  std::ofstream(dir / "build.json") << R"({"scenes": ["scenes/big.json"]})";
  std::ofstream(dir / "scenes" / "big.json") << document.dump();
  return dir;
}

void BM_LoadSceneOf1000Objects(benchmark::State& state) {
  // The file is written before the loop, so making it is not timed.
  const auto dir = writeScene(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    engine::Runtime runtime(dir);  // a fresh runtime: the file is read and parsed each time
    // The build list comes first, since the index 0 below refers to an entry in it.
    runtime.loadBuildList();
    runtime.loadSceneNow(0);
    benchmark::DoNotOptimize(runtime.scene().objectCount());
  }
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_LoadSceneOf1000Objects)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
