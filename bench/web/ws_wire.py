#!/usr/bin/env python3
"""Bytes per relayed state message on the room server's WebSocket port, from a tcpdump capture
taken on lo (link type EN10MB or Linux cooked, IPv4).

    bench/web/ws_wire.py FILE.pcap --port 5655 [--payload 44]

A relayed message is one state client -> server -> other client. It is counted from the
server -> client binary frames whose message starts with the Stream op byte (32). Each TCP flow's
payload is put together in order and walked frame by frame, so frames that share a segment (the
server writes a round's frames to a socket at once) or straddle two are all counted. IP bytes are
every packet on the port, both ways, data and pure ACKs. Prints one JSON object.
"""
import json
import struct
import sys

STREAM_OP = 32


def packets(path):
    with open(path, "rb") as f:
        data = f.read()
    magic = struct.unpack_from("<I", data, 0)[0]
    if magic in (0xA1B2C3D4, 0xA1B23C4D):
        endian = "<"
    elif magic in (0xD4C3B2A1, 0x4D3CB2A1):
        endian = ">"
    else:
        sys.exit("not a pcap file")
    nano = magic in (0xA1B23C4D, 0x4D3CB2A1)
    linktype = struct.unpack_from(endian + "I", data, 20)[0]
    link_header = {1: 14, 113: 16}.get(linktype)
    if link_header is None:
        sys.exit(f"unsupported link type {linktype}")
    pos = 24
    while pos + 16 <= len(data):
        sec, frac, incl, _orig = struct.unpack_from(endian + "IIII", data, pos)
        pos += 16
        yield sec + frac / (1e9 if nano else 1e6), data[pos + link_header : pos + incl]
        pos += incl


def main():
    args = sys.argv[1:]
    path = next(a for a in args if not a.startswith("--") and not a.isdigit())
    port = int(args[args.index("--port") + 1])
    payload = int(args[args.index("--payload") + 1]) if "--payload" in args else 44
    d = {k: dict(pkts=0, ack_pkts=0, ip_bytes=0, tcp_payload=0, state_frames=0, state_frame_bytes=0, other_frames=0)
         for k in ("c2s", "s2c")}
    flows = {}
    t_first = t_last = None
    for t, ip in packets(path):
        if len(ip) < 20 or ip[0] >> 4 != 4 or ip[9] != 6:
            continue
        ihl = (ip[0] & 15) * 4
        ip_len = struct.unpack_from(">H", ip, 2)[0]
        sport, dport = struct.unpack_from(">HH", ip, ihl)
        if dport == port:
            side = "c2s"
        elif sport == port:
            side = "s2c"
        else:
            continue
        t_first = t if t_first is None else t_first
        t_last = t
        doff = (ip[ihl + 12] >> 4) * 4
        body = ip[ihl + doff : ip_len]
        s = d[side]
        s["pkts"] += 1
        s["ip_bytes"] += ip_len
        if not body:
            s["ack_pkts"] += 1
            continue
        s["tcp_payload"] += len(body)
        key = (ip[12:16], sport, ip[16:20], dport)
        buf = flows.setdefault(key, bytearray())
        buf += body
        walk(buf, s)
    relayed = d["s2c"]["state_frames"]
    per = (lambda v: v / relayed) if relayed else (lambda v: None)
    duration = (t_last - t_first) if t_first is not None else 0
    out = {
        "capture_s": duration,
        "relayed_messages": relayed,
        "relayed_per_s": relayed / duration if duration else None,
        "c2s_state_frames": d["c2s"]["state_frames"],
        "app_payload_bytes": payload,
        "ws_frame_bytes_c2s": d["c2s"]["state_frame_bytes"] / d["c2s"]["state_frames"] if d["c2s"]["state_frames"] else None,
        "ws_frame_bytes_s2c": d["s2c"]["state_frame_bytes"] / relayed if relayed else None,
        "tcp_payload_bytes_per_relayed": per(d["c2s"]["tcp_payload"] + d["s2c"]["tcp_payload"]),
        "ip_bytes_per_relayed": per(d["c2s"]["ip_bytes"] + d["s2c"]["ip_bytes"]),
        "ip_bytes_per_relayed_c2s": per(d["c2s"]["ip_bytes"]),
        "ip_bytes_per_relayed_s2c": per(d["s2c"]["ip_bytes"]),
        "packets_per_relayed": per(d["c2s"]["pkts"] + d["s2c"]["pkts"]),
        "pure_acks_per_relayed": per(d["c2s"]["ack_pkts"] + d["s2c"]["ack_pkts"]),
        "detail": d,
    }
    print(json.dumps(out, indent=1))


def walk(buf, s):
    """Takes every whole frame off the front of a flow's bytes (after the HTTP upgrade, if the
    capture holds it)."""
    if buf[:4] in (b"GET ", b"HTTP"):
        end = buf.find(b"\r\n\r\n")
        if end < 0:
            return
        del buf[: end + 4]
    while len(buf) >= 2:
        b1 = buf[1]
        length, head = b1 & 0x7F, 2
        if length == 126:
            if len(buf) < 4:
                return
            length, head = struct.unpack_from(">H", buf, 2)[0], 4
        elif length == 127:
            if len(buf) < 10:
                return
            length, head = struct.unpack_from(">Q", buf, 2)[0], 10
        masked = b1 & 0x80
        mask = bytes(buf[head : head + 4]) if masked else b""
        head += 4 if masked else 0
        if len(buf) < head + length:
            return
        first = buf[head] ^ (mask[0] if masked else 0) if length else -1
        if buf[0] & 0x0F == 2 and first == STREAM_OP:
            s["state_frames"] += 1
            s["state_frame_bytes"] += head + length
        else:
            s["other_frames"] += 1
        del buf[: head + length]


if __name__ == "__main__":
    main()
