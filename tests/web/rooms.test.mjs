// The room server's WebSocket listener as browsers meet it: a page of the site the operator
// allows is let in, a page of any other origin is refused.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { closeBrowser, launchBrowser } from './browser.mjs';
import { startRooms } from './rooms.mjs';
import { serveSite } from './site.mjs';

let site;
let rooms;
let browser;
before(async () => {
  site = await serveSite();
  rooms = await startRooms({ allowedOrigins: [site.url.replace(/\/$/, '')] });  // http://127.0.0.1:PORT
  browser = await launchBrowser();
});
after(async () => {
  if (browser) await closeBrowser(browser);
  if (rooms) rooms.stop();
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
    }), rooms.webSocketUrl);
  } finally {
    await page.close();
  }
}

test('a page of the allowed site reaches the room server; a page of another origin is refused', async () => {
  const port = new URL(site.url).port;
  assert.equal(await connectFrom(`http://127.0.0.1:${port}`), 'open');
  // The same files, served under another name: another origin to the browser and the server.
  assert.equal(await connectFrom(`http://localhost:${port}`), 'refused');
});
