// A browser player and a desktop player in one online match: headless Chromium plays the
// browser build as Bob, on the room server's WebSocket listener; the desktop's headless putt
// plays Ann over UDP, on the same putt-rooms. Both start as new players (consent, profile),
// meet in the lobby and play the first holes of the course, each putting every hole with its
// replay from the match tee and short putts up to the stroke limit. Ann, the first in the room
// (its master client), leaves after the last of them; her leave sends Bob home. Both boards
// must hold the same results for every hole, each with both players' strokes.
//
// PUTT_WEB_MATCH_HOLES=23 plays the whole course instead (about twenty minutes, by hand, not
// in the test command): both stay on the winner panel until it is up and leave it for the main
// menu (Ann first, then Bob), and both must name the same winner.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync, existsSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { closeBrowser, launchBrowser } from './browser.mjs';
import { FIXED_DT, openGame, timelineUrl, waitForLine } from './game_page.mjs';
import { startRooms } from './rooms.mjs';
import { RELEASE_DIR, serveSite } from './site.mjs';
import { firstStart, matchHoles } from './timelines.mjs';

const HOLES = Number(process.env.PUTT_WEB_MATCH_HOLES || 2);
const WHOLE_COURSE = HOLES === 23;
const PUTT = join(RELEASE_DIR, 'apps', 'putt', 'putt');
const PLAY_ONLINE = '2.40 click "Play online"\n';
// After the whole course: Bob leaves the winner panel after Ann, from the last hole's section.
const BOB_WHOLE_COURSE_END = '165.0 click "Main Menu"\n';
// Screenshots of the browser's side while Ann putts, for a person to look at, when this names
// a folder.
const SHOTS = process.env.PUTT_WEB_SHOTS;

let site;
let rooms;
let browser;
let dir;
before(async () => {
  site = await serveSite();
  rooms = await startRooms();  // pages of this machine may connect
  browser = await launchBrowser();
  dir = mkdtempSync(join(tmpdir(), 'putt-web-match-'));
});
after(async () => {
  if (browser) await closeBrowser(browser);
  if (rooms) rooms.stop();
  if (site) site.stop();
});

function logLines(file) {
  return existsSync(file) ? readFileSync(file, 'utf8').split('\n').filter(Boolean) : [];
}

async function waitForFileLine(file, text, timeout) {
  const start = Date.now();
  while (!logLines(file).some((line) => line.includes(text))) {
    if (Date.now() - start > timeout) throw new Error(`no line "${text}" in ${file} within ${timeout / 1000} s`);
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
}

// The desktop player, at the clock's pace (the page's frames come at the display's).
function startDesktopPlayer() {
  writeFileSync(join(dir, 'ann.txt'), firstStart('Ann') + PLAY_ONLINE + matchHoles(HOLES, { leave: true, stay: WHOLE_COURSE }));
  const child = spawn(PUTT, ['--headless', '--fixed-dt', FIXED_DT, '--pace', '1', '--seconds', String(120 + 60 * HOLES),
    '--input', join(dir, 'ann.txt'), '--log', join(dir, 'ann.log'), '--data-dir', join(dir, 'ann'),
    '--server', rooms.udpAddress], { stdio: ['ignore', 'ignore', 'pipe'] });
  let errors = '';
  child.stderr.on('data', (chunk) => { errors += chunk; });
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve({ code, errors })));
  return { child, exited };
}

function holeResults(lines) {
  return lines.filter((line) => /^Hole \d+ results: /.test(line)).slice(0, HOLES);
}

test('a browser player and a desktop player play the same holes to the same board', async (t) => {
  const ann = startDesktopPlayer();
  try {
    await waitForFileLine(join(dir, 'ann.log'), 'Joined room', 60000);
    const bobInput = firstStart('Bob') + PLAY_ONLINE + matchHoles(HOLES, { stay: WHOLE_COURSE }) +
      (WHOLE_COURSE ? BOB_WHOLE_COURSE_END : '');
    const url = `${site.url}?fixed-dt=${FIXED_DT}&server=${encodeURIComponent(rooms.webSocketUrl)}` +
      `&input=${encodeURIComponent(timelineUrl(bobInput))}`;
    const { page, lines } = await openGame(browser, url, { width: 640, height: 360 });
    if (SHOTS) {
      await waitForFileLine(join(dir, 'ann.log'), 'Adding Force', 120000);
      for (const at of [500, 1500]) {
        await new Promise((resolve) => setTimeout(resolve, at === 500 ? 500 : 1000));
        await page.screenshot({ path: join(SHOTS, `match-browser-${at}ms.png`) });
      }
    }
    let timer;
    const { code, errors } = await Promise.race([ann.exited,
      new Promise((resolve) => { timer = setTimeout(() => resolve({ code: 'still playing', errors: '' }), 1000 * (90 + 60 * HOLES)); })]);
    clearTimeout(timer);
    assert.equal(code, 0, `Ann's putt ended: ${errors}\n${logLines(join(dir, 'ann.log')).slice(-30).join('\n')}`);
    await waitForLine(lines, WHOLE_COURSE ? 'Ann left the match' : 'Player disconnected, Returning home', 30000);
    // Each side logs a hole's results as it leaves the hole: Bob's last, as he leaves its scene
    // (after the whole course, from the winner panel, on his own game clock).
    const waitForBob = WHOLE_COURSE ? 300000 : 120000;
    for (const start = Date.now(); holeResults(lines.map((line) => line.text)).length < HOLES && Date.now() - start < waitForBob;)
      await new Promise((resolve) => setTimeout(resolve, 200));
    if (SHOTS) writeFileSync(join(SHOTS, 'match-browser-console.txt'), lines.map((line) => line.text).join('\n') + '\n');

    const annBoard = holeResults(logLines(join(dir, 'ann.log')));
    const bobBoard = holeResults(lines.map((line) => line.text));
    const bobPutts = lines.filter((line) => line.text === 'Adding Force').length;
    assert.ok(bobPutts >= HOLES, `the browser player putted on every hole (${bobPutts} putts)`);
    assert.equal(annBoard.length, HOLES, annBoard.join('\n'));
    assert.deepEqual(bobBoard, annBoard, 'both boards hold the same results');
    annBoard.forEach((line, index) => {
      assert.ok(line.startsWith(`Hole ${index + 1} results: `), line);
      assert.match(line, /Ann: /);
      assert.match(line, /Bob: /);
      assert.doesNotMatch(line, /Still Playing/);
    });
    if (WHOLE_COURSE) {
      const winner = (from) => from.filter((line) => line.startsWith('Winner: '));
      const annWinner = winner(logLines(join(dir, 'ann.log')));
      assert.equal(annWinner.length, 1, 'the winner is named once');
      assert.deepEqual(winner(lines.map((line) => line.text)), annWinner, 'both name the same winner');
      t.diagnostic(annWinner[0]);
    }
    for (const line of annBoard) t.diagnostic(line);
    rmSync(dir, { recursive: true, force: true });
  } finally {
    ann.child.kill();
  }
});
