// Input timelines the browser tests share with the desktop's end-to-end tests (tests/e2e).
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { RELEASE_DIR, SOURCE_DIR } from './site.mjs';

// A first start by the menus' labels, as `nickname`: the consent question, the profile, the
// main menu with its interstitial closed; the menu's own clicks follow from 2.40 s on.
export function firstStart(nickname = 'Ann') {
  const text = readFileSync(join(SOURCE_DIR, 'tests', 'e2e', 'data', 'first_start.txt'), 'utf8');
  return text.replace('"NickName" "Ann"', JSON.stringify('NickName') + ' ' + JSON.stringify(nickname));
}

// A match player's input after "Play online", as the online tests play one: every hole's
// replay, then short putts up to the stroke limit; with `leave`, out by the pause menu after
// the last hole and Exit from the main menu (with `stay`, from the winner panel over it).
export function matchHoles(holes, { leave = false, stay = false } = {}) {
  const tool = join(RELEASE_DIR, 'tests', 'e2e', 'putt-match-script');
  const options = [...(leave ? ['--leave'] : []), ...(stay ? ['--stay'] : [])];
  return execFileSync(tool, [String(holes), ...options], { encoding: 'utf8' });
}
