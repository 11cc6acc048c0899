// The ball synchroniser; see network_player.h.
#include "game/online/network_player.h"
#include "game/online/name_tag.h"

#include <cmath>

#include "engine/components/physics_components.h"
#include "engine/components/render_components.h"
#include "engine/components/render_system.h"
#include "engine/render/gui.h"
#include "engine/ui/ui.h"
#include "engine/core/game_object.h"
#include "engine/core/registry.h"
#include "engine/core/runtime.h"
#include "engine/log/log.h"
#include "game/ball/ball_script.h"
#include "game/ball/course_triggers.h"
#include "game/ball/game_script.h"
#include "game/core/game_config.h"
#include "game/core/hubs.h"
#include "game/online/ball_state.h"
#include "game/online/hole_results.h"
#include "game/online/level_up.h"
#include "game/online/network_manager.h"
#include "game/online/online_checks.h"
#include "game/online/room_service.h"
#include "net/client/client.h"

namespace game {
namespace {

namespace calls = net::protocol::calls;

// Keeps one ball in step across the clients of a room. bind() ties the ball to its network view:
// the owner streams its pose, and other clients store the states in m_path, which followOwner()
// samples every frame. A holed ball sets GameFinished, update() then sends one finish report, and
// CorrectedTimeAndPosition() applies it where it arrives. Running out of time goes through
// timeUp() and timesUp() instead. Results for the score board go through publishResult(), with
// onDestroy() as the last chance. isMine() is false until bind() has stored a view id, so
// ownership checks count only after it.
net::Client* client() {
  RoomService* rooms = RoomService::current();
  return rooms ? &rooms->client() : nullptr;
}

}  // namespace

// Registers the receivers of the ball's calls and one side of the pose stream. It does nothing
// without a service or with view id 0. The lambdas hold a Ref and test it on each call, since they
// are kept by the service and not by the ball.
void NetworkPlayer::bind(std::uint32_t viewId, std::uint32_t ownerId) {
  net::Client* service = client();
  if (!service || viewId == 0) return;
  m_netView = viewId;
  m_ownerId = ownerId;
  const engine::Ref<NetworkPlayer> self(this);
  service->onCall<calls::BallFinished>(viewId, [self](float time, std::int32_t position, std::int32_t stroke,
                                                      bool finished) {
    if (NetworkPlayer* player = self.get()) player->CorrectedTimeAndPosition(time, position, stroke, finished);
  });
  service->onCall<calls::BallReset>(viewId, [self] {
    if (NetworkPlayer* player = self.get()) player->ResetPlayer();
  });
  service->onCall<calls::BallTimeUp>(viewId, [self] {
    if (NetworkPlayer* player = self.get()) player->timesUp();
  });
  service->onCall<calls::BallInCup>(viewId, [self] {
    NetworkPlayer* player = self.get();
    if (!player) return;
    if (BallScript* ball = player->getComponent<BallScript>()) ball->CallVictoryRPC();
  });
  // A copy is either the writer or the reader of its stream; ownership at the time of binding
  // decides which.
  if (service->isMine(viewId)) {
    service->setStreamWriter(viewId, [self](net::StreamWriter& out) {
      NetworkPlayer* player = self.get();
      if (!player) return;
      const engine::Transform& pose = player->transform();
      // Stamped with the owner's frame clock, in milliseconds: the other client plays the
      // states back on this clock, whatever the link does to their arrival.
      const auto stamp = static_cast<std::uint16_t>(
          static_cast<std::uint64_t>(std::llround(player->scene().time().unscaledTime() * 1000.0)) & 0xFFFFu);
      // The stamp keeps the low 16 bits of the milliseconds, so it wraps about every 65.5 seconds:
      // 70000 ms is sent as 4464. The reader has to treat it as a wrapping clock.
      writeBallState(out, {pose.position(), pose.rotation()}, stamp, player->streamOrigin());
    });
  } else {
    service->setStreamReader(viewId, [self](net::StreamReader& in, const net::StreamInfo&) {
      NetworkPlayer* player = self.get();
      BallState state;
      std::uint16_t tick = 0;
      // A state that cannot be read, or that m_path turns down on the next line, changes nothing;
      // the ball keeps following the states it already has.
      if (!player || !readBallState(in, player->streamOrigin(), state, tick)) return;
      if (!player->m_path.push(player->scene().time().unscaledTime(), tick, state)) return;
      player->correctPlayerPos = state.position;
      player->correctPlayerRot = state.rotation;
    });
  }
}

// The reference point handed to both writeBallState() and readBallState(), so both clients must
// arrive at the same one. It is the cup's position, or the world origin when the scene has no cup,
// and it is fixed at first use.
glm::vec3 NetworkPlayer::streamOrigin() {
  if (!m_origin) {
    const VictoryTrigger* cup = scene().findObjectOfType<VictoryTrigger>(true);
    m_origin = cup ? cup->transform().position() : glm::vec3(0.0f);
  }
  return *m_origin;
}

bool NetworkPlayer::isMine() const {
  net::Client* service = client();
  return service && m_netView != 0 && service->isMine(m_netView);
}

// Finds the ball bound to a view by walking the scene's balls. Id 0 is refused because it means
// "no view", as in isMine(), and could otherwise match a ball not yet bound.
NetworkPlayer* NetworkPlayer::forView(std::uint32_t viewId) {
  engine::Runtime* runtime = engine::Runtime::current();
  if (!runtime || viewId == 0) return nullptr;
  for (NetworkPlayer* player : runtime->scene().findObjectsOfType<NetworkPlayer>(true))
    if (player->m_netView == viewId) return player;
  return nullptr;
}

void NetworkPlayer::start() {
  // Scene index 2 is hole 1 here; publishResult() refuses anything below 1, so a ball in an
  // earlier scene publishes nothing.
  m_hole = scene().runtime().currentSceneIndex() - 1;
  rb = engine::Ref<engine::Rigidbody>(getComponent<engine::Rigidbody>());
  if (isMine()) return;
  // Another player's ball: only drawn. Its owner's physics is the one that counts, so the copy
  // neither falls nor touches this client's ball.
  if (transform().childCount() > 0) transform().child(0)->gameObject().setActive(false);
  if (engine::Rigidbody* body = rb.get(); body && !body->isKinematic) body->setKinematic(true);
  for (engine::Collider* collider : gameObject().getComponents<engine::Collider>()) collider->setEnabled(false);
  // Told apart from this player's ball even when both chose the same one: a warm tint.
  for (engine::MeshRenderer* renderer : gameObject().getComponentsInChildren<engine::MeshRenderer>(true))
    renderer->color *= OTHER_BALL_TINT;
}

// Works out the tag's text and background, or nothing when the owner is unknown, the ball is
// inactive or it lies behind the camera. onGUI() also calls it on this player's own ball to learn
// which area to keep clear.
std::optional<NetworkPlayer::Tag> NetworkPlayer::tag(engine::Gui& gui, const engine::Camera& camera) const {
  net::Client* service = client();
  const net::Player* owner = service ? service->player(m_ownerId) : nullptr;
  if (!owner || !gameObject().activeInHierarchy()) return std::nullopt;
  const glm::vec3 at = camera.worldToScreenPoint(transform().position() + glm::vec3(0.0f, 0.28f, 0.0f));
  if (at.z <= 0.0f) return std::nullopt;  // behind the camera
  Tag tag;
  tag.text = engine::shownText(isMine() ? engine::isolated(owner->nickname) + " (you)" : owner->nickname);
  const glm::vec2 size = gui.measureText(tag.text, "Fonts/Bold_smaller");
  // Centred on the ball with 5 pixels of padding at the sides and 2 above and below: text of 60 by
  // 14 at (200, 100) gives x 165, y 84, width 70, height 18.
  tag.back = {at.x - size.x / 2.0f - 5.0f, at.y - size.y - 2.0f, size.x + 10.0f, size.y + 4.0f};
  return tag;
}

void NetworkPlayer::onGUI() {
  engine::Camera* camera = engine::Camera::main();
  engine::RenderSystem* renderer = engine::currentRenderer();
  if (!camera || !renderer) return;
  // Only over the course in play: not over the score board or the pause menu.
  const NetworkManager* match = manager();
  const GameScript* hole = match ? match->gameScript.get() : nullptr;
  if (GameConfig::getPaused() || (hole && hole->m_state == State::SHOWSCORE)) return;
  engine::Gui& gui = renderer->gui();
  std::optional<Tag> shown = tag(gui, *camera);
  if (!shown) return;
  // This player's own tag stays over its ball; the other's makes way above it when they meet.
  if (!isMine()) {
    if (!m_ownBall.get())  // found once, not walked for every frame
      for (NetworkPlayer* other : scene().findObjectsOfType<NetworkPlayer>())
        if (other != this && other->isMine()) m_ownBall = engine::Ref<NetworkPlayer>(*other);
    if (const NetworkPlayer* own = m_ownBall.get())
      if (const std::optional<Tag> ownTag = own->tag(gui, *camera)) shown->back = name_tag::clearOf(shown->back, ownTag->back);
  }
  gui.drawRect(shown->back, glm::vec4(0.0f, 0.0f, 0.0f, 0.45f));
  // The offsets 5 and 2 match the padding in tag(), so a change to one needs the other. Drawn from
  // `back` because clearOf() may have moved it.
  gui.drawText(shown->text, {shown->back.x + 5.0f, shown->back.y + 2.0f},
               isMine() ? glm::vec4(1.0f) : glm::vec4(1.0f, 0.78f, 0.62f, 1.0f), "Fonts/Bold_smaller");
}

void NetworkPlayer::onEnable() {
  BaseGameManager::onTimeout.subscribe(*this, &NetworkPlayer::timeUp);
  GolfManager::onFinishHole.subscribe(*this, &NetworkPlayer::onFinishHole);
  m_timeUpSubscribed = true;
}

void NetworkPlayer::onDisable() {
  // One flag stands for both subscriptions, so they have to be added and removed together.
  if (!m_timeUpSubscribed) return;
  BaseGameManager::onTimeout.unsubscribe(*this, &NetworkPlayer::timeUp);
  GolfManager::onFinishHole.unsubscribe(*this, &NetworkPlayer::onFinishHole);
  m_timeUpSubscribed = false;
}

// Looks the manager up on first use and keeps it; as long as none is found, the next call searches
// again.
NetworkManager* NetworkPlayer::manager() {
  if (!x) x = engine::Ref<NetworkManager>(scene().findObjectOfType<NetworkManager>(true));
  return x.get();
}

void NetworkPlayer::update() {
  manager();
  const float dt = scene().time().deltaTime();
  if (!isMine()) followOwner(dt);
  // Each client counts time for every ball it holds; a finish report later replaces a copy's count
  // with the owner's.
  playTime += dt;
  // notCompleted keeps a ball that ran out of time from being reported as holed; timesUp() has
  // published that result already.
  if (GameFinished && !notCompleted && isMine()) sendFinishReport();
}

// Moves another player's ball to the pose m_path gives for the current time. With no pose to give,
// the ball stays where it is.
void NetworkPlayer::followOwner(float /*dt*/) {
  const std::optional<BallState> pose = m_path.sample(scene().time().unscaledTime());
  if (!pose) return;
  engine::Rigidbody* body = rb.get();
  if (body && !body->isKinematic) body->setKinematic(true);
  // Body and transform both get the pose, so physics and drawing agree within the same frame.
  if (body) {
    body->setPosition(pose->position);
    body->setRotation(pose->rotation);
  }
  transform().setPositionAndRotation(pose->position, pose->rotation);
}

void NetworkPlayer::sendFinishReport() {
  if (m_finishSent) return;
  // update() comes here every frame once the hole is finished; this latch makes it one report.
  m_finishSent = true;
  net::Client* service = client();
  if (GameScript* controller = [&]() -> GameScript* {
        BallScript* ball = getComponent<BallScript>();
        return ball ? ball->gameScript() : nullptr;
      }())
    strokes = controller->getNomStrokes();
  if (!service) return;
  // The result goes to the room before the call below, whose receiver sets the waiting count
  // going.
  publishResult(LevelUp::progress(true, false, strokes, playTime, {}));
  service->call<calls::BallFinished>(m_netView, playTime, static_cast<std::int32_t>(currentPosition),
                                     static_cast<std::int32_t>(strokes), GameFinished);
}

// Receiver of BallFinished. The reported figures replace this copy's own, the manager is asked to
// start the waiting count, and the ball is taken off the course.
void NetworkPlayer::CorrectedTimeAndPosition(float time, int position, int stroke, bool finish) {
  strokes = stroke;
  GameFinished = finish;
  playTime = time;
  notCompleted = !finish;
  currentPosition = position;
  // Also set on copies that sent nothing, so neither sendFinishReport() nor timesUp() publishes
  // over the reported result.
  m_finishSent = true;
  if (NetworkManager* match = manager()) match->CountDown();
  // Disabled, the ball no longer adds to playTime, so SortCars() goes on comparing the reported
  // time.
  setEnabled(false);
  gameObject().setActive(false);
}

// Holds the ball still and asks for a reset; the freeze is lifted in ResetPlayer(), when the
// BallReset call arrives.
void NetworkPlayer::Respawn() {
  if (engine::Rigidbody* body = rb.get()) {
    body->setFreezePosition(true, true, true);
    body->setFreezeRotation(true, true, true);
  }
  if (net::Client* service = client()) service->call<calls::BallReset>(m_netView);
}

void NetworkPlayer::announceVictory() {
  if (net::Client* service = client()) service->call<calls::BallInCup>(m_netView);
}

// Receiver of BallReset: puts the ball over its spawn point and lets it move again. Without a
// usable slot the index stays -1 and the ball is released where it is.
void NetworkPlayer::ResetPlayer() {
  net::Client* service = client();
  const net::Player* local = service ? service->localPlayer() : nullptr;
  NetworkManager* match = manager();
  const int index = local && match ? spawnSlotOfLocalPlayer(*service, match->spawnPoints.size()) : -1;
  if (match && index >= 0 && static_cast<std::size_t>(index) < match->spawnPoints.size() &&
      match->spawnPoints[static_cast<std::size_t>(index)]) {
    // One unit above the spawn point, so the ball drops onto the course instead of starting inside
    // it.
    const glm::vec3 at = match->spawnPoints[static_cast<std::size_t>(index)]->transform().position() +
                         glm::vec3(0.0f, 1.0f, 0.0f);
    if (engine::Rigidbody* body = rb.get()) body->setPosition(at);
    transform().setPosition(at);
  }
  if (engine::Rigidbody* body = rb.get()) {
    body->setFreezePosition(false, false, false);
    body->setFreezeRotation(false, false, false);
  }
}

// Listens to the local time-out event and passes it on as a BallTimeUp call; timesUp(), with the
// similar name, is that call's receiver.
void NetworkPlayer::timeUp() {
  if (net::Client* service = client(); service && m_netView != 0) service->call<calls::BallTimeUp>(m_netView);
}

// Only raises the flag; update() sends the report. A ball already out of time keeps that result.
void NetworkPlayer::onFinishHole() {
  if (!isMine() || notCompleted) return;
  BallScript* ball = getComponent<BallScript>();
  if (!ball || !ball->enabled()) return;  // not the ball this client plays
  GameFinished = true;
}

void NetworkPlayer::timesUp() {
  notCompleted = true;
  GameFinished = true;
  // A ball whose finish was already reported keeps its holed result; only one still in play is
  // published as run out of time.
  if (isMine() && !m_finishSent) publishResult(LevelUp::progress(true, true, strokes, playTime, {}));
}

// Sends this player's result for the hole to the room. Only the owner publishes, so another
// client's copy cannot overwrite it.
void NetworkPlayer::publishResult(const LevelUp::Progress& result) {
  net::Client* service = client();
  if (!service || !isMine() || m_hole < 1) return;
  // Tells onDestroy() that the hole already has a result.
  m_resultPublished = true;
  hole_results::publish(*service, m_hole, {result.text, result.levelScore});
}

// The shorter play time comes first; equal times give 0, which leaves SortCars()'s stable order as
// it is.
int NetworkPlayer::CompareTo(const NetworkPlayer& other) const {
  if (playTime > other.playTime) return 1;
  if (playTime < other.playTime) return -1;
  return 0;
}

void NetworkPlayer::onDestroy() {
  net::Client* service = client();
  if (!service || m_netView == 0) return;
  // A hole left with no result of this player's (its end came while its link was down): the
  // room takes it as run out of time, so both boards still agree on it.
  if (isMine() && !m_resultPublished) publishResult(LevelUp::progress(true, true, strokes, playTime, {}));
  // Comes after the last publish, which still needs the view to tell whose ball this is.
  service->unbindView(m_netView);
  // The owner takes its copy out of the room with it, so the next hole starts clean.
  if (service->isMine(m_netView)) service->destroy(m_netView);
}

PUTT_COMPONENT(NetworkPlayer) {
  type.field("currentPosition", &NetworkPlayer::currentPosition);
}

}  // namespace game
