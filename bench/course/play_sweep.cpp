// play-sweep: plays every hole headless as a player would meet it and logs, every frame, the
// ball, the main camera and each contact sound, then reports what a player would notice:
//   - the camera: its nearest approach to the ball, frames in which a wall stands between
//     the ball and the camera, its fastest turn while the ball rolls, aims that do not show
//     the ball (and those that show the cup);
//   - the ball: putts that end in the cup at 30, 60 and 144 frames per second, the time from
//     each release to the next aim, the longest still spell before the next aim, balls that
//     come to rest off the lawn or wedged in a corner;
//   - the sound: contacts harder than a walking pace that made no sound;
//   - the launch: the speed one hold gives at each frame rate.
//
//   play-sweep [CONTENT_DIR] [--replays] [--sweep N] [--launch] [--holes A-B] [--csv FILE]
//
// --replays plays content/input/hole_NN.txt and player/hole_NN.txt at 30, 60 and 144 fps;
// --sweep N plays N putts from every tee at 60 fps, turning the aim from -60 to +60 degrees
// and holding from 0.1 to 0.85 s; --launch measures the launch speed of a few holds. With no
// mode all three run (the sweep with 32 putts a hole). --csv writes one line per stroke.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/app/content_location.h"
#include "engine/app/game_session.h"
#include "engine/components/input_system.h"
#include "engine/components/physics_components.h"
#include "engine/components/render_components.h"
#include "engine/core/game_object.h"
#include "engine/core/layers.h"
#include "engine/core/runtime.h"
#include "engine/log/log.h"
#include "engine/store/store.h"
#include "game/ball/ball_script.h"
#include "game/game_layers.h"
#include "game/online/network_manager.h"
#include "game/presentation/aim_camera.h"
#include "game/presentation/mode_cameras.h"

namespace {

// The limits the figures are judged by.
constexpr float CAMERA_MIN_DISTANCE = 0.6f;   // units between the camera and the ball's centre
constexpr float TURN_LIMIT = 300.0f;          // degrees per second while the ball rolls
constexpr float STILL_SPEED = 0.05f;          // units per second: a ball slower is still
constexpr float HEARD_SPEED = 0.5f;           // a contact at least this hard should be heard
constexpr float ASPECT = 16.0f / 9.0f;

// Watches the ball's contacts: every one at HEARD_SPEED or harder along its normal, and how
// many contact sounds the ball had played when it came.
class ContactProbe : public engine::Component {
 public:
  struct Contact {
    std::string layer;
    float speed;
    bool heard;  // the ball played a contact sound for it
    int physicsStep;
  };
  std::vector<Contact> contacts;
  int step = 0;

  void fixedUpdate() override { ++step; }
  void onCollisionEnter(const engine::Collision& collision) override { note(collision); }

