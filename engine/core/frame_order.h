// The order of one frame: what Runtime::frame calls, the scene's component hooks and the
// systems' hooks together, written once here. scene.h and runtime.h refer to this file;
// tests/engine/core/lifecycle_test.cpp records a frame of components and a system and checks
// it against this list.
//
//  1. time            the clocks advance by the frame's time (scaled by the time scale).
//  2. beginFrame      systems.beginFrame: input takes this frame's events and script lines.
//  3. start           start() on every live component that has not started yet, in the order
//                     the components became live. A component that becomes live during a
//                     frame starts at the beginning of the next one, before any other of its
//                     per-frame calls.
//  4. fixed steps     for each fixed step due in this frame (0.02 s of scaled time each; none
//                     while the time scale is 0): fixedUpdate() on every started live
//                     component, then systems.fixedStep (the physics step, then its contact
//                     and trigger calls).
//  5. afterFixedSteps systems.afterFixedSteps, once per frame, with or without a step: the
//                     physics system sets the drawn poses of interpolated bodies (between
//                     their last two steps); the UI system dispatches this frame's clicks,
//                     touches and typed text to widgets. So update() sees the pose the frame
//                     draws and the clicks the frame made.
//  6. update          update() on every started live component.
//  7. routines        routines whose wait is over resume; then delayed calls that are due
//                     run; then delayed destructions that are due are queued.
//  8. late            lateUpdate() on every started live component; then systems.lateFrame:
//                     input hands the platform what the game asked of it (cursor, text
//                     entry), audio starts clips that finished loading and mixes.
//  9. render          systems.render draws the frame; onGUI() on every started live
//                     component runs inside the system that draws the GUI, or after all
//                     systems when none does.
// 10. end             objects and components destroyed during the frame get onDisable (if
//                     they were enabled) and onDestroy, children before parents, and are
//                     deleted.
// 11. scene load      a scene load requested during the frame: systems.beforeSceneUnload;
//                     every object not kept across loads ends (onDisable, onDestroy); the
//                     file's objects come to life (awake, onEnable); systems.afterSceneLoad;
//                     then onSceneLoaded(index) on every live component (see runtime.h).
// 12. endFrame        systems.endFrame.
//
// "Live" means: enabled, on an object active in the hierarchy, not destroyed. Within a phase
// components are called in the order they became part of the scene (creation order); a
// component added during a phase is not called in that phase. Deactivating an object or
// disabling a component takes effect at once: onDisable runs immediately and the phases skip
// it from then on. Destroying takes effect for lookups and calls at once (the object is
// skipped), for memory at the end of the frame; Refs to it read null from then on.
#pragma once
