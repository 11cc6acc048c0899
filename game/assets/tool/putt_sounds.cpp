// putt-sounds OUTDIR [--rate HZ]: writes every synthesised clip as OUTDIR/<name>.wav, with its
// length and level, so that the game's sounds can be listened to and inspected.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/audio/audio.h"
#include "engine/audio/synth.h"
#include "game/assets/sounds.h"

// Renders each clip the engine lists to its own WAV file and prints its measurements. The recipes
// are installed before the list is read, and the arguments are checked before anything is written.
// The first clip that can't be written ends the run, leaving earlier files in place. The exit
// status is 2 for bad usage and 1 for a file system failure.
int main(int argc, char** argv) {
  engine::installSynthRecipes(game::soundRecipes());
  if (argc < 2 || std::string(argv[1]) == "--help") {
    std::fprintf(stderr, "usage: putt-sounds OUTDIR [--rate HZ]\n");
    return argc < 2 ? 2 : 0;
  }
  const std::filesystem::path out = argv[1];
  int rate = 48000;
  if (argc == 4 && std::string(argv[2]) == "--rate") {
    char* end = nullptr;
    const long value = std::strtol(argv[3], &end, 10);
    // strtol leaves end at the first character it can't read, so "44100x" is refused, as is text
    // with no digits. The range check also keeps the cast to int lossless.
    if (end == argv[3] || *end != '\0' || value < 8000 || value > 192000) {
      std::fprintf(stderr, "putt-sounds: --rate wants a whole number of Hz from 8000 to 192000\n");
      return 2;
    }
    rate = static_cast<int>(value);
  } else if (argc != 2) {
    std::fprintf(stderr, "usage: putt-sounds OUTDIR [--rate HZ]\n");
    return 2;
  }
  std::error_code ec;
  // A folder that already exists is no error here.
  std::filesystem::create_directories(out, ec);
  if (ec) {
    std::fprintf(stderr, "putt-sounds: cannot create %s: %s\n", out.string().c_str(), ec.message().c_str());
    return 1;
  }
  for (const engine::SynthClipInfo& info : engine::synthClips()) {
    const engine::AudioClipPtr clip = engine::synthesizeClip(info.name, rate);
    const std::filesystem::path file = out / (info.name + ".wav");
    std::string error;
    if (!engine::writeWavFile(*clip, file, error)) {
      std::fprintf(stderr, "putt-sounds: %s\n", error.c_str());
      return 1;
    }
    std::printf("%-13s %6.2f s  %d ch  peak %.2f  rms %.3f  %s\n", info.name.c_str(), clip->duration(),
                clip->channels(), static_cast<double>(clip->peak()), static_cast<double>(clip->rms()),
                info.description.c_str());
  }
  return 0;
}
