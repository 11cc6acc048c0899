// Frame time of the renderer: a course-like scene of 300 lit objects (a fairway plate and
// 299 props in the proportions a hole uses: mostly boxes for borders and blocks, then wedges,
// ramps, posts and a few balls; with blob shadows and a trail) at 1280x720,
// offscreen. Each iteration is one whole frame, waited for by reading a pixel back, so the
// time includes the software rasteriser's work. Reports the median frame time per quality
// level. To match the 2-core target machine: LP_NUM_THREADS=2 taskset -c 0,1 render_bench
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/gui.h"
#include "engine/render/render.h"
#include "game/assets/course_meshes.h"

namespace {

using namespace engine;

struct BenchScene {
  std::unique_ptr<GraphicsDevice> device;
  std::vector<DrawItem> items;
  std::vector<BlobShadow> shadows;
  Trail trail;
};

BenchScene& scene() {
  static BenchScene s = [] {
    BenchScene b;
    DeviceConfig config;
    config.width = 1280;
    config.height = 720;
    config.mode = DisplayMode::Offscreen;
    std::string error;
    b.device = GraphicsDevice::create(config, error);
    if (b.device == nullptr) {
      std::fprintf(stderr, "render_bench: %s\n", error.c_str());
      std::exit(1);
    }
    GraphicsDevice& d = *b.device;
    const MeshHandle shapes[] = {d.createMesh(meshes::box({0.4f, 0.4f, 0.4f})), d.createMesh(meshes::sphere(0.2f)),
                                 d.createMesh(meshes::cylinder(0.15f, 0.5f)), d.createMesh(meshes::wedge({0.5f, 0.3f, 0.5f})),
                                 d.createMesh(meshes::ramp({0.5f, 0.2f, 0.6f}))};
    const TextureHandle lawn = d.createTexture(images::lawn());
    game::meshes::PlateParams plate;
    plate.size = {16, 30};
    plate.holeCentre = {0, 12};
    DrawItem ground{d.createMesh(game::meshes::fairwayPlate(plate)), {{0.35f, 0.7f, 0.3f, 1}, lawn}, glm::mat4(1.0f)};
    b.items.push_back(ground);
    // 299 objects on a grid over the plate, in a few colours.
    const glm::vec3 colours[] = {{0.9f, 0.3f, 0.25f}, {0.95f, 0.8f, 0.3f}, {0.3f, 0.55f, 0.9f}, {0.85f, 0.85f, 0.8f}};
    for (int i = 0; i < 299; ++i) {
      const int gx = i % 13, gz = i / 13;
      DrawItem item;
      // 180 boxes, 40 wedges, 30 ramps, 30 posts, 19 balls.
      const int kind = i < 180 ? 0 : i < 220 ? 3 : i < 250 ? 4 : i < 280 ? 2 : 1;
      item.mesh = shapes[kind];
      item.material.color = glm::vec4(colours[i % 4], 1.0f);
      item.material.specular = (i % 3 == 0) ? 0.4f : 0.0f;
      const glm::vec3 at{static_cast<float>(gx) * 1.1f - 6.6f, 0.25f, static_cast<float>(gz) * 1.2f - 13.0f};
      item.world = glm::rotate(glm::translate(glm::mat4(1.0f), at), static_cast<float>(i) * 0.7f, {0, 1, 0});
      b.items.push_back(item);
      if (i % 5 == 1) b.shadows.push_back({{at.x, 0.0f, at.z}, {0, 1, 0}, 0.22f, 0.4f});
    }
    for (int i = 0; i < 20; ++i) b.trail.points.push_back({0.0f, 0.05f, -14.0f + static_cast<float>(i) * 0.2f});
    return b;
  }();
  return s;
}

void drawFrame(BenchScene& s, float t) {
  GraphicsDevice& d = *s.device;
  d.beginFrame();
  d.setCamera(CameraView::lookAt({std::sin(t) * 3.0f, 7.0f, -20.0f}, {0, 0, 0}));
  d.setLighting({});
  for (const DrawItem& item : s.items) d.submit(item);
  for (const BlobShadow& shadow : s.shadows) d.submitShadow(shadow);
  d.submitTrail(s.trail);
  d.endFrame();
  benchmark::DoNotOptimize(d.readPixel(640, 360));  // waits for the frame to finish
}

void BM_Frame300Objects(benchmark::State& state) {
  BenchScene& s = scene();
  s.device->setQualityLevel(static_cast<int>(state.range(0)));
  state.SetLabel(s.device->qualityName());
  drawFrame(s, 0.0f);  // warm up: targets, shader variants
  std::vector<double> ms;
  float t = 0.0f;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    drawFrame(s, t);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    t += 0.01f;
  }
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms.empty() ? 0.0 : ms[ms.size() / 2];
  state.counters["fps"] = ms.empty() ? 0.0 : 1000.0 / ms[ms.size() / 2];
  state.counters["draw_calls"] = s.device->lastFrameStats().drawCalls;
  state.counters["instances"] = s.device->lastFrameStats().instances;
}
BENCHMARK(BM_Frame300Objects)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The GUI on top: the same scene with a HUD of text and bars.
void BM_Frame300ObjectsWithGui(benchmark::State& state) {
  BenchScene& s = scene();
  s.device->setQualityLevel(1);
  std::vector<double> ms;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    GraphicsDevice& d = *s.device;
    d.beginFrame();
    d.setCamera(CameraView::lookAt({0.0f, 7.0f, -20.0f}, {0, 0, 0}));
    for (const DrawItem& item : s.items) d.submit(item);
    for (int i = 0; i < 10; ++i) d.gui().drawText("Strokes: " + std::to_string(i), {20.0f, 20.0f + 24.0f * static_cast<float>(i)}, glm::vec4(1.0f));
    d.gui().drawRect({30, 180, 40, 360}, {0.2f, 0.8f, 0.3f, 0.8f});
    d.endFrame();
    benchmark::DoNotOptimize(d.readPixel(640, 360));
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms.empty() ? 0.0 : ms[ms.size() / 2];
}
BENCHMARK(BM_Frame300ObjectsWithGui)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
