// Players' names in any script, in the browser: the page carries DejaVu alone, so the
// characters it lacks (kana, kanji, Hangul, emoji) are drawn by the browser's own fonts into
// the game's font atlas. After a first start with such a name the menu's profile shows it
// whole, the emoji in its colours, and no character is left without a glyph.
import assert from 'node:assert/strict';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { after, before, test } from 'node:test';
import { closeBrowser, launchBrowser } from './browser.mjs';
import { consoleErrors, openGame, savedData, timelineUrl } from './game_page.mjs';
import { serveSite } from './site.mjs';

const NAME = 'さくら山田😀한';
const FIRST_START = `
0.50 click "No, general ads only"
1.20 type  "NickName" "${NAME}"
1.60 click "OK"
2.00 click "Close"
`;
// The menu's picture is saved beside the browser build's site, to be looked at.
const PICTURE = join(process.env.PUTT_WEB_SITE ? dirname(process.env.PUTT_WEB_SITE) : tmpdir(), 'names_menu.png');
// Where the menu's profile shows the name on a 1280 x 720 page.
const NAME_AREA = { x: 100, y: 30, width: 420, height: 80 };

let site;
let browser;
before(async () => {
  site = await serveSite();
  browser = await launchBrowser();
});
after(async () => {
  if (browser) await closeBrowser(browser);
  if (site) site.stop();
});

// The yellow pixels (the grinning face's colour) of the page's area, read from a screenshot in
// a page of their own.
async function yellowPixels(page, area) {
  const picture = await page.screenshot({ encoding: 'base64', clip: area });
  const reader = await browser.newPage();
  try {
    return await reader.evaluate(async (png) => {
      const image = new Image();
      image.src = `data:image/png;base64,${png}`;
      await image.decode();
      const canvas = document.createElement('canvas');
      canvas.width = image.width;
      canvas.height = image.height;
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      const { data } = context.getImageData(0, 0, image.width, image.height);
      let count = 0;
      for (let i = 0; i < data.length; i += 4) if (data[i] > 180 && data[i + 1] > 120 && data[i + 2] < 90) ++count;
      return count;
    }, picture);
  } finally {
    await reader.close();
  }
}

test('a name of kana, kanji, an emoji and Hangul is drawn whole in the menu, the emoji in colour', async () => {
  const { page, lines } = await openGame(browser, `${site.url}?input=${encodeURIComponent(timelineUrl(FIRST_START))}`);
  let saved = {};
  for (let tries = 0; tries < 240 && saved.PlayerName !== NAME; ++tries) {
    await new Promise((resolve) => setTimeout(resolve, 250));
    saved = await savedData(page);
  }
  assert.equal(saved.PlayerName, NAME);
  // The menu comes up with the name; its glyphs join the atlas between two frames.
  let yellow = 0;
  for (let tries = 0; tries < 120 && yellow <= 30; ++tries) {
    await new Promise((resolve) => setTimeout(resolve, 250));
    yellow = await yellowPixels(page, NAME_AREA);
  }
  await page.screenshot({ path: PICTURE });
  assert.ok(yellow > 30, `the grinning face in the profile is drawn in colour (${yellow} yellow pixels; see ${PICTURE})`);
  const missing = lines.filter((line) => line.text.includes('no installed font draws'));
  assert.deepEqual(missing, [], 'every character of the name has a glyph');
  assert.deepEqual(consoleErrors(lines), []);
});
