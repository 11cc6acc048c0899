// Headless Chromium for the browser tests and benchmarks: Debian's Chromium with its software
// WebGL 2 (SwiftShader through ANGLE), a fresh profile each launch, nothing fetched from the
// network behind the page's back.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';

export const CHROMIUM = process.env.PUTT_CHROMIUM || '/usr/bin/chromium';

export async function launchBrowser({ extraArgs = [] } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'putt-chromium-'));
  const args = [
    '--headless=new',
    '--use-angle=swiftshader',
    '--enable-unsafe-swiftshader',
    '--ignore-gpu-blocklist',
    '--disable-quic',
    '--no-first-run',
    '--no-default-browser-check',
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--disable-extensions',
    '--disable-features=Translate,MediaRouter,OptimizationHints',
    '--mute-audio',
    `--user-data-dir=${profile}`,
    ...extraArgs,
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    args,
    ignoreDefaultArgs: ['--enable-automation'],
    protocolTimeout: 180000,
  });
  browser.puttProfile = profile;
  return browser;
}

// Closes the browser and removes its profile.
export async function closeBrowser(browser) {
  await browser.close();
  try {
    rmSync(browser.puttProfile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  } catch (error) {
    // A helper process still writing into the profile; it is a temporary folder.
  }
}

// Collects the page's console, one entry a line, and its uncaught errors.
export function recordConsole(page) {
  const lines = [];
  page.on('console', (message) => lines.push({ type: message.type(), text: message.text() }));
  page.on('pageerror', (error) => lines.push({ type: 'pageerror', text: String(error) }));
  return lines;
}
