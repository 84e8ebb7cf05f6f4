// The live page's server under many tabs and many connections, served by
// live-page-test-server (a stand-in of a watching run) from a set made by
// cursors-starter and a run:
//  - for 1, 10 and 50 tabs of one headless Chromium: the share of the tabs
//    that show each of SAVES publishes of a changed frame within 10 s, and
//    the time from the publish to each tab showing it (each tab stamps the
//    moment in the same clock), median and 95th percentile;
//  - the time of a whole GET / on its own, and with 200 idle streams and 24
//    slow clients (each sends one byte of its request a second) open, in
//    turns, and the ratio of the medians.
// Usage: node live_page_tabs.mjs CURSORS STARTER SERVER SAVES ROUNDS
// Run from tests/browser's folder, for its npm packages.
import fs from 'node:fs';
import net from 'node:net';
import path from 'node:path';
import process from 'node:process';

const [cursors, starter, server_exe, saves_text, rounds_text] = process.argv.slice(2);
process.env.LIVE_PAGE_TEST_SERVER_EXE = server_exe;
const helpers = await import(path.resolve('helpers.mjs'));
const saves = Number(saves_text || 21);
const rounds = Number(rounds_text || 101);
const seen_within_ms = 10000;

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor(p * sorted.length))];
}

function figures(times) {
  if (!times.length) return 'no times';
  const sorted = [...times].sort((a, b) => a - b);
  return `median ${percentile(sorted, 0.5).toFixed(1)} ms, 95th percentile ${percentile(sorted, 0.95).toFixed(1)} ms`;
}

const dir = helpers.temp_dir('bench-tabs');
if (helpers.run(dir, starter, ['.']).status !== 0 || helpers.run(dir, cursors).status !== 0)
  throw new Error('cannot make the set');
const move = helpers.read_description(path.join(dir, 'cursors.gaf.txt')).find((g) => g.name === 'cursormove');
const frame_file = path.join(dir, move.frames[2].file);
const frame = helpers.read_tga(frame_file);

// Each tab stamps the moment it shows a new version.
async function stamping_tab(browser, url) {
  const page = await browser.newPage();
  await page.evaluateOnNewDocument(() => {
    window.seen = {};
    new MutationObserver(() => {
      const v = document.body && document.body.dataset.liveVersion;
      if (v && !(v in window.seen)) window.seen[v] = Date.now();
    }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-live-version'] });
  });
  await page.goto(url, { waitUntil: 'load', timeout: 60000 }).catch(() => {});
  return page;
}

async function tabs_case(server, count) {
  const chromium = await helpers.launch();
  const times = [];
  let seen = 0;
  try {
    const tabs = await Promise.all(Array.from({ length: count }, () => stamping_tab(chromium.browser, server.url)));
    // Every tab that will follow has said so before the first save.
    await helpers.until(async () => (await Promise.all(tabs.map((t) => t.evaluate(
      () => document.body.dataset.liveStatus).catch(() => '')))).every((s) => s === 'live'), 'every tab live', 30000)
      .catch(() => {});
    for (let i = 0; i < saves; ++i) {
      const argb = helpers.unique_pixels(frame.w, frame.h, 0x10203 * (i + 1));
      helpers.save_file(frame_file, helpers.tga_bytes(frame.w, frame.h, argb), 'rename');
      const shown = Number(await tabs[0].evaluate(() => document.body.dataset.liveVersion).catch(() => 0));
      const before = Date.now();
      await server.command('set');
      const end = before + seen_within_ms;
      let stamps = [];
      while (Date.now() < end) {
        stamps = await Promise.all(tabs.map((t) => t.evaluate(
          (v) => Math.max(0, ...Object.entries(window.seen).filter(([k]) => Number(k) > v).map(([, s]) => s)),
          shown).catch(() => 0)));
        if (stamps.every((s) => s > 0)) break;
        await new Promise((resolve) => setTimeout(resolve, 50));
      }
      for (const s of stamps)
        if (s > 0) {
          ++seen;
          times.push(s - before);
        }
    }
  } finally {
    await chromium.close();
  }
  console.log(`${String(count).padStart(3)} tabs: ${(100 * seen / (count * saves)).toFixed(1)} % of the tabs saw ` +
    `each save; ${figures(times)}`);
}

function connect(port) {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, '127.0.0.1', () => resolve(socket));
    socket.on('error', reject);
  });
}

function timed_get(port) {
  return new Promise((resolve, reject) => {
    const start = process.hrtime.bigint();
    const socket = net.connect(port, '127.0.0.1', () =>
      socket.write(`GET / HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n\r\n`));
    let size = 0;
    socket.on('data', (d) => { size += d.length; });
    socket.on('end', () => resolve({ ms: Number(process.hrtime.bigint() - start) / 1e6, size }));
    socket.on('error', reject);
  });
}

async function busy_case(server) {
  const port = server.port;
  const quiet = [];
  const busy = [];
  const held = [];
  let streams_open = 0;
  let slow_bytes = 0;
  const slow = [];
  let dripping = null;
  const request = `GET / HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n\r\n`;
  for (let round = 0; round < rounds; ++round) {
    quiet.push((await timed_get(port)).ms);
    if (round === 0) {
      for (let i = 0; i < 200; ++i) {
        const s = await connect(port);
        s.on('data', (d) => { if (/event: hello/.test(d)) ++streams_open; });
        s.on('error', () => {});
        s.write(`GET /events HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n\r\n`);
        held.push(s);
      }
      for (let i = 0; i < 24; ++i) {
        const s = await connect(port);
        s.on('error', () => {});
        slow.push(s);
      }
      // One byte a second from each slow client, never the request's end.
      dripping = setInterval(() => {
        for (const s of slow) s.write(request[slow_bytes % (request.length - 4)]);
        ++slow_bytes;
      }, 1000);
      await new Promise((resolve) => setTimeout(resolve, 1500));
    }
    busy.push((await timed_get(port)).ms);
    await new Promise((resolve) => setTimeout(resolve, 1000 / 24));
  }
  clearInterval(dripping);
  for (const s of [...held, ...slow]) s.destroy();
  const median = (t) => percentile([...t].sort((a, b) => a - b), 0.5);
  console.log(`GET / alone:                               ${figures(quiet)}`);
  console.log(`GET / with 200 idle streams, 24 slow ones: ${figures(busy)} ` +
    `(${streams_open} streams followed, the others told the server is busy)`);
  console.log(`ratio of the medians: ${(median(busy) / median(quiet)).toFixed(2)}`);
}

const server = await helpers.start_live_server(dir, 18917);
try {
  for (const count of [1, 10, 50]) await tabs_case(server, count);
  await busy_case(server);
} finally {
  await server.stop();
  fs.rmSync(dir, { recursive: true, force: true });
}
