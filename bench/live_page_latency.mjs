// The live page of a real cursors --watch on a set made by cursors-starter,
// open in headless Chromium:
//  - from a save of a sprite (a changed copy written beside it and renamed
//    over it, two versions in turn) to the open page having put the new
//    frames in place (the page stamps that moment in the same clock), for
//    move_arrow (the move cursor's frames) and carre (under most animated
//    cursors); beside it the rerun's own time as the program prints it;
//  - the server's share alone: from a publish of the same set by
//    live-page-test-server (a stand-in of a watching run) to the page;
//  - the resident memory (VmRSS) of the watching process after its first
//    run, after its first rerun, after 20, after half the reruns and after
//    RERUNS; the status is 1 when it grew by more than 1 kB a rerun after
//    the first 20 (a page or two of the allocator's comes and goes).
// Usage: node live_page_latency.mjs CURSORS STARTER SERVER ROUNDS RERUNS
// Run from tests/browser's folder, for its npm packages.
import fs from 'node:fs';
import path from 'node:path';
import process from 'node:process';

const [cursors, starter, server_exe, rounds_text, reruns_text] = process.argv.slice(2);
process.env.CURSORS_EXE = cursors;
process.env.LIVE_PAGE_TEST_SERVER_EXE = server_exe;
const helpers = await import(path.resolve('helpers.mjs'));
const rounds = Number(rounds_text || 31);
const reruns = Number(reruns_text || 200);

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
}

function figures(times) {
  const sorted = [...times].sort((a, b) => a - b);
  return `median ${percentile(sorted, 0.5).toFixed(1)} ms, 95th percentile ${percentile(sorted, 0.95).toFixed(1)} ms`;
}

// The two versions of a sprite the saves take in turn: its own, and one of
// other colours with the same alpha, so that every frame drawn from it
// changes but no box does and the page updates in place.
function versions_of(file) {
  const bytes = fs.readFileSync(file);
  const tga = helpers.read_tga(file);
  const argb = [];
  for (let y = 0; y < tga.h; ++y)
    for (let x = 0; x < tga.w; ++x) {
      const [r, g, b, a] = tga.pixel(x, y);
      argb.push(((a << 24) | ((255 - r) << 16) | ((255 - g) << 8) | (b ^ 0x5a)) >>> 0);
    }
  return [helpers.tga_bytes(tga.w, tga.h, argb), bytes];
}

function save(file, bytes) {
  fs.writeFileSync(file + '.saving', bytes);
  fs.renameSync(file + '.saving', file);
}

const rerun_count = (out) => out.split(' redrawn in ').length - 1 + out.split(' nothing changed\n').length - 1 +
  out.split(' not redrawn: ').length - 1;

async function stamping_page(browser, url) {
  const { page } = await helpers.open_live_page(browser, url);
  await page.evaluate(() => {
    new MutationObserver(() => { window.applied_at = performance.timeOrigin + performance.now(); })
      .observe(document.body, { attributes: true, attributeFilter: ['data-live-version'] });
  });
  return page;
}

const live_version = (page) => page.evaluate(() => Number(document.body.dataset.liveVersion));

function vm_rss_kb(pid, field = 'VmRSS') {
  return Number(new RegExp(`^${field}:\\s+(\\d+) kB$`, 'm').exec(fs.readFileSync(`/proc/${pid}/status`, 'utf8'))[1]);
}

// The resident memory of the heap and stacks, and of files mapped (the
// program's and libraries' pages, read in as their code first runs).
const rss_parts = (pid) => `${vm_rss_kb(pid, 'RssAnon')} anonymous + ${vm_rss_kb(pid, 'RssFile')} of files`;

const dir = helpers.temp_dir('live-bench');
helpers.run(dir, starter, ['.']);
const chromium = await helpers.launch();

