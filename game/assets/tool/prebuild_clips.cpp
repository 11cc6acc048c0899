// putt-prebuild-clips OUTDIR: encodes the synthesiser's music loops at 48000 Hz (and 44100 Hz,
// the other usual device rate) as Ogg Vorbis copies the game decodes instead of synthesising them
// at each start (engine/audio/prebuilt_clips.h). The build runs it.
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/audio/prebuilt_clips.h"
#include "engine/audio/tool/vorbis_encoder.h"
#include "engine/audio/synth.h"
#include "game/assets/sounds.h"

int main(int argc, char** argv) {
  engine::installSynthRecipes(game::soundRecipes());
  if (argc != 2) {
    std::fprintf(stderr, "usage: putt-prebuild-clips OUTDIR\n");
    return 2;
  }
  const std::filesystem::path out = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(out, ec);
  if (ec) {
    std::fprintf(stderr, "putt-prebuild-clips: cannot create %s: %s\n", out.string().c_str(), ec.message().c_str());
    return 1;
  }
  for (const engine::SynthClipInfo& info : engine::synthClips()) {
    if (!info.music) continue;
    for (const int rate : {48000, 44100}) {
      std::string error;
      if (!engine::writePrebuiltClip(*engine::synthesizeClip(info.name, rate), out, error)) {
        std::fprintf(stderr, "putt-prebuild-clips: %s\n", error.c_str());
        return 1;
      }
    }
  }
  return 0;
}
