// The game in a real browser: headless Chromium with its software WebGL 2 plays the browser
// build served as a web server would serve it.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { closeBrowser, launchBrowser } from './browser.mjs';
import { consoleErrors, FIXED_DT, openGame, savedData, timelineUrl, waitForLine, waitForPhase } from './game_page.mjs';
import { serveSite, SOURCE_DIR } from './site.mjs';
import { firstStart } from './timelines.mjs';

const HOLE_1 = readFileSync(join(SOURCE_DIR, 'content', 'input', 'hole_01.txt'), 'utf8');
const CUP = 'Cup: the ball dropped in';

// A first start by the menus' labels (the consent question, the nickname), then the level list.
const FIRST_START = firstStart() + `
2.40 click "Play"
2.90 click "Close"
3.40 click "Hole 1"
after_scene 2
`;

let site;
let browser;
before(async () => {
  site = await serveSite();
});
after(async () => {
  if (site) site.stop();
});

// Each test has a browser of its own: a fresh profile, so nothing saved before is there.
async function freshBrowser(options) {
  if (browser) await closeBrowser(browser);
  browser = await launchBrowser(options);
  return browser;
}
after(async () => {
  if (browser) await closeBrowser(browser);
});

// The game logs a newly unlocked hole on its error channel, as its designers chose.
const GAME_ERROR_LINES = new Set(['LevelComplete']);

test('the page loads, draws the consent question and logs no error', async () => {
  const { page, lines } = await openGame(await freshBrowser(), site.url);
  const status = await page.evaluate(() => window.puttPage);
  assert.equal(status.phase, 'running', `the page shows a problem: ${status.problem}`);
  await new Promise((resolve) => setTimeout(resolve, 1500));  // a few frames of the scene
  assert.deepEqual(consoleErrors(lines), []);
  const canvasSize = () => page.evaluate(() => {
    const canvas = document.getElementById('canvas');
    return [canvas.width, canvas.height];
  });
  assert.deepEqual(await canvasSize(), [1280, 720], 'the canvas fills the window');
  // The window turned to a phone's shape at three pixels to the point (the same page: a change
  // of touch or mobile emulation would reload it): the drawing buffer follows.
  await page.setViewport({ width: 844, height: 390, deviceScaleFactor: 3 });
  await page.waitForFunction(() => document.getElementById('canvas').width === 844 * 3, { timeout: 30000 });
  assert.deepEqual(await canvasSize(), [844 * 3, 390 * 3]);
});

test('a first start goes through consent and the menu and plays hole 1 into the cup; a reload keeps it', async () => {
  const url = `${site.url}?fixed-dt=${FIXED_DT}&input=${encodeURIComponent(timelineUrl(FIRST_START + HOLE_1))}`;
  const { page, lines } = await openGame(await freshBrowser(), url);
  await waitForLine(lines, CUP, 240000);
  await waitForLine(lines, 'LevelComplete', 60000);
  assert.deepEqual(consoleErrors(lines).filter((line) => !GAME_ERROR_LINES.has(line.text)), []);

  await page.goto(site.url);
  await waitForPhase(page, ['running']);
  const saved = await savedData(page);
  assert.equal(saved.PlayerName, 'Ann');
  assert.ok(Number(saved.TotalScore) > 0, `points for hole 1 are saved: ${JSON.stringify(saved)}`);
  assert.ok(Number(saved.LevelManager) >= 2, `hole 2 is unlocked: ${JSON.stringify(saved)}`);
});

test('a tab closed right after the hole ends keeps the hole\'s result', async () => {
  const own = await freshBrowser();
  const url = `${site.url}?scene=2&fixed-dt=${FIXED_DT}&input=input/hole_01.txt`;
  const { page, lines } = await openGame(own, url);
  await waitForLine(lines, CUP, 240000);
  // The moment the game has written the hole's points (to the file in the page's memory),
  // the tab goes: only what the page had passed on to its storage by then can survive.
  await page.waitForFunction(() => {
    const path = '/data/putt/prefs.sqlite3';
    if (!Module.FS.analyzePath(path).exists) return false;
    return new TextDecoder('latin1').decode(Module.FS.readFile(path)).includes('TotalScore');
  }, { timeout: 60000, polling: 'raf' });
  await page.close();

  const { page: again } = await openGame(own, site.url);
  const saved = await savedData(again);
  assert.ok(Number(saved.TotalScore) > 0, `the hole's points survived the closed tab: ${JSON.stringify(saved)}`);
});

