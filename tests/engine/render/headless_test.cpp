// Headless mode: no window and no drawing, but the same calls work so game code runs
// unchanged, and the GUI still runs its frames.
#include <filesystem>

#include <imgui.h>

#include "engine/log/api_misuse.h"
#include "engine/log/log.h"
#include "engine/render/gui.h"
#include "render_fixture.h"

namespace engine {
namespace {

// Drives a headless device through whole frames, resource creation and release, refused meshes and
// misordered frame calls, and checks what a caller can still observe. Each test makes its own
// device, so handles and frame state do not carry over between them. Where messages are checked,
// the LogCapture is made before the device, so it also sees what device creation logs. Drawing
// calls sit between beginFrame and endFrame, and the handles they use are released after the last
// frame.
TEST(Headless, FramesRunWithoutDrawingAndCapturesFail) {
  LogCapture log;
  auto device = test::makeDevice(DisplayMode::Headless, 800, 480);
  ASSERT_NE(device, nullptr);
  EXPECT_TRUE(device->headless());
  EXPECT_EQ(device->size(), glm::ivec2(800, 480));
  MeshHandle box = device->createMesh(meshes::box());
  TextureHandle tex = device->createTexture(images::lawn());
  EXPECT_TRUE(device->isValid(box));
  EXPECT_TRUE(device->isValid(tex));
  EXPECT_EQ(device->textureSize(tex), glm::ivec2(128, 128));
  for (int i = 0; i < 3; ++i) {
    device->beginFrame();
    EXPECT_TRUE(device->inFrame());
    device->setCamera(CameraView::lookAt({0, 1, -3}, {0, 0, 0}));
    device->setLighting({});
    device->submit({box, {}, glm::mat4(1.0f)});
    device->submitShadow({});
    Trail trail;
    trail.points = {{0, 0, 0}, {0, 0, 1}};
    device->submitTrail(trail);
    device->addPostEffect(PostEffect(PostEffect::GRAYSCALE_SHADER));
    device->gui().drawTexture(tex, {0, 0, 10, 10});
    device->gui().drawText("Strokes: 3", {10, 10}, glm::vec4(1.0f));
    device->endFrame();
  }
  EXPECT_FALSE(device->inFrame());
  // Three frames of mesh, shadow, trail and GUI submissions leave the count at zero, so the calls
  // are accepted but nothing reaches a draw.
  EXPECT_EQ(device->lastFrameStats().drawCalls, 0);
  EXPECT_TRUE(device->readFrame().empty());
  EXPECT_EQ(device->readPixel(1, 1), glm::u8vec4(0));
  std::string error;
  const std::string path = std::string(PUTT_BINARY_DIR) + "/headless_shot.png";
  EXPECT_FALSE(device->captureScreenshot(path, error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(std::filesystem::exists(path));
  device->setQualityLevel(2);
  EXPECT_EQ(device->qualityName(), "High");
  device->setSize(1920, 1080);
  EXPECT_EQ(device->size(), glm::ivec2(1920, 1080));
  device->destroyMesh(box);
  device->destroyTexture(tex);
  EXPECT_FALSE(device->isValid(box));
  EXPECT_FALSE(device->isValid(tex));
  // Covers the whole test, failed capture included: that failure is reported through the error
  // string, not the log.
  EXPECT_TRUE(log.lines().empty());
}

TEST(Headless, MalformedMeshesAreRejectedWithAnError) {
  LogCapture log;
  auto device = test::makeDevice(DisplayMode::Headless);
  MeshData outOfRange = meshes::box();
  // The box has 24 vertices, so valid indices run from 0 to 23.
  outOfRange.indices[5] = 1000;
  EXPECT_FALSE(device->createMesh(outOfRange).isSet());
  MeshData partial = meshes::box();
  // 36 indices make 12 triangles; dropping one leaves 35, which is 11 triangles and two spare
  // indices.
  partial.indices.pop_back();
  EXPECT_FALSE(device->createMesh(partial).isSet());
  EXPECT_EQ(log.count("mesh rejected: index 1000 but only 24 vertices"), 1);
  EXPECT_EQ(log.count("mesh rejected: 35 indices is not whole triangles"), 1);
  EXPECT_TRUE(device->createMesh(MeshData{}).isSet());  // empty is valid: it draws nothing
}

TEST(Headless, GuiFrameUsesTheDeviceSize) {
  auto device = test::makeDevice(DisplayMode::Headless, 1920, 1080);
  device->beginFrame();
  EXPECT_FLOAT_EQ(ImGui::GetIO().DisplaySize.x, 1920.0f);
  EXPECT_FLOAT_EQ(ImGui::GetIO().DisplaySize.y, 1080.0f);
  EXPECT_NE(device->gui().drawList(), nullptr);
  device->endFrame();
  // The draw list exists only within a frame, so it must be fetched again in each one.
  EXPECT_EQ(device->gui().drawList(), nullptr);
}

TEST(Headless, MisorderedFrameCallsAreReportedAsMisuseAndTheFrameRecovers) {
  LogCapture log;
  std::vector<std::string> reported;
  ApiMisuseScope scope([&](const std::string& message) { reported.push_back(message); });
  auto device = test::makeDevice(DisplayMode::Headless);
  // The stray endFrame gives the first report and the second beginFrame the other. The last
  // endFrame must add none, which shows that a frame was still open to close.
  device->endFrame();
  device->beginFrame();
  device->beginFrame();
  device->endFrame();
  EXPECT_EQ(log.lines().size(), 2u);
  ASSERT_EQ(reported.size(), 2u);
  EXPECT_NE(reported[0].find("GraphicsDevice::endFrame: called without beginFrame"), std::string::npos);
  EXPECT_NE(reported[1].find("GraphicsDevice::beginFrame: called twice without endFrame"), std::string::npos);
  EXPECT_FALSE(device->inFrame());
}

}  // namespace
}  // namespace engine
