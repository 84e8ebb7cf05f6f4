// The live page in a real browser, served by the test stand-in of a watching
// run (live-page-test-server) from a whole run of the default sprites: a
// changed frame file is shown in place with the page's state kept, problem
// lines come and go, a stopped program is told, another set on the port
// reloads the page; and the server itself through raw sockets: only its own
// Host, only GET, only its three paths, only on 127.0.0.1.
import assert from 'node:assert/strict';
import crypto from 'node:crypto';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  cursors_exe, decoded_image, launch, open_live_page, pixel_of, read_description, read_tga, run, start_live_server,
  save_file, set_control, starter_exe, temp_dir, tga_bytes, unique_pixels, until,
} from './helpers.mjs';

const base_port = 18717;

function default_set(label) {
  const dir = temp_dir(label);
  assert.equal(run(dir, starter_exe(), ['.']).status, 0);
  assert.equal(run(dir, cursors_exe()).status, 0);
  return dir;
}

// Every file under dir with its bytes' hash.
function tree_digest(dir) {
  const out = [];
  const walk = (d) => {
    for (const name of fs.readdirSync(d).sort()) {
      const p = path.join(d, name);
      if (fs.statSync(p).isDirectory()) walk(p);
      else out.push(`${path.relative(dir, p)} ${crypto.createHash('sha256').update(fs.readFileSync(p)).digest('hex')}`);
    }
  };
  walk(dir);
  return out.join('\n');
}

// A frame file of the same size as file with new pixels, written through a
// rename or in place.
function rewrite_frame(file, seed, how) {
  const old = read_tga(file);
  save_file(file, tga_bytes(old.w, old.h, unique_pixels(old.w, old.h, seed)), how);
  return read_tga(file);
}

async function shown_frame(page, number) {
  const src = await page.$eval(`#gadget-${number} img.frame`, (e) => e.src);
  return decoded_image(page, src);
}

async function wait_for_version(page, version) {
  await page.waitForFunction((v) => Number(document.body.dataset.liveVersion) >= v, { timeout: 20000 }, version);
}

function raw_request(port, text, host = '127.0.0.1') {
  return new Promise((resolve, reject) => {
    const socket = net.connect(port, host, () => socket.write(text));
    let answer = '';
    socket.setEncoding('latin1');
    socket.on('data', (d) => { answer += d; });
    socket.on('end', () => resolve(answer));
    socket.on('error', reject);
  });
}

function status_of(answer) {
  return Number(/^HTTP\/1\.1 (\d{3})/.exec(answer)?.[1]);
}

