// What the game asks of WebGL each frame, in headless Chromium: every WebGL 2 call of the page
// counted by name over SECONDS of the aim view of scene SCENE (the heaviest hole, as
// page_bench.mjs measures it), printed as calls per frame, most first. The calls that wait
// for the GPU process (getError, getParameter, checkFramebufferStatus, readPixels, ...) are
// the ones to look for first; then the count of calls and bytes uploaded per frame.
// Usage: node bench/web/page/gl_calls.mjs [--scene N] [--seconds S]
import { closeBrowser, launchBrowser } from '../../../tests/web/browser.mjs';
import { timelineUrl, waitForPhase } from '../../../tests/web/game_page.mjs';
import { serveSite } from '../../../tests/web/site.mjs';

const args = process.argv.slice(2);
const option = (name, fallback) => (args.includes(`--${name}`) ? args[args.indexOf(`--${name}`) + 1] : fallback);
const scene = Number(option('scene', 16));
const seconds = Number(option('seconds', 5));

// In the page before the game: wraps every method of the WebGL 2 context's prototype.
function countCalls() {
  const counts = {};
  const uploads = { bytes: 0 };
  const proto = WebGL2RenderingContext.prototype;
  for (const name of Object.getOwnPropertyNames(proto)) {
    const descriptor = Object.getOwnPropertyDescriptor(proto, name);
    if (typeof descriptor.value !== 'function' || name === 'constructor') continue;
    const original = descriptor.value;
    proto[name] = function (...rest) {
      counts[name] = (counts[name] || 0) + 1;
      // Emscripten passes the whole heap with an offset and a length: (target, heap, usage,
      // offset, length) and (target, at, heap, offset, length).
      if (name === 'bufferData' && rest.length >= 5) uploads.bytes += rest[4];
      else if (name === 'bufferSubData' && rest.length >= 5) uploads.bytes += rest[4];
      else if (name === 'bufferData' && typeof rest[1] === 'number') uploads.bytes += 0;  // storage only
      return original.apply(this, rest);
    };
  }
  window.puttGlCalls = { counts, uploads };
}

const site = await serveSite();
const browser = await launchBrowser({ extraArgs: ['--use-angle=gl-egl', '--disable-gpu-vsync', '--disable-frame-rate-limit'] });
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 720 });
  await page.evaluateOnNewDocument(countCalls);
  await page.goto(`${site.url}?scene=${scene}&input=${encodeURIComponent(timelineUrl('0.50 click "Start"\n'))}`);
  await waitForPhase(page, ['running']);
  await new Promise((resolve) => setTimeout(resolve, 8000));
  const result = await page.evaluate((span) => new Promise((resolve) => {
    const { counts, uploads } = window.puttGlCalls;
    const before = { ...counts };
    const bytesBefore = uploads.bytes;
    let frames = 0;
    const start = performance.now();
    const tick = (now) => {
      frames++;
      if (now - start < span * 1000) { requestAnimationFrame(tick); return; }
      const perFrame = {};
      for (const [name, count] of Object.entries(counts)) {
        const made = count - (before[name] || 0);
        if (made > 0) perFrame[name] = +(made / frames).toFixed(1);
      }
      resolve({ frames, fps: frames / ((now - start) / 1000), uploadBytesPerFrame: Math.round((uploads.bytes - bytesBefore) / frames), perFrame });
    };
    requestAnimationFrame(tick);
  }), seconds);
  const sorted = Object.entries(result.perFrame).sort((a, b) => b[1] - a[1]);
  const total = sorted.reduce((sum, [, count]) => sum + count, 0);
  console.log(`scene ${scene}: ${result.frames} frames, ${result.fps.toFixed(1)} fps, ${total.toFixed(0)} WebGL calls and ${result.uploadBytesPerFrame} bytes uploaded a frame`);
  for (const [name, count] of sorted) console.log(`  ${String(count).padStart(8)}  ${name}`);
} finally {
  await closeBrowser(browser);
  site.stop();
}
