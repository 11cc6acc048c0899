// Fixed view ids of the scene objects that online play sends remote calls through. Scene views
// exist in every client's copy of a scene and belong to the room's master client.
#pragma once

#include <cstdint>

#include "net/protocol/call_rules.h"

namespace game {

constexpr std::uint32_t MENU_VIEW_ID = net::protocol::MENU_VIEW;        // the main menu's lobby
constexpr std::uint32_t MATCH_VIEW_ID = net::protocol::MATCH_VIEW;      // a hole's match flow manager
constexpr std::uint32_t CONNECT_VIEW_ID = net::protocol::CONNECT_VIEW;  // the connection manager, kept across loads

// Networked ball templates live beside the local ones: "Online/Ball 1".
constexpr const char* ONLINE_TEMPLATE_FOLDER = "Online/";

}  // namespace game