describe('live page in Chromium', () => {
  let chromium;
  let dir;
  let server;
  const shots = temp_dir('live-shots');

  before(async () => {
    chromium = await launch();
    dir = default_set('live');
    server = await start_live_server(dir, base_port);
    assert.ok(server.port, server.problem);
  });
  after(async () => {
    if (server) await server.stop();
    await chromium.close();
    // LIVE_PAGE_SHOTS=1 keeps the screenshots to look at.
    if (process.env.LIVE_PAGE_SHOTS) console.log(`screenshots in ${shots}`);
    else fs.rmSync(shots, { recursive: true, force: true });
    fs.rmSync(dir, { recursive: true, force: true });
  });

  test('a changed frame file is shown in place, with zoom, pause and the chosen frame kept', async () => {
    const { page, errors } = await open_live_page(chromium.browser, server.url);
    const gadgets = read_description(path.join(dir, 'cursors.gaf.txt'));
    const move = gadgets.find((g) => g.name === 'cursormove');
    await page.evaluate(() => { window.not_reloaded = true; });
    await set_control(page, 'zoom', '4');
    await set_control(page, 'background', 'grass');
    await page.click('#play');
    await page.click(`#gadget-${move.number} .strip button[data-index="3"]`);
    await page.evaluate(() => window.scrollTo(0, 200));
    const hot = await page.$eval(`#gadget-${move.number}`, (e) => ({
      x: Number(e.style.getPropertyValue('--hot-x')), y: Number(e.style.getPropertyValue('--hot-y')),
    }));
    let version = await page.evaluate(() => Number(document.body.dataset.liveVersion));
    for (const [how, seed] of [['rename', 0x31a2b7], ['in place', 0x5c6d1e]]) {
      const before_change = await shown_frame(page, move.number);
      const frame = move.frames[3];
      const tga = rewrite_frame(path.join(dir, frame.file), seed, how);
      assert.equal(await server.command('set'), 'done');
      await wait_for_version(page, ++version);
      const after_change = await shown_frame(page, move.number);
      assert.notDeepEqual(after_change.data, before_change.data, how);
      for (const [x, y] of [[0, 0], [tga.w - 1, 0], [Math.floor(tga.w / 2), tga.h - 1]])
        assert.deepEqual(pixel_of(after_change, hot.x - frame.x + x, hot.y - frame.y + y), tga.pixel(x, y), how);
      const card = await page.$eval(`#gadget-${move.number}`, (e) => ({
        frame: e.dataset.frame, stopped: e.dataset.stopped, changed: e.dataset.liveChanged,
        marked: e.classList.contains('live-changed'),
      }));
      assert.deepEqual(card, { frame: '3', stopped: 'true', changed: String(version), marked: true }, how);
      // The strip's cell of that frame shows it too; the other cards are not marked.
      const cell = await page.$eval(`#gadget-${move.number} .strip button[data-index="3"] img`, (e) => e.src);
      assert.deepEqual((await decoded_image(page, cell)).data, after_change.data, how);
      assert.equal(await page.$$eval('.card.live-changed', (e) => e.length), 1, how);
    }
    await page.screenshot({ path: path.join(shots, 'changed-card.png') });
    assert.deepEqual(await page.evaluate(() => ({
      zoom: document.querySelector('#zoom input:checked').value, zoom_shown: document.body.style.getPropertyValue('--zoom'),
      background: document.body.dataset.background, playing: document.body.dataset.playing,
      scroll: window.scrollY, not_reloaded: window.not_reloaded,
    })), { zoom: '4', zoom_shown: '4', background: 'grass', playing: 'false', scroll: 200, not_reloaded: true });
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('a new set of other boxes reloads the page with its state kept', async () => {
    const { page, errors } = await open_live_page(chromium.browser, server.url);
    const gadgets = read_description(path.join(dir, 'cursors.gaf.txt'));
    const select = gadgets.find((g) => g.name === 'cursorselect');
    await set_control(page, 'zoom', '1');
    await page.click(`#gadget-${select.number} .strip button[data-index="1"]`);
    const w = await page.$eval(`#gadget-${select.number}`, (e) => Number(e.style.getPropertyValue('--w')));
    const file = path.join(dir, select.frames[1].file);
    const old = read_tga(file);
    fs.writeFileSync(file, tga_bytes(old.w + 40, old.h, unique_pixels(old.w + 40, old.h, 0x77aa01)));
    const reloaded = page.waitForNavigation({ timeout: 20000 });
    assert.equal(await server.command('set'), 'done');
    await reloaded;
    await page.waitForSelector('body[data-ready="true"][data-live-status="live"]');
    assert.deepEqual(await page.$eval(`#gadget-${select.number}`, (e) => ({
      w: Number(e.style.getPropertyValue('--w')), frame: e.dataset.frame, stopped: e.dataset.stopped,
      zoom: document.querySelector('#zoom input:checked').value,
    })), { w: w + 40, frame: '1', stopped: 'true', zoom: '1' });
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('problem lines show in a banner over the last good set, and go', async () => {
    const { page } = await open_live_page(chromium.browser, server.url);
    const cards = await page.$$eval('.card', (e) => e.length);
    const lines = ['cursors: images/carre.tga: not a TGA image (its header is 12 bytes)',
      'cursors: images/blue.tga: missing'];
    assert.equal(await server.command(`problems ${lines.join('|')}`), 'done');
    await page.waitForSelector('#live-problems:not([hidden])', { timeout: 20000 });
    assert.equal(await page.$eval('#live-problems pre', (e) => e.textContent), lines.join('\n'));
    assert.equal(await page.$$eval('.card', (e) => e.length), cards);
    await page.screenshot({ path: path.join(shots, 'banner.png') });
    // A description that cannot be read is told the same way; the set stays.
    const description = path.join(dir, 'cursors.gaf.txt');
    const good = fs.readFileSync(description);
    fs.writeFileSync(description, good.subarray(0, 40));
    assert.equal(await server.command('problems'), 'done');
    assert.equal(await server.command('set'), 'done');
    await page.waitForFunction(() => /cursors\.gaf\.txt/.test(document.querySelector('#live-problems pre').textContent),
      { timeout: 20000 });
    assert.match(await page.$eval('#live-problems pre', (e) => e.textContent),
      new RegExp(`^cursors: ${dir.replace(/[.*+?^${}()|[\]\\]/g, '\\$&')}/cursors\\.gaf\\.txt(:\\d+)?: `));
    fs.writeFileSync(description, good);
    assert.equal(await server.command('set'), 'done');
    await page.waitForSelector('#live-problems[hidden]', { timeout: 20000 });
    assert.equal(await page.$$eval('.card', (e) => e.length), cards);
    await page.close();
  });

  test('a stopped program is told, and another set on its port reloads the page', async () => {
    const { page } = await open_live_page(chromium.browser, server.url);
    const port = server.port;
    assert.equal(await server.stop(), 0);
    server = null;
    await page.waitForSelector('body[data-live-status="stopped"]', { timeout: 20000 });
    assert.match(await page.$eval('#live-status', (e) => e.textContent), /program has stopped/);
    await page.screenshot({ path: path.join(shots, 'stopped.png') });
    const other = temp_dir('live-other');
    fs.copyFileSync(path.join(dir, 'cursors.gaf.txt'), path.join(other, 'cursors.gaf.txt'));
    const first = read_description(path.join(dir, 'cursors.gaf.txt'))[0];
    for (const f of first.frames) fs.copyFileSync(path.join(dir, f.file), path.join(other, f.file));
    const reloaded = page.waitForNavigation({ timeout: 30000 });
    server = await start_live_server(other, port, false);
    assert.equal(server.port, port);
    await reloaded;
    await page.waitForSelector('body[data-ready="true"][data-live-status="live"]');
    assert.equal(await page.$$eval('.card.has-problem', (e) => e.length) > 0, true);
    await page.close();
  });
});

// A browser opens at most six connections to one server: its tabs share one
// stream, and a tab that is not following says so.
describe('live page in many tabs', () => {
  let dir;
  let server;
  let move;

  before(async () => {
    dir = default_set('live-tabs');
    move = read_description(path.join(dir, 'cursors.gaf.txt')).find((g) => g.name === 'cursormove');
    // One stream: a browser's tabs need no more.
    server = await start_live_server(dir, base_port + 60, true, ['streams=1']);
    assert.ok(server.port, server.problem);
  });
  after(async () => {
    if (server) await server.stop();
    fs.rmSync(dir, { recursive: true, force: true });
  });

  // Tabs in the background draw no frames, so the page is asked again and
  // again rather than waited on in its own frames.
  async function wait_in(page, check, what, arg) {
    await until(() => page.evaluate(check, arg), what, 20000);
  }

  async function save_and_wait(tabs, seed) {
    const version = Math.max(...await Promise.all(tabs.map((t) => t.page.evaluate(
      () => Number(document.body.dataset.liveVersion)))));
    const file = path.join(dir, move.frames[2].file);
    const tga = rewrite_frame(file, seed, 'rename');
    assert.equal(await server.command('set'), 'done');
    await Promise.all(tabs.map((t) => wait_in(t.page, (v) => Number(document.body.dataset.liveVersion) >= v,
      'the new version', version + 1)));
    for (const t of tabs) {
      await t.page.bringToFront();
      const shown = await t.page.$eval(`#gadget-${move.number} .strip button[data-index="2"] img`, (e) => e.src);
      const image = await decoded_image(t.page, shown);
      const hot = await t.page.$eval(`#gadget-${move.number}`, (e) => ({
        x: Number(e.style.getPropertyValue('--hot-x')), y: Number(e.style.getPropertyValue('--hot-y')),
      }));
      assert.deepEqual(pixel_of(image, hot.x - move.frames[2].x, hot.y - move.frames[2].y), tga.pixel(0, 0));
    }
  }

  test('twelve tabs opened at once load and follow every save, also when the reading tab goes', async () => {
    const chromium = await launch();
    try {
      const tabs = await Promise.all(Array.from({ length: 12 }, () => open_live_page(chromium.browser, server.url)));
      const leading = await Promise.all(tabs.map((t) => t.page.evaluate(() => document.body.dataset.liveLeading)));
      assert.equal(leading.filter((l) => l === 'true').length, 1);
      await save_and_wait(tabs, 0x2b3c4d);
      // The tab that reads the stream goes: another takes it.
      const reader = leading.indexOf('true');
      await tabs[reader].page.close();
      const rest = tabs.filter((t, i) => i !== reader);
      await until(async () => (await Promise.all(rest.map((t) => t.page.evaluate(
        () => document.body.dataset.liveLeading === 'true' && document.body.dataset.liveStatus === 'live'))))
        .some((l) => l), 'another tab to read the stream', 20000);
      await save_and_wait(rest, 0x4d5e6f);
      // A tab opened later catches up too.
      rest.push(await open_live_page(chromium.browser, server.url));
      await save_and_wait(rest, 0x6f7081);
      for (const t of rest) assert.deepEqual(t.errors, []);
    } finally {
      await chromium.close();
    }
  });

  test('a browser past the streams the program takes says its tabs are not following, then follows', async () => {
    const first = await launch();
    const second = await launch();
    try {
      const followed = await open_live_page(first.browser, server.url);
      const tabs = [];
      for (let i = 0; i < 3; ++i) {
        const page = await second.browser.newPage();
        await page.goto(server.url, { waitUntil: 'load' });
        tabs.push({ page });
      }
      for (const t of tabs) {
        await wait_in(t.page, () => document.body.dataset.liveStatus === 'busy', 'the busy status');
        assert.equal(await t.page.$eval('#live-status', (e) => !e.hidden && /not updated/.test(e.textContent)), true);
      }
      await tabs[0].page.screenshot({ path: path.join(temp_dir('live-busy'), 'busy.png') });
      await save_and_wait([followed], 0x123456);
      await first.close();
      for (const t of tabs) await wait_in(t.page, () => document.body.dataset.liveStatus === 'live', 'the live status');
      await save_and_wait(tabs, 0x654321);
    } finally {
      await first.close().catch(() => {});
      await second.close();
    }
  });
});

describe('live page server', () => {
  let dir;
  let server;
  let digest;

  before(async () => {
    dir = default_set('live-server');
    digest = tree_digest(dir);
    server = await start_live_server(dir, base_port + 40);
    assert.ok(server.port, server.problem);
  });
  after(async () => {
    await server.stop();
    assert.equal(tree_digest(dir), digest, 'no request changes the folder');
  });

  test('answers GET of its three paths with its own Host, and nothing else', async () => {
    const p = server.port;
    const get = (target, host = `127.0.0.1:${p}`, method = 'GET') =>
      raw_request(p, `${method} ${target} HTTP/1.1\r\nHost: ${host}\r\nConnection: close\r\n\r\n`);
    const page = await get('/');
    assert.equal(status_of(page), 200);
    assert.match(page, /connect-src 'self'/);
    assert.equal(status_of(await get('/', `localhost:${p}`)), 200);
    const set = await get('/set.json');
    assert.equal(status_of(set), 200);
    assert.ok(JSON.parse(set.slice(set.indexOf('\r\n\r\n') + 4)).gadgets.length > 0);
    for (const host of ['evil.example', `evil.example:${p}`, `127.0.0.1:${p + 1}`, `localhost`, `127.0.0.1`,
      `[::1]:${p}`, `127.0.0.1:${p}.evil.example`])
      assert.equal(status_of(await get('/', host)), 403, host);
    assert.equal(status_of(await raw_request(p, 'GET / HTTP/1.1\r\nConnection: close\r\n\r\n')), 403, 'no Host');
    for (const target of ['/../cursors.gaf.txt', '/cursors.gaf.txt', '/etc/passwd', '/images/carre.tga',
      '/%2e%2e/cursors.gaf.txt', '/cursormove0.tga', '//etc/passwd', '/index.html', '/events/../cursors.gaf.txt'])
      assert.equal(status_of(await get(target)), 404, target);
    for (const method of ['POST', 'HEAD', 'PUT', 'DELETE', 'OPTIONS'])
      assert.equal(status_of(await get('/', `127.0.0.1:${p}`, method)), 405, method);
    assert.equal(status_of(await get('/events', `evil.example:${p}`)), 403);
  });

  test('listens on 127.0.0.1 alone', async () => {
    const others = ['127.0.0.2'];
    for (const list of Object.values(os.networkInterfaces()))
      for (const a of list) if (!a.internal && a.family === 'IPv4') others.push(a.address);
    for (const address of others) {
      await assert.rejects(new Promise((resolve, reject) => {
        const socket = net.connect(server.port, address, () => { socket.destroy(); resolve(); });
        socket.on('error', reject);
      }), { code: 'ECONNREFUSED' }, address);
    }
  });

  test('a second server takes the next free port; a port asked for must be free', async () => {
    // Other servers (of other runs of these tests) may hold the ports just after it.
    const second = await start_live_server(dir, server.port);
    try {
      assert.ok(second.port > server.port, second.problem);
      const taken = await start_live_server(dir, server.port, false);
      assert.equal(taken.status, 1);
      assert.equal(taken.problem, `live-page-test-server: port ${server.port} is taken\n`);
    } finally {
      if (second.stop) assert.equal(await second.stop(), 0);
    }
  });
});
