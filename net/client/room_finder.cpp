// The search for a room; see room_finder.h.
#include "net/client/room_finder.h"

namespace net {

// The client keeps a pointer to this object until the destructor removes it, so the client must
// outlive the finder.
RoomFinder::RoomFinder(Client& client) : m_client(client) { m_client.addListener(this); }

RoomFinder::~RoomFinder() { m_client.removeListener(this); }

bool RoomFinder::find(const std::string& address, const std::string& gameVersion, RoomRequest request) {
  m_request = std::move(request);
  // Cleared first, so a failed connect leaves no search running, not even the one this request
  // replaces.
  m_finding = false;
  m_client.setNickname(m_request.nickname);
  if (!m_client.isConnected() && !m_client.isConnecting() && !m_client.connect(address, gameVersion)) return false;
  // Must be set before the direct onConnected() call below, which returns at once when no search
  // is running.
  m_finding = true;
  // Already connected (a search after a failed one): straight on to the lobby.
  if (m_client.isConnected() && !m_client.inRoom()) onConnected();
  return true;
}

void RoomFinder::onConnected() {
  if (!m_finding) return;
  m_client.setNickname(m_request.nickname);
  m_client.joinLobby();
}

void RoomFinder::onConnectFailed(DisconnectCause /*cause*/) { m_finding = false; }

void RoomFinder::onDisconnected(DisconnectCause /*cause*/) { m_finding = false; }

void RoomFinder::onJoinedLobby() {
  if (!m_finding) return;
  // A fresh lobby: the nickname loses any "-2" a clash gave it last time.
  m_client.setNickname(m_request.nickname);
  switch (m_request.way) {
    case RoomRequest::Way::RandomOrCreate: m_client.joinRandomRoom(); break;
    case RoomRequest::Way::Create: m_client.createRoom(m_request.name, m_request.options); break;
    case RoomRequest::Way::Join: m_client.joinRoom(m_request.name); break;
  }
}

void RoomFinder::onJoinRandomFailed(std::int16_t /*code*/, const std::string& /*message*/) {
  if (m_finding && m_request.way == RoomRequest::Way::RandomOrCreate) createNamedAfterNickname();
}

// Reads the client's current nickname, not the request's, so a suffix added after a clash reaches
// the room name too.
void RoomFinder::createNamedAfterNickname() { m_client.createRoom(m_client.nickname(), m_request.options); }

void RoomFinder::onJoinRoomFailed(std::int16_t /*code*/, const std::string& /*message*/) {
  if (m_request.way == RoomRequest::Way::Join) m_finding = false;
}

void RoomFinder::onCreateRoomFailed(std::int16_t code, const std::string& /*message*/) {
  if (!m_finding) return;
  if (code != error::ROOM_NAME_TAKEN) {
    m_finding = false;  // the game hears why
    return;
  }
  if (m_request.way == RoomRequest::Way::RandomOrCreate) {
    // With "Ann" taken this tries "Ann-2", then "Ann-2-2"; m_request.nickname stays "Ann", which
    // is what onJoinedLobby() restores.
    m_client.setNickname(m_client.nickname() + "-2");
    createNamedAfterNickname();
  } else if (m_request.way == RoomRequest::Way::Create && m_request.nextName) {
    // Stored in the request so that roomName() reports the name now being tried.
    m_request.name = m_request.nextName();
    m_client.createRoom(m_request.name, m_request.options);
  } else {
    // A Create request without a nextName callback ends here, since it has no other name to try.
    m_finding = false;
  }
}

void RoomFinder::onJoinedRoom() {
  if (!m_finding) return;
  // Cleared so that a room joined later, outside a search, does not publish these properties
  // again.
  m_finding = false;
  Properties published = m_request.properties;
  // The place is the player count less one, which counts this player as the last to arrive: with
  // three players listed it is 2. Without a room or a key, only the request's own properties go
  // out.
  if (const RoomInfo* room = m_client.room(); room && !m_request.placeKey.empty())
    published[m_request.placeKey] = Value(static_cast<std::int32_t>(room->players.size()) - 1);
  if (!published.empty()) m_client.setPlayerProperties(m_client.localPlayerId(), published);
}

}  // namespace net
