// The directory's Lua scripts. Each runs atomically inside Redis, so the check and the change
// of a seat, a name or a sweep can never interleave with another process's.
//
// Keys (P is the prefix "{putt}:", whose hash tag keeps every key on one Redis Cluster slot, so
// the scripts stay atomic there too; a room's member is "<game version>\n<name>"):
//   P room:<member>       hash   addr, seats (players + seats reserved), max, open, visible, created (ms)
//   P tickets:<member>    zset   tickets of redirected players on their way, scored by expiry (ms)
//   P open:<version>      zset   names of open, visible rooms with a free seat, by creation time
//   P rooms-of:<addr>     set    members of the rooms a process holds
//   P server:<addr>       hash   rooms, players; expires unless the process refreshes it
//   P servers             set    addresses of the processes that registered
// Times come from Redis's own clock (TIME), so the processes' clocks never need to agree.
#pragma once

namespace net::directory_scripts {

#define PUTT_DIRECTORY_NOW                                                                  \
  "local function now() local t = redis.call('TIME') "                                   \
  "return tonumber(t[1]) * 1000 + math.floor(tonumber(t[2]) / 1000) end\n"

// What the scripts take from Redis only after checking it, since anything with access to it
// may have written there: a process is alive only by a registration that expires (one that
// never does was not written by a process, and goes); a room entry is used only when its owner
// is a HOST:PORT a player can be sent to, its seat counts are integers in range and its flags
// 0 or 1 (a bad one goes).
#define PUTT_DIRECTORY_CHECKS                                                                 \
  "local function alive(P, addr) local key = P .. 'server:' .. addr "                       \
  "local ttl = redis.call('PTTL', key) if ttl == -1 then redis.call('DEL', key) end "        \
  "return ttl > 0 end\n"                                                                     \
  "local function reachable(addr) if type(addr) ~= 'string' or #addr > 64 then return false end " \
  "local host, port = string.match(addr, '^([%w%.%-]+):(%d+)$') if not host then return false end " \
  "port = tonumber(port) if port < 1 or port > 65535 then return false end "                  \
  "local a, b, c, d = string.match(host, '^(%d+)%.(%d+)%.(%d+)%.(%d+)$') "                     \
  "if a then a, b, c, d = tonumber(a), tonumber(b), tonumber(c), tonumber(d) "               \
  "if a == 0 or a >= 224 or b > 255 or c > 255 or d > 255 then return false end end "         \
  "return true end\n"                                                                        \
  "local function count(v, low, high) local n = tonumber(v) "                               \
  "return n ~= nil and n == math.floor(n) and n >= low and n <= high end\n"                  \
  "local function wellFormed(r) return reachable(r[1]) and count(r[2], 0, 1000) and count(r[3], 1, 1000) " \
  "and (r[4] == '0' or r[4] == '1') and (r[5] == '0' or r[5] == '1') end\n"                    \
  "local function forget(P, version, name) local member = version .. '\\n' .. name "        \
  "redis.call('DEL', P .. 'room:' .. member, P .. 'tickets:' .. member) "                     \
  "redis.call('ZREM', P .. 'open:' .. version, name) end\n"

// KEYS room, open, rooms-of(self); ARGV P, self, max, open, visible, member, name -> 1 made, 0 taken
inline constexpr const char* CREATE = PUTT_DIRECTORY_NOW PUTT_DIRECTORY_CHECKS R"lua(
local owner = redis.call('HGET', KEYS[1], 'addr')
if owner then
  if owner ~= ARGV[2] and reachable(owner) and alive(ARGV[1], owner) then return 0 end
  redis.call('DEL', KEYS[1], ARGV[1] .. 'tickets:' .. ARGV[6])
  redis.call('SREM', ARGV[1] .. 'rooms-of:' .. owner, ARGV[6])
end
local t = now()
redis.call('HSET', KEYS[1], 'addr', ARGV[2], 'seats', 1, 'max', ARGV[3], 'open', ARGV[4], 'visible', ARGV[5], 'created', t)
redis.call('SADD', KEYS[3], ARGV[6])
redis.call('SADD', ARGV[1] .. 'versions', string.sub(ARGV[6], 1, #ARGV[6] - #ARGV[7] - 1))
if ARGV[4] == '1' and ARGV[5] == '1' and tonumber(ARGV[3]) > 1 then
  redis.call('ZADD', KEYS[2], t, ARGV[7])
else
  redis.call('ZREM', KEYS[2], ARGV[7])
end
return 1
)lua";

// KEYS open; ARGV P, version, self, ticket, ticket ttl -> {name, addr} or nil. Every entry looked
// at and not taken leaves the open set (gone, bad, closed, full or of a dead process), up to
// 4096 a call: a directory full of stale entries is cleared a few thousand at a time.
inline constexpr const char* JOIN_RANDOM = PUTT_DIRECTORY_NOW PUTT_DIRECTORY_CHECKS R"lua(
local t = now()
local P, version = ARGV[1], ARGV[2]
local looked = 0
while looked < 4096 do
  local names = redis.call('ZRANGE', KEYS[1], 0, 63)
  if #names == 0 then return false end
  for _, name in ipairs(names) do
    looked = looked + 1
    local member = version .. '\n' .. name
    local rk = P .. 'room:' .. member
    local r = redis.call('HMGET', rk, 'addr', 'seats', 'max', 'open', 'visible')
    if r[1] and not wellFormed(r) then
      forget(P, version, name)
    else
      if r[1] and r[4] == '1' and r[5] == '1' and alive(P, r[1]) then
        local tk = P .. 'tickets:' .. member
        local seats = tonumber(r[2]) - redis.call('ZREMRANGEBYSCORE', tk, '-inf', '(' .. t)
        local max = tonumber(r[3])
        if seats < max then
          seats = seats + 1
          redis.call('HSET', rk, 'seats', seats)
          if seats >= max then redis.call('ZREM', KEYS[1], name) end
          if r[1] ~= ARGV[3] then redis.call('ZADD', tk, t + tonumber(ARGV[5]), ARGV[4]) end
          return {name, r[1]}
        end
        redis.call('HSET', rk, 'seats', seats)
      end
      redis.call('ZREM', KEYS[1], name)
    end
  end
end
return false
)lua";

// KEYS room, open, tickets; ARGV P, self, ticket, ticket ttl, name -> {'ok', addr} | {'none'|'closed'|'full'}
inline constexpr const char* JOIN_BY_NAME = PUTT_DIRECTORY_NOW PUTT_DIRECTORY_CHECKS R"lua(
local r = redis.call('HMGET', KEYS[1], 'addr', 'seats', 'max', 'open', 'visible')
if not r[1] then return {'none'} end
if not wellFormed(r) then
  redis.call('DEL', KEYS[1], KEYS[3])
  redis.call('ZREM', KEYS[2], ARGV[5])
  return {'none'}
end
if not alive(ARGV[1], r[1]) then return {'none'} end
if r[4] ~= '1' then return {'closed'} end
local t = now()
local seats = tonumber(r[2]) - redis.call('ZREMRANGEBYSCORE', KEYS[3], '-inf', '(' .. t)
local max = tonumber(r[3])
if seats >= max then
  redis.call('HSET', KEYS[1], 'seats', seats)
  return {'full'}
end
seats = seats + 1
redis.call('HSET', KEYS[1], 'seats', seats)
if seats >= max then redis.call('ZREM', KEYS[2], ARGV[5]) end
if r[1] ~= ARGV[2] then redis.call('ZADD', KEYS[3], t + tonumber(ARGV[4]), ARGV[3]) end
return {'ok', r[1]}
)lua";

