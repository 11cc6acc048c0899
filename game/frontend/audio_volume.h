// The volume components: they scale an audio source on their object by the saved master
// volume "AudioVolume" (0 or 1 as the options' sound switch sets it, default 1) times the level
// of its kind, "MusicVolume" for the music player's source (`music` on) and "EffectsVolume" for
// every other sound (0 to 1 as the options' level controls set them, default 1).
//
// Qelt::AudioVolume (registered "Qelt.AudioVolume") remembers the source's own volume when it is
// created (m_initalVol) and applies the factors x that volume then and whenever updateVolume()
// is called; the options' sound toggle calls it on every Qelt::AudioVolume of the scene, so such
// a source follows the toggle at once.
//
// AudioVolume (registered "AudioVolume") sets the source to the factors x volScalar when it is
// created and, while useUpdate is on, every frame after: it follows a toggle in the next frame;
// without useUpdate it keeps its volume until it is created again.
//
// Both skip objects that carry no engine::AudioSource (the first one on the object is used).
//
// Scene fields:
//   Qelt.AudioVolume  (none; m_initalVol is taken from the source)
//   AudioVolume       volScalar [1: the source's volume at full master volume],
//                     useUpdate [true: reapply every frame]
#pragma once

#include "engine/core/component.h"

namespace game {

namespace Qelt {

// The saved factor for a source: "AudioVolume" x ("MusicVolume" or "EffectsVolume").
float savedVolumeFactor(bool music);

class AudioVolume : public engine::Component {
 public:
  float m_initalVol = 0.0f;  // the source's own volume at creation, 0..1
  bool music = false;        // the music player's source: scaled by the music level

  void awake() override;
  // Source volume = saved "AudioVolume" x m_initalVol; nothing without a source.
  void updateVolume();
  // Every Qelt::AudioVolume live in the current scene (the options' toggle uses it).
  static void updateAll();
};

}  // namespace Qelt

class AudioVolume : public engine::Component {
 public:
  float volScalar = 1.0f;
  bool useUpdate = true;
  bool music = false;  // the music player's source: scaled by the music level

  void awake() override;
  void update() override;
  void applyVolume();
};

}  // namespace game
