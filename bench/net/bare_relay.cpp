// The limit line for the room server's benchmarks: a UDP relay that does nothing but what the
// kernel must do to pass a state from one player to the other.
//
// One socket; a blocking recvmmsg takes whatever has arrived (up to a batch), and one sendmmsg
// sends each datagram on to its pair. No sessions, no checks, no timers, no ENet: what it costs
// per relayed state is the kernel's own cost of one datagram in and one out, which is the floor
// for any server that sends one datagram per state. `net_load_gen --bare` drives it with the
// same schedule, payload and measurement as the real server.
//
// Wire: a datagram of 8 bytes (u32 BARE_HELLO, u32 pair id with BARE_SIDE_B set for the second
// side) registers its source as that side of the pair, in place of any earlier one, and is
// echoed back to it; any longer one carries the pair id at bytes 4..7 and goes to the pair's
// other side, unchanged. A datagram from a source that is neither side is dropped.
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bare_relay_wire.h"

namespace {

struct Pair {
  sockaddr_in side[2]{};
  bool known[2]{};
};

bool same(const sockaddr_in& a, const sockaddr_in& b) { return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port; }

}  // namespace

int main(int argc, char** argv) {
  int port = 5055;
  unsigned batch = 64;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--port" && i + 1 < argc) port = std::atoi(argv[++i]);
    else if (a == "--batch" && i + 1 < argc) batch = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
    else {
      std::fprintf(stderr, "usage: net_bare_relay [--port 5055] [--batch 64]\n");
      return 2;
    }
  }
  const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    std::perror("net_bare_relay: socket");
    return 1;
  }
  const int size = 8 * 1024 * 1024;  // as the room server's stream port
  if (setsockopt(fd, SOL_SOCKET, SO_RCVBUFFORCE, &size, sizeof size) != 0) setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
  if (setsockopt(fd, SOL_SOCKET, SO_SNDBUFFORCE, &size, sizeof size) != 0) setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  if (bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
    std::perror("net_bare_relay: bind");
    return 1;
  }
  std::printf("net_bare_relay: listening on 127.0.0.1:%d, batches of %u\n", port, batch);
  std::fflush(stdout);

  constexpr std::size_t SLOT = 2048;
  std::vector<std::uint8_t> data(batch * SLOT);
  std::vector<mmsghdr> in(batch), out(batch);
  std::vector<iovec> inVec(batch), outVec(batch);
  std::vector<sockaddr_in> from(batch);
  std::vector<Pair> pairs(net::bench::BARE_MAX_PAIRS);
  for (unsigned k = 0; k < batch; ++k) {
    inVec[k] = {data.data() + k * SLOT, SLOT};
    in[k].msg_hdr.msg_iov = &inVec[k];
    in[k].msg_hdr.msg_iovlen = 1;
    in[k].msg_hdr.msg_name = &from[k];
    out[k].msg_hdr.msg_iovlen = 1;
  }
  for (;;) {
    for (unsigned k = 0; k < batch; ++k) in[k].msg_hdr.msg_namelen = sizeof(sockaddr_in);
    const int received = recvmmsg(fd, in.data(), batch, MSG_WAITFORONE, nullptr);
    if (received < 0) {
      if (errno == EINTR) continue;
      std::perror("net_bare_relay: recvmmsg");
      return 1;
    }
    unsigned count = 0;
    for (std::size_t k = 0; k < static_cast<std::size_t>(received); ++k) {
      const std::uint8_t* bytes = data.data() + k * SLOT;
      const std::size_t length = in[k].msg_len;
      if (length < 8) continue;
      std::uint32_t head = 0, pairId = 0;
      std::memcpy(&head, bytes, 4);
      std::memcpy(&pairId, bytes + 4, 4);
      const bool hello = length == 8 && head == net::bench::BARE_HELLO;
      const int helloSide = hello && (pairId & net::bench::BARE_SIDE_B) != 0 ? 1 : 0;
      if (hello) pairId &= ~net::bench::BARE_SIDE_B;
      if (pairId >= pairs.size()) continue;
      Pair& pair = pairs[pairId];
      const sockaddr_in* to = nullptr;
      if (hello) {
        pair.side[helloSide] = from[k];
        pair.known[helloSide] = true;
        to = &from[k];
      } else if (pair.known[0] && pair.known[1]) {
        to = same(pair.side[0], from[k]) ? &pair.side[1] : same(pair.side[1], from[k]) ? &pair.side[0] : nullptr;
      }
      if (to == nullptr) continue;
      outVec[count] = {const_cast<std::uint8_t*>(bytes), length};
      out[count].msg_hdr.msg_iov = &outVec[count];
      out[count].msg_hdr.msg_name = const_cast<sockaddr_in*>(to);
      out[count].msg_hdr.msg_namelen = sizeof(sockaddr_in);
      ++count;
    }
    unsigned sent = 0;
    while (sent < count) {
      const int n = sendmmsg(fd, out.data() + sent, count - sent, 0);
      if (n > 0) sent += static_cast<unsigned>(n);
      else if (n < 0 && errno == EINTR) continue;
      else ++sent;  // a full buffer or an unreachable address: lost, as any datagram may be
    }
  }
}