// KEYS tickets, room; ARGV ticket -> 1 the seat is the caller's, 0 no such (or an expired) ticket
inline constexpr const char* CLAIM = PUTT_DIRECTORY_NOW R"lua(
local expiry = redis.call('ZSCORE', KEYS[1], ARGV[1])
if not expiry then return 0 end
redis.call('ZREM', KEYS[1], ARGV[1])
if tonumber(expiry) < now() then
  if redis.call('EXISTS', KEYS[2]) == 1 then redis.call('HINCRBY', KEYS[2], 'seats', -1) end
  return 0
end
return 1
)lua";

// KEYS room, open, tickets, rooms-of(self); ARGV P, self, players, max, open, visible, name, member
// -> 1 written, 0 the name belongs to another live process's room
inline constexpr const char* UPDATE = PUTT_DIRECTORY_NOW PUTT_DIRECTORY_CHECKS R"lua(
local owner = redis.call('HGET', KEYS[1], 'addr')
if owner and owner ~= ARGV[2] then
  if reachable(owner) and alive(ARGV[1], owner) then return 0 end
  redis.call('DEL', KEYS[1], KEYS[3])
  redis.call('SREM', ARGV[1] .. 'rooms-of:' .. owner, ARGV[8])
  owner = nil
end
local t = now()
redis.call('ZREMRANGEBYSCORE', KEYS[3], '-inf', '(' .. t)
local seats = tonumber(ARGV[3]) + redis.call('ZCARD', KEYS[3])
local created = tonumber(redis.call('HGET', KEYS[1], 'created')) or t
if not owner then redis.call('SADD', KEYS[4], ARGV[8]) end
redis.call('HSET', KEYS[1], 'addr', ARGV[2], 'seats', seats, 'max', ARGV[4], 'open', ARGV[5], 'visible', ARGV[6], 'created', created)
if ARGV[5] == '1' and ARGV[6] == '1' and seats < tonumber(ARGV[4]) then
  redis.call('ZADD', KEYS[2], 'NX', created, ARGV[7])
else
  redis.call('ZREM', KEYS[2], ARGV[7])
end
return 1
)lua";