// From a save to the page, through the watching run.
{
  const watch = await helpers.start_watch(dir, ['--port', String(await helpers.free_port())]);
  await helpers.until(() => watch.out().includes('(Ctrl-C ends)'), 'the first run', 120000);
  const page = await stamping_page(chromium.browser, watch.url);
  for (const sprite of ['move_arrow', 'carre']) {
    const file = path.join(dir, 'images', `${sprite}.tga`);
    const versions = versions_of(file);
    const times = [];
    const runs = [];
    for (let i = 0; i < rounds; ++i) {
      const version = await live_version(page);
      const lines = rerun_count(watch.out());
      const start = Date.now();
      save(file, versions[i % 2]);
      await page.waitForFunction((v) => Number(document.body.dataset.liveVersion) > v,
        { polling: 'mutation', timeout: 60000 }, version);
      times.push(await page.evaluate(() => window.applied_at) - start);
      await helpers.until(() => rerun_count(watch.out()) > lines, 'the rerun line');
      runs.push(Number(/ redrawn in (\d+) ms: [^\n]*\n$/.exec(watch.out())[1]));
    }
    console.log(`${sprite.padEnd(10)} save to page: ${figures(times)}; the rerun alone: ${figures(runs)} ` +
      `(${rounds} saves)`);
  }
  await watch.stop();
}

// The server's share: from a publish of a changed set to the page.
{
  const server = await helpers.start_live_server(dir, await helpers.free_port());
  const page = await stamping_page(chromium.browser, server.url);
  const gadgets = helpers.read_description(path.join(dir, 'cursors.gaf.txt'));
  const file = path.join(dir, gadgets.find((g) => g.name === 'cursormove').frames[0].file);
  const versions = versions_of(file);
  const times = [];
  for (let i = 0; i < rounds; ++i) {
    fs.writeFileSync(file, versions[i % 2]);
    const version = await live_version(page);
    const start = Date.now();
    await server.command('set');
    await page.waitForFunction((v) => Number(document.body.dataset.liveVersion) > v,
      { polling: 'mutation', timeout: 60000 }, version);
    times.push(await page.evaluate(() => window.applied_at) - start);
  }
  console.log(`publish to page (the stand-in, one frame file changed): ${figures(times)} (${rounds} publishes)`);
  await server.stop();
}

// Memory of the watching process over many reruns, a page open.
{
  const watch = await helpers.start_watch(dir, ['--port', String(await helpers.free_port())]);
  await helpers.until(() => watch.out().includes('(Ctrl-C ends)'), 'the first run', 120000);
  const page = await stamping_page(chromium.browser, watch.url);
  const file = path.join(dir, 'images', 'move_arrow.tga');
  const versions = versions_of(file);
  // Read once the page has the set and the loop has been idle a while (it
  // gives memory back then), so that no rerun or stream is half done.
  const rss = [];
  const parts = [];
  const settled_after = 20;
  const settled_rss = async () => {
    await new Promise((resolve) => setTimeout(resolve, 400));
    rss.push(vm_rss_kb(watch.pid));
    parts.push(rss_parts(watch.pid));
  };
  await settled_rss();
  for (let i = 0; i < reruns; ++i) {
    const version = await live_version(page);
    save(file, versions[i % 2]);
    await helpers.until(() => rerun_count(watch.out()) > i, `rerun ${i + 1}`);
    await page.waitForFunction((v) => Number(document.body.dataset.liveVersion) > v,
      { polling: 'mutation', timeout: 60000 }, version);
    if (i === 0 || i + 1 === settled_after || i + 1 === Math.floor(reruns / 2) || i + 1 === reruns) await settled_rss();
  }
  console.log(`VmRSS of the watching process: ${rss[0]} kB after the first run, ${rss[1]} kB after the first ` +
    `rerun, ${rss[2]} kB after ${settled_after}, ${rss[3]} kB after ${Math.floor(reruns / 2)} reruns, ` +
    `${rss[4]} kB after ${reruns}`);
  console.log(`  of which: ${parts.join('; ')} kB`);
  await watch.stop();
  const after = reruns - settled_after;
  if (rss[4] - rss[2] > after) {
    console.log(`the watching process grew by ${rss[4] - rss[2]} kB over the ${after} reruns after the first ` +
      `${settled_after}`);
    process.exitCode = 1;
  }
}
await chromium.close();
fs.rmSync(dir, { recursive: true, force: true });
