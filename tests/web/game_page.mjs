// Driving the game's page in the browser: opening it, following the engine log on the
// console, and reading the saved data the page keeps in the browser's storage.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { recordConsole } from './browser.mjs';

export const FIXED_DT = '0.0166667';

// A new tab on `url`; resolves once the game draws (or the page shows a problem).
export async function openGame(browser, url, { width = 1280, height = 720, touch = false, beforeLoad } = {}) {
  const page = await browser.newPage();
  const lines = recordConsole(page);
  await page.setViewport({ width, height, deviceScaleFactor: touch ? 3 : 1, isMobile: touch, hasTouch: touch });
  if (beforeLoad) await beforeLoad(page);
  await page.goto(url);
  await waitForPhase(page, ['running', 'problem']);
  return { page, lines };
}

export async function waitForPhase(page, phases, timeout = 60000) {
  await page.waitForFunction((wanted) => window.puttPage && wanted.includes(window.puttPage.phase),
    { timeout, polling: 100 }, phases);
  return page.evaluate(() => window.puttPage);
}

// Waits until the console has had a line equal to `text`; fails with the console so far.
export async function waitForLine(lines, text, timeout = 120000) {
  const start = Date.now();
  while (!lines.some((line) => line.text === text)) {
    if (Date.now() - start > timeout) {
      throw new Error(`no console line "${text}" within ${timeout / 1000} s; the console had:\n` +
        lines.map((line) => `  ${line.type}: ${line.text}`).join('\n'));
    }
    await new Promise((resolve) => setTimeout(resolve, 100));
  }
}

// The console's errors: engine error lines, failed loads, uncaught exceptions.
export function consoleErrors(lines) {
  return lines.filter((line) => line.type === 'error' || line.type === 'pageerror');
}

// An input timeline given to the page inline, as a data: URL.
export function timelineUrl(text) {
  return 'data:text/plain;base64,' + Buffer.from(text).toString('base64');
}

// The saved data as the game reads it after this page's start: its store file, as loaded from
// the browser's storage, read with the sqlite3 tool. Returns { key: value }.
export async function savedData(page) {
  const bytes = await page.evaluate(() => {
    const path = '/data/putt/prefs.sqlite3';
    if (!Module.FS.analyzePath(path).exists) return null;
    return Array.from(Module.FS.readFile(path));
  });
  if (bytes === null) return {};
  const dir = mkdtempSync(join(tmpdir(), 'putt-saved-'));
  try {
    const file = join(dir, 'prefs.sqlite3');
    writeFileSync(file, Buffer.from(bytes));
    const rows = execFileSync('sqlite3', ['-separator', '\t', file, 'SELECT key, value FROM prefs'], { encoding: 'utf8' });
    const data = {};
    for (const row of rows.split('\n').filter(Boolean)) {
      const [key, value] = row.split('\t');
      data[key] = value;
    }
    return data;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
