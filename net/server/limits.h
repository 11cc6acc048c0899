// The room server's limits that must fit together, and the budgets derived from them.
//
// A player joining a room is sent the room's state (RoomJoined) and then every cached
// instantiation and buffered call, all at once, into one outgoing queue bounded by
// maxQueuedBytes. So a room may cache only what still leaves room in that queue for the
// state message and for the live traffic that goes on meanwhile: `roomCacheBudget`.
#pragma once

#include <cstddef>
#include <string>

#include "net/server/server.h"

namespace net {

// The largest RoomJoined the limits allow (a full room, every nickname and property table
// at its limit), in encoded bytes, rounded up.
std::size_t joinedMessageBound(const ServerConfig& config);

// Queue bytes kept free for live traffic while a joiner receives the room's cache.
std::size_t liveTrafficMargin(const ServerConfig& config);

// Encoded bytes of instantiations and buffered calls one room may cache for late joiners.
std::size_t roomCacheBudget(const ServerConfig& config);

// The largest message the server itself sends; ENet's packet limit must let it through.
std::size_t largestServerMessage(const ServerConfig& config);

// "" when the limits fit together, else what does not fit (logged when the server starts).
std::string checkLimits(const ServerConfig& config);

}  // namespace net
