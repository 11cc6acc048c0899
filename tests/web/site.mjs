// The browser build's site served for a test or a benchmark: web/serve.py on a free loopback
// port, stopped with the process.
import { spawn } from 'node:child_process';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const SOURCE_DIR = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const SITE_DIR = process.env.PUTT_WEB_SITE || join(SOURCE_DIR, 'build', 'web', 'site');
// The desktop's release build: its room server, game and test tools play beside the page.
export const RELEASE_DIR = process.env.PUTT_RELEASE_DIR || join(SOURCE_DIR, 'build', 'release');

// Starts the server; resolves to { url, stop() } once it listens.
export function serveSite({ site = SITE_DIR } = {}) {
  return new Promise((resolve, reject) => {
    const server = spawn('python3', [join(SOURCE_DIR, 'web', 'serve.py'), site, '--port', '0', '--quiet'],
      { stdio: ['ignore', 'pipe', 'inherit'] });
    let seen = '';
    server.on('error', reject);
    server.on('exit', (code) => reject(new Error(`web/serve.py exited with ${code} before it listened`)));
    server.stdout.on('data', (chunk) => {
      seen += chunk;
      const match = /serve: (http:\/\/[^ ]+\/)/.exec(seen);
      if (!match) return;
      resolve({
        url: match[1],
        stop: () => { server.removeAllListeners('exit'); server.kill(); },
      });
    });
  });
}
