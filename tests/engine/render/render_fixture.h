// A small offscreen device and helpers shared by the rendering tests.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/render/render.h"

namespace engine::test {

// Opens an offscreen device for a test and gives it helpers to compare rendered colours in bytes.
// A failed creation is recorded with its error text but does not stop the test, so the caller
// still gets a null pointer and must check it before use.
inline std::unique_ptr<GraphicsDevice> makeDevice(DisplayMode mode, int width = 160, int height = 120, int quality = 1) {
  DeviceConfig config;
  config.title = "render test";
  config.width = width;
  config.height = height;
  config.mode = mode;
  config.qualityLevel = quality;
  std::string error;
  auto device = GraphicsDevice::create(config, error);
  EXPECT_NE(device, nullptr) << error;
  return device;
}

inline glm::u8vec4 toBytes(glm::vec3 c) {
  const glm::vec3 v = glm::clamp(c, glm::vec3(0.0f), glm::vec3(1.0f)) * 255.0f + 0.5f;
  return {static_cast<std::uint8_t>(v.r), static_cast<std::uint8_t>(v.g), static_cast<std::uint8_t>(v.b), 255};
}

// Alpha is not compared, and a difference equal to the tolerance still passes.
inline ::testing::AssertionResult colourNear(glm::u8vec4 actual, glm::u8vec4 expected, int tolerance) {
  for (int i = 0; i < 3; ++i) {
    if (std::abs(static_cast<int>(actual[i]) - static_cast<int>(expected[i])) > tolerance) {
      return ::testing::AssertionFailure() << "got (" << int(actual.r) << ", " << int(actual.g) << ", " << int(actual.b)
                                           << "), expected (" << int(expected.r) << ", " << int(expected.g) << ", "
                                           << int(expected.b) << ") within " << tolerance;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace engine::test
