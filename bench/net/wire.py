#!/usr/bin/env python3
"""Bytes on the wire per relayed state message, from a tcpdump capture of the room server's
UDP port on the loopback interface.

Counts every IPv4 packet to or from the port (data, acknowledgements, pings, both directions)
and the state-stream messages the server relayed (ENet unreliable sends from the server whose
data starts with the stream op, and datagrams of more than one byte from its stream port), and
prints one JSON object.

    wire.py CAPTURE.pcap --port PORT [--stream-port PORT2] [--payload 44]
"""
import argparse
import json
import struct

STREAM_OP = 0x20
# ENet command sizes without their data (protocol.h); the low 4 bits of the command byte.
FIXED = {1: 8, 2: 48, 3: 44, 4: 8, 5: 4, 6: 6, 7: 8, 8: 24, 9: 8, 10: 12, 11: 16, 12: 24}
WITH_DATA = {6: 4, 7: 6, 8: 6, 9: 6, 12: 6}  # offset of the u16 data length within the command


def packets(path):
    with open(path, 'rb') as f:
        header = f.read(24)
        magic, = struct.unpack('<I', header[:4])
        endian = '<' if magic in (0xa1b2c3d4, 0xa1b23c4d) else '>'
        linktype, = struct.unpack(endian + 'I', header[20:24])
        while True:
            h = f.read(16)
            if len(h) < 16:
                return
            sec, usec, incl, orig = struct.unpack(endian + 'IIII', h)
            data = f.read(incl)
            yield sec + usec / 1e6, linktype, data


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('pcap')
    ap.add_argument('--port', type=int, required=True)
    ap.add_argument('--stream-port', type=int, default=-1)
    ap.add_argument('--payload', type=int, default=44)
    a = ap.parse_args()
    ip_bytes = {'in': 0, 'out': 0}
    pkts = {'in': 0, 'out': 0}
    relayed = 0
    stream_in = 0
    multi = 0
    first = last = None
    sizes = {}
    for ts, linktype, data in packets(a.pcap):
        off = 14 if linktype == 1 else (16 if linktype == 113 else 0)
        if linktype == 0:  # BSD loopback
            off = 4
        ip = data[off:]
        if len(ip) < 20 or ip[0] >> 4 != 4 or ip[9] != 17:
            continue
        ihl = (ip[0] & 0x0f) * 4
        total, = struct.unpack('!H', ip[2:4])
        sport, dport = struct.unpack('!HH', ip[ihl:ihl + 4])
        ports = (a.port, a.stream_port)
        if sport not in ports and dport not in ports:
            continue
        direction = 'out' if sport in ports else 'in'
        ip_bytes[direction] += total
        pkts[direction] += 1
        first = ts if first is None else first
        last = ts
        if a.stream_port in (sport, dport):
            # The stream port: a relay is u16 seq, varint view, state; a state sent in starts
            # with type 2; the rest are Hellos and their one-byte answers.
            body = ip[ihl + 8:total]
            if direction == 'out' and len(body) > 1:
                relayed += 1
                sizes[len(body)] = sizes.get(len(body), 0) + 1
            elif direction == 'in' and body[:1] == bytes([2]):
                stream_in += 1
            continue
        enet = ip[ihl + 8:total]
        if len(enet) < 2:
            continue
        peer, = struct.unpack('!H', enet[:2])
        pos = 4 if peer & 0x4000 else 2
        streams_here = 0
        while pos + 4 <= len(enet):
            cmd = enet[pos] & 0x0f
            size = FIXED.get(cmd)
            if size is None:
                break
            length = 0
            if pos + size > len(enet):
                break
            if cmd in WITH_DATA:
                length, = struct.unpack('!H', enet[pos + WITH_DATA[cmd]:pos + WITH_DATA[cmd] + 2])
            body = enet[pos + size:pos + size + length]
            if cmd == 7 and body[:1] == bytes([STREAM_OP]):
                streams_here += 1
                if direction == 'out':
                    relayed += 1
                    sizes[len(body)] = sizes.get(len(body), 0) + 1
                else:
                    stream_in += 1
            pos += size + length
        if direction == 'out' and streams_here > 1:
            multi += 1
    all_bytes = ip_bytes['in'] + ip_bytes['out']
    all_pkts = pkts['in'] + pkts['out']
    print(json.dumps({
        'capture_s': (last - first) if first is not None else 0,
        'relayed_messages': relayed,
        'stream_messages_in': stream_in,
        'ip_bytes_in': ip_bytes['in'], 'ip_bytes_out': ip_bytes['out'],
        'packets_in': pkts['in'], 'packets_out': pkts['out'],
        'ip_bytes_per_relayed': all_bytes / relayed if relayed else None,
        'ip_bytes_in_per_relayed': ip_bytes['in'] / relayed if relayed else None,
        'ip_bytes_out_per_relayed': ip_bytes['out'] / relayed if relayed else None,
        'packets_per_relayed': all_pkts / relayed if relayed else None,
        'datagrams_with_several_streams': multi,
        'relayed_message_bytes': sizes,
    }))


if __name__ == '__main__':
    main()