 private:
  void note(const engine::Collision& collision) {
    if (!collision.gameObject) return;
    const auto* ball = getComponent<game::BallScript>();
    const int sounds = ball ? ball->contactSoundsPlayed() : 0;
    const bool heard = sounds > m_soundsAtLastContact;
    m_soundsAtLastContact = sounds;
    const std::string layer(engine::layerName(collision.gameObject->layer()));
    if (layer == "Trigger" || layer == "Water") return;
    glm::vec3 normal(0.0f);
    for (const auto& point : collision.contacts) normal += point.normal;
    if (glm::length(normal) < 1e-6f) return;
    normal = glm::normalize(normal);
    if (std::abs(normal.y) > 0.7f) return;  // a floor or a ramp, not a wall
    const float speed = std::abs(glm::dot(collision.relativeVelocity, normal));
    if (speed >= HEARD_SPEED) contacts.push_back({layer, speed, heard, step});
  }
  int m_soundsAtLastContact = 0;
};

struct Stroke {
  int hole = 0;
  int fps = 0;
  std::string kind;
  double release = 0.0;
  double nextAim = -1.0;   // when the player could swing again (the view flown in); -1: never
  double aimBack = -1.0;   // when the aim took the pointer and keys again (the ball at rest)
  float launchSpeed = 0.0f;
  float longestStill = 0.0f;  // seconds still in ACTION before the aim came
  bool restedOffLawn = false;
  bool restedInCorner = false;
  bool holed = false;
  glm::vec3 rest{0.0f};
};

struct Run {
  int hole = 0;
  int fps = 0;
  std::string kind;
  bool holed = false;
  int strokes = 0;
  float minCameraDistance = 1e9f;
  int nearFrames = 0;            // camera nearer than CAMERA_MIN_DISTANCE
  int blockedFrames = 0;         // a wall between the ball and the camera (aim and roll)
  int playFrames = 0;
  float maxRollTurn = 0.0f;      // degrees per second
  int fastTurnFrames = 0;
  int aims = 0;
  int aimsBallHidden = 0;        // aims in which the ball was out of view or behind something
  int aimsCupShown = 0;          // aims whose first settled frame shows the cup
  int contacts = 0;
  int silentContacts = 0;
  std::vector<std::string> silent;
  std::vector<Stroke> strokeList;
};

std::unique_ptr<engine::GameSession> session(const std::filesystem::path& content, int scene,
                                             const std::string& timeline) {
  engine::AppOptions options;
  options.contentDir = content;
  options.headless = true;
  std::string error;
  auto game = engine::GameSession::create(options, error);
  if (!game) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return nullptr;
  }
  game->store().setString("Mode", "SinglePlayer");
  game->store().setInt("SelectedLevel", scene);
  engine::InputScript script;
  if (!engine::InputScript::parse(timeline, "timeline", script, error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return nullptr;
  }
  game->setScript(std::move(script));
  game->start(scene);
  return game;
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Whether `point` is inside the view of `camera` (a margin of 3 % of the screen) and nothing
// solid stands between them.
bool shows(const engine::Camera& camera, glm::vec3 point, float radius) {
  const engine::Transform& view = camera.transform();
  const glm::vec3 to = point - view.position();
  const glm::vec3 forward = view.rotation() * glm::vec3(0, 0, 1);
  const glm::vec3 right = view.rotation() * glm::vec3(1, 0, 0);
  const glm::vec3 up = view.rotation() * glm::vec3(0, 1, 0);
  const float z = glm::dot(to, forward);
  if (z < camera.nearClip) return false;
  const float halfHeight = std::tan(glm::radians(camera.fieldOfView * 0.5f)) * 0.97f;
  if (std::abs(glm::dot(to, up) / z) > halfHeight) return false;
  if (std::abs(glm::dot(to, right) / z) > halfHeight * ASPECT) return false;
  const float distance = glm::length(to);
  return !engine::Physics::raycast(view.position(), to / distance, std::max(0.0f, distance - radius),
                                   game::CAMERA_OBSTACLE_LAYERS);
}

bool wallBetween(glm::vec3 ball, glm::vec3 camera) {
  const glm::vec3 to = camera - ball;
  const float distance = glm::length(to);
  if (distance < 1e-4f) return false;
  return engine::Physics::raycast(ball, to / distance, distance, game::CAMERA_OBSTACLE_LAYERS).has_value();
}

bool onLawn(glm::vec3 ball) {
  const auto hit = engine::Physics::raycast(ball, {0, -1, 0}, 0.6f, game::GAME_LAYERS.layerMask({"Ground"}));
  return hit.has_value();
}

// Two walls within a few centimetres of the ball's surface, more than 60 degrees apart.
bool inCorner(glm::vec3 ball) {
  const std::uint32_t walls = game::GAME_LAYERS.layerMask({"Wall", "PaperMache", "triangle"});
  std::vector<glm::vec3> normals;
  for (int i = 0; i < 16; ++i) {
    const float a = glm::radians(22.5f * static_cast<float>(i));
    const glm::vec3 direction(std::sin(a), 0.0f, std::cos(a));
    if (auto hit = engine::Physics::raycast(ball, direction, 0.16f, walls)) normals.push_back(hit->normal);
  }
  for (std::size_t i = 0; i < normals.size(); ++i)
    for (std::size_t j = i + 1; j < normals.size(); ++j)
      if (glm::dot(normals[i], normals[j]) < 0.5f) return true;
  return false;
}

// Plays one timeline at `fps` and measures it; stops at the cup, after `stopAfterStrokes`
// strokes have come back to aim (0: no such stop) or at `limit` seconds.
Run play(const std::filesystem::path& content, int hole, int fps, const std::string& kind,
         const std::string& timeline, double limit, int stopAfterStrokes = 0) {
  Run run;
  run.hole = hole;
  run.fps = fps;
  run.kind = kind;
  auto game = session(content, hole + 1, timeline);
  if (!game) return run;
  engine::Runtime& runtime = game->runtime();
  const float dt = 1.0f / static_cast<float>(fps);
  game::BallScript* ball = nullptr;
  ContactProbe* probe = nullptr;
  std::optional<glm::vec3> lastForward;
  game::BallMode lastMode = game::BallMode::INIT;
  bool aimSettled = false;
  bool started = false;
  float still = 0.0f;
  float launchWatch = 0.0f;
  const glm::vec3 cup = [&] {
    runtime.frame(dt);
    engine::GameObject* cupObject = runtime.scene().findWithTag("Hole");
    return cupObject ? cupObject->transform().position() : glm::vec3(0.0f);
  }();
  while (runtime.time().unscaledTime() < limit) {
    runtime.frame(dt);
    const double now = runtime.time().unscaledTime();
    if (!ball) {
      auto* manager = runtime.scene().findObjectOfType<game::NetworkManager>();
      ball = manager ? manager->placedBall() : nullptr;
      if (!ball) continue;
      probe = &ball->gameObject().addComponent<ContactProbe>();
    }
    engine::Camera* camera = engine::Camera::main();
    if (!camera) continue;
    const game::BallMode mode = ball->mode();
    const auto* aimCamera = runtime.scene().findObjectOfType<game::AimCamera>();
    const bool aiming = mode == game::BallMode::AIM && aimCamera && aimCamera->flyInDone();
    const glm::vec3 position = ball->getPos();
    const glm::vec3 velocity = ball->getComponent<engine::Rigidbody>()->velocity();
    const float speed = glm::length(velocity);

    if (mode == game::BallMode::ACTION && lastMode != game::BallMode::ACTION) {
      Stroke stroke;
      stroke.hole = hole, stroke.fps = fps, stroke.kind = kind, stroke.release = now;
      run.strokeList.push_back(stroke);
      still = 0.0f;
      launchWatch = 0.1f;
    }
    if (!run.strokeList.empty() && launchWatch > 0.0f) {
      run.strokeList.back().launchSpeed = std::max(run.strokeList.back().launchSpeed, speed);
      launchWatch -= dt;
    }
    if (mode == game::BallMode::AIM && lastMode != game::BallMode::AIM && !run.strokeList.empty() &&
        run.strokeList.back().aimBack < 0.0)
      run.strokeList.back().aimBack = now;
    if (mode == game::BallMode::ACTION) {
      still = speed < STILL_SPEED ? still + dt : 0.0f;
      run.strokeList.back().longestStill = std::max(run.strokeList.back().longestStill, still);
    }
    if (aiming && !aimSettled) {
      aimSettled = true;
      if (started) {
        ++run.aims;
        if (shows(*camera, cup + glm::vec3(0, 0.02f, 0), 0.0f)) ++run.aimsCupShown;
      }
      if (!run.strokeList.empty() && run.strokeList.back().nextAim < 0.0) {
        Stroke& stroke = run.strokeList.back();
        stroke.nextAim = now;
        stroke.rest = position;
        stroke.restedOffLawn = !onLawn(position);
        stroke.restedInCorner = inCorner(position);
        if (stopAfterStrokes > 0 && static_cast<int>(run.strokeList.size()) >= stopAfterStrokes) break;
      }
    }
    if (!aiming) aimSettled = false;
    started = started || aiming;

    // The camera, from the first aim to the cup.
    if (started && !ball->hasWon()) {
      const engine::Transform& view = camera->transform();
      const glm::vec3 forward = view.rotation() * glm::vec3(0, 0, 1);
      const float distance = glm::distance(view.position(), position);
      const bool judged = aiming || mode == game::BallMode::ACTION;
      if (judged) {
        ++run.playFrames;
        run.minCameraDistance = std::min(run.minCameraDistance, distance);
        if (distance < CAMERA_MIN_DISTANCE) ++run.nearFrames;
        if (wallBetween(position, view.position())) ++run.blockedFrames;
      }
      if (aiming && aimSettled && !shows(*camera, position, 0.1f)) {
        // counted once per aim
        if (run.aimsBallHidden < run.aims) ++run.aimsBallHidden;
      }
      if (mode == game::BallMode::ACTION && lastMode == game::BallMode::ACTION && lastForward) {
        const float cosine = std::clamp(glm::dot(*lastForward, forward), -1.0f, 1.0f);
        const float rate = glm::degrees(std::acos(cosine)) / dt;
        run.maxRollTurn = std::max(run.maxRollTurn, rate);
        if (rate > TURN_LIMIT) ++run.fastTurnFrames;
      }
      lastForward = forward;
    }
    lastMode = mode;
    if (ball->hasWon()) {
      run.holed = true;
      if (!run.strokeList.empty()) run.strokeList.back().holed = true;
      break;
    }
  }
  if (probe) {
    for (const auto& contact : probe->contacts) {
      ++run.contacts;
      if (contact.heard) continue;
      ++run.silentContacts;
      char text[96];
      std::snprintf(text, sizeof text, "%s %.2f m/s", contact.layer.c_str(), static_cast<double>(contact.speed));
      run.silent.emplace_back(text);
    }
  }
  run.strokes = static_cast<int>(run.strokeList.size());
  return run;
}

// When the first aim of a hole is ready after the Start click at 0.5 s.
double firstAimTime(const std::filesystem::path& content, int hole) {
  auto game = session(content, hole + 1, "0.50 click \"Start\"\n");
  if (!game) return 3.0;
  engine::Runtime& runtime = game->runtime();
  while (runtime.time().unscaledTime() < 10.0) {
    runtime.frame(1.0f / 60.0f);
    auto* manager = runtime.scene().findObjectOfType<game::NetworkManager>();
    game::BallScript* ball = manager ? manager->placedBall() : nullptr;
    const auto* camera = runtime.scene().findObjectOfType<game::AimCamera>();
    if (ball && ball->mode() == game::BallMode::AIM && camera && camera->flyInDone())
      return runtime.time().unscaledTime();
  }
  return 3.0;
}

double median(std::vector<double> values) {
  if (values.empty()) return 0.0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

struct Totals {
  int runs = 0, holed = 0, strokes = 0;
  float minCamera = 1e9f;
  int nearFrames = 0, blockedFrames = 0, playFrames = 0, fastTurnFrames = 0;
  float maxTurn = 0.0f;
  int aims = 0, hidden = 0, cupShown = 0, contacts = 0, silent = 0;
  int offLawn = 0, corner = 0, stillOverHalf = 0;
  float longestStill = 0.0f;
  std::vector<double> releaseToAim;
  std::vector<double> releaseToTurn;
  std::map<std::string, int> silentByLayer;
  std::vector<std::string> notHoled;

  void add(const Run& run) {
    ++runs;
    holed += run.holed;
    strokes += run.strokes;
    minCamera = std::min(minCamera, run.minCameraDistance);
    nearFrames += run.nearFrames;
    blockedFrames += run.blockedFrames;
    playFrames += run.playFrames;
    fastTurnFrames += run.fastTurnFrames;
    maxTurn = std::max(maxTurn, run.maxRollTurn);
    aims += run.aims;
    hidden += run.aimsBallHidden;
    cupShown += run.aimsCupShown;
    contacts += run.contacts;
    silent += run.silentContacts;
    for (const auto& s : run.silent) ++silentByLayer[s.substr(0, s.find(' '))];
    for (const Stroke& stroke : run.strokeList) {
      if (stroke.nextAim > 0.0) releaseToAim.push_back(stroke.nextAim - stroke.release);
      if (stroke.nextAim > 0.0 && stroke.aimBack > 0.0) releaseToTurn.push_back(stroke.aimBack - stroke.release);
      offLawn += stroke.restedOffLawn;
      corner += stroke.restedInCorner;
      longestStill = std::max(longestStill, stroke.longestStill);
      stillOverHalf += stroke.longestStill > 0.5f;
    }
  }

  void print(const char* title) const {
    std::printf("%s: %d plays, %d strokes, %d in the cup\n", title, runs, strokes, holed);
    std::printf("  camera: nearest %.2f units from the ball; %d of %d frames nearer than %.1f; %d frames with a wall "
                "between ball and camera; fastest turn while rolling %.0f deg/s, %d frames over %.0f deg/s\n",
                static_cast<double>(minCamera), nearFrames, playFrames, static_cast<double>(CAMERA_MIN_DISTANCE),
                blockedFrames, static_cast<double>(maxTurn), fastTurnFrames, static_cast<double>(TURN_LIMIT));
    std::printf("  aims: %d; ball out of view in %d; cup in view in %d\n", aims, hidden, cupShown);
    std::printf("  release to the aim taking the pointer again: median %.2f s\n", median(releaseToTurn));
    std::printf("  release to next aim: median %.2f s over %zu strokes (max %.2f); longest still spell before "
                "the aim %.2f s (%d over 0.5 s); rests off the lawn %d, in a corner %d\n",
                median(releaseToAim), releaseToAim.size(),
                releaseToAim.empty() ? 0.0 : *std::max_element(releaseToAim.begin(), releaseToAim.end()),
                static_cast<double>(longestStill), stillOverHalf, offLawn, corner);
    std::printf("  contacts at %.1f m/s or harder: %d, silent %d", static_cast<double>(HEARD_SPEED), contacts, silent);
    for (const auto& [layer, count] : silentByLayer) std::printf(" (%s %d)", layer.c_str(), count);
    std::printf("\n");
    if (!notHoled.empty()) {
      std::printf("  not in the cup:");
      for (const auto& n : notHoled) std::printf(" %s", n.c_str());
      std::printf("\n");
    }
  }
};

std::string line(double time, const std::string& event) {
  char buffer[128];
  std::snprintf(buffer, sizeof buffer, "%.3f %s\n", time, event.c_str());
  return buffer;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::filesystem::path> contentArg;
  bool replays = false, launch = false;
  int sweep = 0;
  int firstHole = 1, lastHole = 23;
  std::string csvPath;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--replays") replays = true;
    else if (arg == "--launch") launch = true;
    else if (arg == "--sweep" && i + 1 < argc) sweep = std::atoi(argv[++i]);
    else if (arg == "--holes" && i + 1 < argc) std::sscanf(argv[++i], "%d-%d", &firstHole, &lastHole);
    else if (arg == "--csv" && i + 1 < argc) csvPath = argv[++i];
    else if (arg.rfind("--", 0) == 0) {
      std::fprintf(stderr, "play-sweep: unknown option %s\n", arg.c_str());
      return 2;
    } else contentArg = arg;
  }
  if (!replays && !launch && sweep == 0) replays = launch = true, sweep = 32;
  std::string error;
  const auto found = engine::findContentDir(contentArg, error);
  if (!found) {
    std::fprintf(stderr, "play-sweep: %s\n", error.c_str());
    return 1;
  }
  const std::filesystem::path content = *found;
  engine::Log::setConsoleEnabled(false);
  std::vector<Run> all;

  if (launch) {
    // One hold of 0.6 s, pressed and let go between frames, from the first aim of hole 1.
    const double ready = firstAimTime(content, 1);
    std::printf("launch speed of a hold, hole 1:\n");
    for (double hold : {0.2, 0.6}) {
      std::printf("  hold %.2f s:", hold);
      for (int fps : {30, 60, 144}) {
        const double press = ready + 0.5037;
        const std::string timeline = line(0.5, "click \"Start\"") + line(press, "pointer_down left") +
                                     line(press + hold, "pointer_up left");
        const Run run = play(content, 1, fps, "launch", timeline, press + hold + 1.0, 1);
        std::printf("  %d fps %.3f m/s", fps, run.strokeList.empty() ? 0.0 : static_cast<double>(run.strokeList.front().launchSpeed));
      }
      std::printf("\n");
    }
  }

  if (replays) {
    for (const char* kind : {"replay", "player"}) {
      for (int fps : {30, 60, 144}) {
        Totals totals;
        for (int hole = firstHole; hole <= lastHole; ++hole) {
          char name[48];
          std::snprintf(name, sizeof name, "%shole_%02d.txt", std::strcmp(kind, "player") == 0 ? "input/player/" : "input/", hole);
          const std::string timeline = readFile(content / name);
          Run run = play(content, hole, fps, kind, timeline, 150.0);
          totals.add(run);
          if (!run.holed) totals.notHoled.push_back(std::to_string(hole));
          all.push_back(std::move(run));
        }
        char title[64];
        std::snprintf(title, sizeof title, "%s timelines at %d fps", kind, fps);
        totals.print(title);
      }
    }
  }

  if (sweep > 0) {
    Totals totals;
    for (int hole = firstHole; hole <= lastHole; ++hole) {
      const double ready = firstAimTime(content, hole);
      for (int i = 0; i < sweep; ++i) {
        // Turns spread over -60..60 degrees, holds over 0.1..0.85 s, mixed so that neighbours differ.
        const int turn = -60 + (i * 37) % 121;
        const double hold = 0.1 + 0.75 * static_cast<double>((i * 11) % sweep) / std::max(1, sweep - 1);
        std::string timeline = line(0.5, "click \"Start\"");
        if (turn != 0) timeline += line(ready + 0.1, "pointer_move " + std::to_string(turn) + " 0");
        const double press = ready + 0.4;
        timeline += line(press, "pointer_down left") + line(press + hold, "pointer_up left");
        Run run = play(content, hole, 60, "sweep", timeline, press + hold + 25.0, 1);
        totals.add(run);
        all.push_back(std::move(run));
      }
    }
    char title[64];
    std::snprintf(title, sizeof title, "sweep of %d putts a hole from the tee at 60 fps", sweep);
    totals.print(title);
  }

  if (!csvPath.empty()) {
    std::ofstream csv(csvPath);
    csv << "kind,hole,fps,stroke,release,next_aim,launch_speed,longest_still,off_lawn,corner,holed,rest_x,rest_z\n";
    for (const Run& run : all)
      for (std::size_t i = 0; i < run.strokeList.size(); ++i) {
        const Stroke& s = run.strokeList[i];
        csv << s.kind << ',' << s.hole << ',' << s.fps << ',' << i + 1 << ',' << s.release << ',' << s.nextAim << ','
            << s.launchSpeed << ',' << s.longestStill << ',' << s.restedOffLawn << ',' << s.restedInCorner << ','
            << s.holed << ',' << s.rest.x << ',' << s.rest.z << '\n';
      }
  }
  return 0;
}
