// Limits that fit together; see limits.h.
#include "net/server/limits.h"

#include <algorithm>

namespace net {
namespace {

// Encoded size of a string of at most `bytes` bytes: its bytes and a length prefix.
std::size_t stringBound(std::size_t bytes) { return bytes + 5; }

}  // namespace

std::size_t joinedMessageBound(const ServerConfig& config) {
  const std::size_t players = static_cast<std::size_t>(std::max(config.maxPlayersPerRoom, 1));
  const std::size_t header = 1 + stringBound(config.maxRoomNameLength) + 1 + 1 + 1 + 5 + 5 + 5 + 5;
  const std::size_t perPlayer = 5 + stringBound(config.maxNicknameLength) + config.maxPropertyBytes;
  return header + players * perPlayer;
}

std::size_t liveTrafficMargin(const ServerConfig& config) { return config.maxQueuedBytes / 8; }

std::size_t roomCacheBudget(const ServerConfig& config) {
  const std::size_t taken = joinedMessageBound(config) + liveTrafficMargin(config);
  return config.maxQueuedBytes > taken ? config.maxQueuedBytes - taken : 0;
}

std::size_t largestServerMessage(const ServerConfig& config) {
  // A relayed message is the sender's message with the sender's id added.
  return std::max(joinedMessageBound(config), config.maxMessageBytes + 16);
}

std::string checkLimits(const ServerConfig& config) {
  const std::size_t budget = roomCacheBudget(config);
  if (budget < config.maxMessageBytes + 16)
    return "the outgoing queue limit (" + std::to_string(config.maxQueuedBytes) +
           " bytes) leaves no room for a joiner's copy of a room: a full room's state takes up to " +
           std::to_string(joinedMessageBound(config)) + " bytes; raise --max-queue-bytes or lower the room limits";
  return {};
}

}  // namespace net
