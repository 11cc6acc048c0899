// The room server's WebSocket listener as browsers meet it: a page of the site the operator
// allows is let in, a page of any other origin is refused.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { createServer } from 'node:net';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { closeBrowser, launchBrowser } from './browser.mjs';
import { serveSite, SOURCE_DIR } from './site.mjs';

const ROOMS = process.env.PUTT_ROOMS || join(SOURCE_DIR, 'build', 'release', 'apps', 'putt-rooms', 'putt-rooms');
// A room server built before it had a WebSocket listener has nothing here to test.
const LISTENER = existsSync(ROOMS) && execFileSync(ROOMS, ['--help'], { encoding: 'utf8' }).includes('--websocket');

function freePort() {
  return new Promise((resolve, reject) => {
    const probe = createServer();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

let site;
let rooms;
let socketPort;
let browser;
before(async () => {
  assert.ok(existsSync(ROOMS), `the room server is built (${ROOMS}: build the release preset)`);
  if (!LISTENER) return;
  site = await serveSite();
  socketPort = await freePort();
  const listenPort = await freePort();
  const allowed = site.url.replace(/\/$/, '');  // http://127.0.0.1:PORT
  rooms = spawn(ROOMS, ['--listen', `127.0.0.1:${listenPort}`, '--stream-port', String(await freePort()),
    '--websocket', `127.0.0.1:${socketPort}`, '--allowed-origin', allowed], { stdio: 'ignore' });
  await new Promise((resolve) => setTimeout(resolve, 500));
  browser = await launchBrowser();
});
after(async () => {
  if (browser) await closeBrowser(browser);  // none when skipped
  if (rooms) rooms.kill();
  if (site) site.stop();
});

// Opens a WebSocket to the room server from a page at `origin`; resolves to 'open' or 'refused'.
async function connectFrom(origin) {
  const page = await browser.newPage();
  try {
    await page.goto(`${origin}/site.json`);
    return await page.evaluate((url) => new Promise((resolve) => {
      const socket = new WebSocket(url);
      socket.onopen = () => { socket.close(); resolve('open'); };
      socket.onerror = () => resolve('refused');
      socket.onclose = () => resolve('refused');
    }), `ws://127.0.0.1:${socketPort}/`);
  } finally {
    await page.close();
  }
}

test('a page of the allowed site reaches the room server; a page of another origin is refused',
  { skip: !LISTENER && 'this putt-rooms has no WebSocket listener (--websocket)' }, async () => {
  const port = new URL(site.url).port;
  assert.equal(await connectFrom(`http://127.0.0.1:${port}`), 'open');
  // The same files, served under another name: another origin to the browser and the server.
  assert.equal(await connectFrom(`http://localhost:${port}`), 'refused');
});