// KEYS room, open, tickets, rooms-of(self); ARGV self, name, member -> 1 removed
inline constexpr const char* REMOVE = R"lua(
if redis.call('HGET', KEYS[1], 'addr') ~= ARGV[1] then return 0 end
redis.call('DEL', KEYS[1], KEYS[3])
redis.call('ZREM', KEYS[2], ARGV[2])
redis.call('SREM', KEYS[4], ARGV[3])
return 1
)lua";

// KEYS server(self), servers; ARGV self, rooms, players, ttl -> 1 the registration was alive
inline constexpr const char* REFRESH = R"lua(
local alive = redis.call('EXISTS', KEYS[1])
redis.call('HSET', KEYS[1], 'rooms', ARGV[2], 'players', ARGV[3])
redis.call('PEXPIRE', KEYS[1], ARGV[4])
redis.call('SADD', KEYS[2], ARGV[1])
return alive
)lua";

// A process whose registration expired is gone: its rooms leave the directory (those still
// recorded for it) and so does the process. Bounded per call, so that no sweep holds Redis for
// long, but finishing: 64 processes a call from where the last call stopped (SSCAN), at most
// 256 rooms, a process leaving the set only once all its rooms are gone. Then up to 1024
// entries of the open sets are looked at, from where the last call stopped, and those whose
// room is gone or bad leave. Returns the rooms removed.
#define PUTT_DIRECTORY_SWEEP                                                                  \
  "local function sweep(servers, P) local removed = 0 "                                    \
  "local page = redis.call('SSCAN', servers, redis.call('GET', P .. 'sweep-cursor') or '0', 'COUNT', 64) " \
  "redis.call('SET', P .. 'sweep-cursor', page[1]) "                                       \
  "for _, addr in ipairs(page[2]) do "                                                     \
  "if removed < 256 and not alive(P, addr) then "                                          \
  "local of = P .. 'rooms-of:' .. addr "                                                   \
  "for _, member in ipairs(redis.call('SRANDMEMBER', of, 256 - removed)) do "              \
  "local rk = P .. 'room:' .. member "                                                     \
  "if redis.call('HGET', rk, 'addr') == addr then "                                        \
  "redis.call('DEL', rk, P .. 'tickets:' .. member) "                                      \
  "local nl = string.find(member, '\\n', 1, true) "                                        \
  "if nl then redis.call('ZREM', P .. 'open:' .. string.sub(member, 1, nl - 1), string.sub(member, nl + 1)) end " \
  "end redis.call('SREM', of, member) removed = removed + 1 end "                           \
  "if redis.call('SCARD', of) == 0 then redis.call('SREM', servers, addr) end end end "     \
  "local budget = 1024 "                                                                   \
  "for _, version in ipairs(redis.call('SRANDMEMBER', P .. 'versions', 4)) do "            \
  "local key = P .. 'open:' .. version "                                                   \
  "local at = tonumber(redis.call('HGET', P .. 'open-cursor', version)) or 0 "             \
  "local names = redis.call('ZRANGE', key, at, at + budget - 1) "                          \
  "budget = budget - #names "                                                              \
  "for _, name in ipairs(names) do "                                                       \
  "local r = redis.call('HMGET', P .. 'room:' .. version .. '\\n' .. name, 'addr', 'seats', 'max', 'open', 'visible') " \
  "if not r[1] then redis.call('ZREM', key, name) elseif not wellFormed(r) then forget(P, version, name) " \
  "else at = at + 1 end end "                                                              \
  "if #names == 0 or at >= redis.call('ZCARD', key) then at = 0 end "                     \
  "if redis.call('ZCARD', key) == 0 then redis.call('SREM', P .. 'versions', version) end " \
  "redis.call('HSET', P .. 'open-cursor', version, at) end "                              \
  "return removed end\n"

// KEYS servers; ARGV P -> rooms removed.
inline constexpr const char* SWEEP = PUTT_DIRECTORY_CHECKS PUTT_DIRECTORY_SWEEP "return sweep(KEYS[1], ARGV[1])\n";

// The periodic work in one round trip: REFRESH, then SWEEP.
// KEYS server(self), servers; ARGV self, rooms, players, ttl, P -> 1 the registration was alive
inline constexpr const char* REFRESH_AND_SWEEP = PUTT_DIRECTORY_CHECKS PUTT_DIRECTORY_SWEEP R"lua(
local wasAlive = redis.call('EXISTS', KEYS[1])
redis.call('HSET', KEYS[1], 'rooms', ARGV[2], 'players', ARGV[3])
redis.call('PEXPIRE', KEYS[1], ARGV[4])
redis.call('SADD', KEYS[2], ARGV[1])
sweep(KEYS[2], ARGV[5])
return wasAlive
)lua";

#undef PUTT_DIRECTORY_SWEEP
#undef PUTT_DIRECTORY_CHECKS
#undef PUTT_DIRECTORY_NOW

}  // namespace net::directory_scripts
