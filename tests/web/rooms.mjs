// A room server for the browser tests: the release build's putt-rooms on free loopback ports,
// its WebSocket listener on, stopped with stop().
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { createServer } from 'node:net';
import { join } from 'node:path';
import { RELEASE_DIR } from './site.mjs';

export const ROOMS = process.env.PUTT_ROOMS || join(RELEASE_DIR, 'apps', 'putt-rooms', 'putt-rooms');

export function freePort() {
  return new Promise((resolve, reject) => {
    const probe = createServer();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// Resolves to { udpAddress, webSocketUrl, stop() } once the server listens on both.
// `allowedOrigins`: the pages' origins it lets in (none given: pages of this machine).
export async function startRooms({ allowedOrigins = [] } = {}) {
  if (!existsSync(ROOMS)) throw new Error(`the room server is not built (${ROOMS}: build the release preset)`);
  const [udpPort, streamPort, socketPort] = [await freePort(), await freePort(), await freePort()];
  const args = ['--listen', `127.0.0.1:${udpPort}`, '--stream-port', String(streamPort),
    '--websocket', `127.0.0.1:${socketPort}`];
  for (const origin of allowedOrigins) args.push('--allowed-origin', origin);
  const rooms = spawn(ROOMS, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  await new Promise((resolve, reject) => {
    let seen = '';
    const listening = (chunk) => {
      seen += chunk;
      if (seen.includes('listening on')) resolve();
    };
    rooms.stdout.on('data', listening);
    rooms.stderr.on('data', listening);
    rooms.on('error', reject);
    rooms.on('exit', (code) => reject(new Error(`putt-rooms exited with ${code}: ${seen}`)));
  });
  rooms.removeAllListeners('exit');
  for (const stream of [rooms.stdout, rooms.stderr]) stream.removeAllListeners('data').resume();
  return {
    udpAddress: `127.0.0.1:${udpPort}`,
    webSocketUrl: `ws://127.0.0.1:${socketPort}/`,
    stop: () => rooms.kill(),
  };
}