test('a second tab says the game is open elsewhere and starts once the first is closed', async () => {
  const own = await freshBrowser();
  const first = await openGame(own, site.url);
  const second = await openGame(own, site.url);
  const status = await second.page.evaluate(() => window.puttPage);
  assert.equal(status.phase, 'problem');
  assert.equal(status.problem, 'elsewhere');
  assert.match(await second.page.$eval('#problem-title', (e) => e.textContent), /open in another tab/);

  await first.page.close();
  await second.page.waitForNavigation({ timeout: 30000 });
  assert.equal((await waitForPhase(second.page, ['running', 'problem'])).phase, 'running');
});

test('a browser without WebGL 2 gets a page that says so instead of a black canvas', async () => {
  const { page } = await openGame(await freshBrowser(), site.url, {
    beforeLoad: (tab) => tab.evaluateOnNewDocument(() => {
      const getContext = HTMLCanvasElement.prototype.getContext;
      HTMLCanvasElement.prototype.getContext = function (kind, ...rest) {
        return kind === 'webgl2' ? null : getContext.call(this, kind, ...rest);
      };
    }),
  });
  const status = await page.evaluate(() => window.puttPage);
  assert.equal(status.problem, 'webgl2');
  assert.match(await page.$eval('#problem-text', (e) => e.textContent), /WebGL 2/);
  assert.equal(await page.evaluate(() => typeof window.Module), 'undefined', 'the game is not loaded');
});

test('sound plays once the page is clicked, from the build\'s encoded music', async () => {
  // A browser as players have it: sound needs a gesture. (Headless Chromium starts the sound
  // unasked all the same, so this sees the sound running, not the wait before the click.)
  const own = await freshBrowser({ extraArgs: ['--autoplay-policy=user-gesture-required'] });
  const { page } = await openGame(own, site.url);
  await page.mouse.click(5, 5);
  await page.waitForFunction(() => Module.SDL2 && Module.SDL2.audioContext && Module.SDL2.audioContext.state === 'running',
    { timeout: 10000 });
  // The music loop is the build's encoded copy, found beside the program, not synthesised.
  assert.ok(await page.evaluate(() => Module.FS.analyzePath('/share/putt/clips/music_menu@48000.ogg').exists));
});

// A game pad as the browser's Gamepad API shows one (the standard layout, A is button 0),
// installed before the game starts; window.puttTestPad presses its buttons.
function installFakePad() {
  const buttons = Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 }));
  const pad = {
    id: 'Test pad (STANDARD GAMEPAD)', index: 0, connected: true, mapping: 'standard',
    timestamp: performance.now(), axes: [0, 0, 0, 0], buttons,
  };
  Object.defineProperty(Navigator.prototype, 'getGamepads', { value: () => [pad, null, null, null], configurable: true });
  window.puttTestPad = {
    press(button, down) {
      buttons[button] = { pressed: down, touched: down, value: down ? 1 : 0 };
      pad.timestamp = performance.now();
    },
  };
}
const PAD_A = 0;

// A putt by a player's own hand: Start, the fly-in, then a hold of half a second and a release.
const REAL_INPUT_CASES = [
  {
    name: 'a phone held sideways, by touch on the fire button',
    viewport: { width: 844, height: 390, touch: true },
    start: [422, 328],
    fire: [737, 360],
    press: (page, [x, y]) => page.touchscreen.touchStart(x, y),
    release: (page) => page.touchscreen.touchEnd(),
  },
  {
    name: 'a desktop, by mouse',
    viewport: { width: 1280, height: 720, touch: false },
    start: [640, 615],
    fire: [640, 400],
    press: async (page, [x, y]) => { await page.mouse.move(x, y); await page.mouse.down(); },
    release: (page) => page.mouse.up(),
  },
  {
    name: 'a game pad, by its A button',
    viewport: { width: 1280, height: 720, touch: false, beforeLoad: (page) => page.evaluateOnNewDocument(installFakePad) },
    press: (page) => page.evaluate((button) => window.puttTestPad.press(button, true), PAD_A),
    release: (page) => page.evaluate((button) => window.puttTestPad.press(button, false), PAD_A),
  },
];
for (const kind of REAL_INPUT_CASES) {
  test(`hole 1 takes a putt on ${kind.name}`, async () => {
    const { page, lines } = await openGame(await freshBrowser(), `${site.url}?scene=2`, kind.viewport);
    await new Promise((resolve) => setTimeout(resolve, 2000));  // the hole's intro is up
    await kind.press(page, kind.start);
    await new Promise((resolve) => setTimeout(resolve, 120));
    await kind.release(page);
    await waitForLine(lines, 'ClickEvent', 10000);
    await new Promise((resolve) => setTimeout(resolve, 4000));  // the fly-in to the ball
    await kind.press(page, kind.fire);
    await new Promise((resolve) => setTimeout(resolve, 500));
    await kind.release(page);
    await waitForLine(lines, 'Adding Force', 10000);
  });
}
