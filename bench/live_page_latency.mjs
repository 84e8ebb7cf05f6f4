// From a publish of a changed set to the live page showing the new frame:
// live-page-test-server serves a run of the default sprites, a frame file of
// a cursor is rewritten, "set" is sent, and the time until the open page has
// put the new frame in place is taken (the page stamps it in the same clock).
// Usage: node live_page_latency.mjs SERVER CURSORS STARTER ROUNDS
// Run from tests/browser's folder, for its npm packages.
import fs from 'node:fs';
import path from 'node:path';
import process from 'node:process';

const [server_exe, cursors, starter, rounds_text] = process.argv.slice(2);
process.env.LIVE_PAGE_TEST_SERVER_EXE = server_exe;
const helpers = await import(path.resolve('helpers.mjs'));
const rounds = Number(rounds_text || 51);

const dir = helpers.temp_dir('live-bench');
helpers.run(dir, starter, ['.']);
helpers.run(dir, cursors);
const gadgets = helpers.read_description(path.join(dir, 'cursors.gaf.txt'));
const chromium = await helpers.launch();
const server = await helpers.start_live_server(dir, 18817);
const { page } = await helpers.open_live_page(chromium.browser, server.url);
await page.evaluate(() => {
  new MutationObserver(() => { window.applied_at = performance.timeOrigin + performance.now(); })
    .observe(document.body, { attributes: true, attributeFilter: ['data-live-version'] });
});

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
}

for (const name of ['cursormove', 'cursorload']) {
  const file = path.join(dir, gadgets.find((g) => g.name === name).frames[0].file);
  const old = helpers.read_tga(file);
  const times = [];
  for (let i = 0; i < rounds; ++i) {
    fs.writeFileSync(file, helpers.tga_bytes(old.w, old.h, helpers.unique_pixels(old.w, old.h, 0x101 * (i + 1))));
    const version = await page.evaluate(() => Number(document.body.dataset.liveVersion));
    const start = Date.now();
    await server.command('set');
    await page.waitForFunction((v) => Number(document.body.dataset.liveVersion) > v, { polling: 'mutation' }, version);
    times.push(await page.evaluate(() => window.applied_at) - start);
  }
  times.sort((a, b) => a - b);
  console.log(`${name.padEnd(12)} publish to page: median ${percentile(times, 0.5).toFixed(1)} ms, ` +
    `95th percentile ${percentile(times, 0.95).toFixed(1)} ms (${rounds} rounds)`);
}
await server.stop();
await chromium.close();
fs.rmSync(dir, { recursive: true, force: true });
