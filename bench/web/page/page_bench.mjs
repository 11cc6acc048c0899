// The browser build's page figures, in headless Chromium (bench/web/page/run.sh runs it beside the
// native game; RESULTS.md says how the figures were taken):
//   first  - a first visit on a fresh profile: bytes transferred as served (compressed), time
//            from navigation to the first drawn frame (the consent question) and to the menu
//            drawn (?scene=1, the first frame of the main menu);
//   fps    - frames per second of the aim view of scene SCENE (the heaviest hole) at 1280x720,
//            the fly-in over, for SECONDS of frames, with the display's frame limit off.
// Usage: node bench/web/page/page_bench.mjs first|fps [--scene N] [--seconds S] [--gl swiftshader|llvmpipe]
import { closeBrowser, launchBrowser } from '../../../tests/web/browser.mjs';
import { timelineUrl, waitForPhase } from '../../../tests/web/game_page.mjs';
import { serveSite } from '../../../tests/web/site.mjs';

const [mode, ...rest] = process.argv.slice(2);
const option = (name, fallback) => {
  const at = rest.indexOf(`--${name}`);
  return at >= 0 ? rest[at + 1] : fallback;
};
const GL = {
  // What the tests use: Chromium's own software renderer.
  swiftshader: ['--use-angle=swiftshader', '--enable-unsafe-swiftshader'],
  // ANGLE over the system's EGL: Mesa's llvmpipe, the native game's software GL.
  llvmpipe: ['--use-angle=gl-egl'],
};
const glFlags = GL[option('gl', 'llvmpipe')];
if (!glFlags) throw new Error('--gl is swiftshader or llvmpipe');

async function firstVisit(site) {
  const browser = await launchBrowser({ extraArgs: glFlags });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 720 });
    const cdp = await page.createCDPSession();
    await cdp.send('Network.enable');
    await cdp.send('Network.setCacheDisabled', { cacheDisabled: true });
    let bytes = 0;
    const files = {};
    const urls = {};
    cdp.on('Network.responseReceived', (event) => { urls[event.requestId] = event.response.url; });
    cdp.on('Network.loadingFinished', (event) => {
      bytes += event.encodedDataLength;
      const name = (urls[event.requestId] || '?').replace(site.url, '/');
      files[name] = event.encodedDataLength;
    });
    await page.goto(site.url);
    const consent = await waitForPhase(page, ['running']);
    const menuPage = await browser.newPage();
    await page.close();  // one tab plays at a time
    await menuPage.setViewport({ width: 1280, height: 720 });
    await menuPage.goto(`${site.url}?scene=1`);
    const menu = await waitForPhase(menuPage, ['running']);
    return {
      transferBytes: bytes,
      files,
      firstFrameMs: Math.round(consent.firstFrameAt),
      menuFirstFrameMs: Math.round(menu.firstFrameAt),
    };
  } finally {
    await closeBrowser(browser);
  }
}

async function frameRate(site, scene, seconds) {
  const browser = await launchBrowser({ extraArgs: [...glFlags, '--disable-gpu-vsync', '--disable-frame-rate-limit'] });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1280, height: 720 });
    // Start pressed, then the fly-in to the aim view; nothing more.
    const timeline = timelineUrl('0.50 click "Start"\n');
    await page.goto(`${site.url}?scene=${scene}&input=${encodeURIComponent(timeline)}`);
    await waitForPhase(page, ['running']);
    await new Promise((resolve) => setTimeout(resolve, 8000));
    const counted = await page.evaluate((span) => new Promise((resolve) => {
      let frames = 0;
      const start = performance.now();
      const tick = (now) => {
        frames++;
        if (now - start < span * 1000) requestAnimationFrame(tick);
        else resolve({ frames, seconds: (now - start) / 1000 });
      };
      requestAnimationFrame(tick);
    }), seconds);
    return { scene, frames: counted.frames, seconds: counted.seconds, fps: counted.frames / counted.seconds };
  } finally {
    await closeBrowser(browser);
  }
}

const site = await serveSite();
try {
  if (mode === 'first') console.log(JSON.stringify(await firstVisit(site)));
  else if (mode === 'fps') console.log(JSON.stringify(await frameRate(site, Number(option('scene', 16)), Number(option('seconds', 10)))));
  else throw new Error('mode is first or fps');
} finally {
  site.stop();
}
