// What the live page of the real cursors --watch knows besides the frames:
// the run's notices as badges on the cards they concern, problems grouped in
// a panel that leaves the cards in view, the status line, the set folder's
// name, and a changed card's earlier frames (A/B and onion skin). And on the
// static page of cursors-sheet: the zoom to 8x and a picture of the user's
// own as the background, kept by the browser. PAGE_SHOTS=DIR keeps
// screenshots at 1400 and 800 px there.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { spawnSync } from 'node:child_process';
import {
  decoded_image, free_port, watch_and_open, gadget_box, read_description, launch, open_live_page, open_page, pixel_of, read_tga, run, save_file, set_control,
  sheet_exe, start_watch, starter_exe, temp_dir, tga_bytes, until,
} from './helpers.mjs';

const shots_dir = process.env.PAGE_SHOTS || '';

// Decodes a saved picture with Pillow (Debian's python3-pil): every frame
// as RGBA, with its duration.
const pillow = `
import base64, json, sys
from PIL import Image
im = Image.open(sys.argv[1])
frames = []
for i in range(getattr(im, 'n_frames', 1)):
    im.seek(i)
    f = im.convert('RGBA')
    frames.append({'w': f.width, 'h': f.height, 'duration': im.info.get('duration'),
                   'rgba': base64.b64encode(f.tobytes()).decode()})
print(json.dumps({'format': im.format, 'frames': frames}))
`;

function decoded_file(file) {
  const python = fs.existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';
  const r = spawnSync(python, ['-c', pillow, file], { encoding: 'utf8', maxBuffer: 1 << 28 });
  assert.equal(r.status, 0, r.stderr);
  const decoded = JSON.parse(r.stdout);
  for (const f of decoded.frames) f.rgba = Buffer.from(f.rgba, 'base64');
  return decoded;
}

// Saves a card's cursor as kind ('apng' or 'gif') into folder, as a user's
// click downloads it, and returns the file's path.
async function saved_file(browser, page, name, kind, folder) {
  fs.mkdirSync(folder, { recursive: true });
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
  const before = new Set(fs.readdirSync(folder));
  await page.click(`.card[data-name="${name}"] .save-${kind}`);
  const ext = kind === 'apng' ? '.png' : '.gif';
  const file = await until(() => fs.readdirSync(folder).find((n) => !before.has(n) && n.endsWith(ext)),
    `the saved ${kind}`);
  await session.detach();
  return path.join(folder, file);
}

// Every frame of a saved picture is the cursor's frame file placed in its
// box by the hotspot, each pixel zoom x zoom; its duration that of the rate.
// A GIF keeps a pixel at least half opaque as opaque, the others clear.
function expect_saved_frames(decoded, dir, gadget, zoom, delay, kind) {
  const box = gadget_box(dir, gadget);
  assert.equal(decoded.frames.length, gadget.frames.length);
  decoded.frames.forEach((frame, i) => {
    assert.deepEqual([frame.w, frame.h], [box.w * zoom, box.h * zoom], `frame ${i}`);
    assert.equal(Math.round(frame.duration), delay, `frame ${i}'s duration`);
    const f = gadget.frames[i];
    const tga = read_tga(path.join(dir, f.file));
    const dx = box.hot_x - f.x;
    const dy = box.hot_y - f.y;
    for (let y = 0; y < frame.h; ++y)
      for (let x = 0; x < frame.w; ++x) {
        const bx = Math.floor(x / zoom) - dx;
        const by = Math.floor(y / zoom) - dy;
        let want = bx >= 0 && by >= 0 && bx < tga.w && by < tga.h ? tga.pixel(bx, by) : [0, 0, 0, 0];
        if (kind === 'gif') want = want[3] >= 128 ? [want[0], want[1], want[2], 255] : [0, 0, 0, 0];
        const o = 4 * (y * frame.w + x);
        const got = [...frame.rgba.subarray(o, o + 4)];
        if (want[3] === 0) assert.equal(got[3], 0, `frame ${i} at ${x},${y}`);
        else assert.deepEqual(got, want, `frame ${i} at ${x},${y}`);
      }
  });
}

async function shoot(page, name, focus = '') {
  if (!shots_dir) return;
  fs.mkdirSync(shots_dir, { recursive: true });
  const viewport = page.viewport();
  for (const width of [1400, 800]) {
    await page.setViewport({ width, height: 900, deviceScaleFactor: 1 });
    await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve))));
    // What the picture is of, just under the bar.
    if (focus) await page.$eval(focus, (e) => window.scrollBy(0, e.getBoundingClientRect().top -
      document.getElementById('controls').offsetHeight - 8));
    await page.screenshot({ path: path.join(shots_dir, `${name}-${width}.png`) });
  }
  await page.setViewport(viewport);
}

function count_of(text, part) {
  return text.split(part).length - 1;
}

function rerun_lines(out) {
  return count_of(out, ' redrawn in ') + count_of(out, ' nothing changed\n') + count_of(out, ' not redrawn: ');
}

// w x h pixels, none alike, each opaque or clear; the last `shadow` rows and
// columns at 40 % alpha.
function hard_pixels(w, h, seed, shadow = 0) {
  const p = [];
  for (let y = 0; y < h; ++y)
    for (let x = 0; x < w; ++x) {
      const alpha = x >= w - shadow || y >= h - shadow ? 102 : (x + 2 * y + seed) % 7 === 0 ? 0 : 255;
      p.push(((alpha << 24) | ((seed * 0x0b1d27 + x * 0x0311 + y * 0x1503) & 0xffffff)) >>> 0);
    }
  return p;
}

// The cards that carry a badge of kind, by cursor name.
const badged = (page, kind) => page.$$eval(`.card .badge[data-kind="${kind}"]`,
  (all) => all.map((b) => b.closest('.card').dataset.name).sort());

// The cursors a run's stderr names as cut at the canvas edge.
function cut_cursors(err) {
  return [...err.matchAll(/^cursors: (\w+): frames? [\d, -]+ reach(?:es)? the edge/gm)].map((m) => m[1]);
}

describe('what the live page knows, on cursors --watch in Chromium', () => {
  let chromium;
  let dir;
  let watch;
  let page;
  const errors = [];
  const image = (name) => path.join(dir, 'images', `${name}.tga`);

  async function save_and_wait(file, bytes, what) {
    const reruns = rerun_lines(watch.out());
    const err_at = watch.err().length;
    const version = await page.evaluate(() => Number(document.body.dataset.liveVersion));
    save_file(file, bytes, 'rename');
    await until(() => rerun_lines(watch.out()) > reruns, `the rerun after ${what}`);
    // A set whose boxes differ is shown by reloading the page.
    if (!/ not redrawn: /.test(watch.out().trimEnd().split('\n').pop()))
      await until(() => page.evaluate((v) => document.body.dataset.liveStatus === 'live' &&
        Number(document.body.dataset.liveVersion) > v, version).catch(() => false), `the page to take the set after ${what}`);
    return watch.err().slice(err_at);
  }

  before(async () => {
    chromium = await launch();
    dir = path.join(temp_dir('knows'), 'Desert set');
    fs.mkdirSync(dir);
    assert.equal(run(dir, starter_exe(), ['.']).status, 0);
    ({ watch, page } = await watch_and_open(chromium.browser, dir, errors));
  });
  after(async () => {
    if (watch && watch.stop) await watch.stop();
    await chromium.close();
    fs.rmSync(path.dirname(dir), { recursive: true, force: true });
  });

  test('the set folder\'s name is in the title and the heading', async () => {
    assert.equal(await page.title(), 'Desert set · Cursor preview');
    assert.equal(await page.$eval('#controls h1 .set-name', (e) => e.textContent), 'Desert set');
  });

  test('the status line says connected, then what a save redrew', async () => {
    assert.match(await page.$eval('#status', (e) => e.textContent), /^live · connected \d\d:\d\d:\d\d$/);
    const { w, h } = read_tga(image('move_arrow'));
    await save_and_wait(image('move_arrow'), tga_bytes(w, h, hard_pixels(w, h, 5)), 'a new arrow');
    const line = watch.out().trimEnd().split('\n').pop();
    const named = / redrawn in \d+ ms: (.*)$/.exec(line);
    assert.ok(named, line);
    await until(async () => (await page.$eval('#status', (e) => e.textContent)).includes(named[1]), 'the status line');
    assert.match(await page.$eval('#status', (e) => e.textContent),
      new RegExp(`^live · redrawn \\d\\d:\\d\\d:\\d\\d: ${named[1]}$`));
    // The changed source is marked in the strip, and no other.
    assert.deepEqual(await page.$$eval('#sources .source.source-changed', (all) => all.map((e) => e.dataset.source)),
      ['move_arrow']);
    await shoot(page, 'sources');
  });

  test('partly transparent pixels laid opaque: a badge on exactly the cursors that lay them', async () => {
    // The default sprites' soft edges are how the set has always looked:
    // no badge for them.
    assert.deepEqual(await badged(page, 'soft_pixels'), []);
    // A soft 40 % shadow on a bomb is told, in the terminal and on its card.
    const err = await save_and_wait(image('bombes_jaunes'), tga_bytes(12, 10, hard_pixels(12, 10, 9, 2)),
      'a soft shadow');
    assert.match(err, /images\/bombes_jaunes\.tga: 40 partly transparent pixels, drawn opaque in cursorairstrike,/);
    await until(async () => (await badged(page, 'soft_pixels')).includes('cursorairstrike'), 'the shadow\'s badge');
    assert.equal(await page.$eval('.card[data-name="cursorairstrike"] .badge[data-kind="soft_pixels"]',
      (e) => e.textContent), 'images/bombes_jaunes.tga: 40 partly transparent pixels drawn opaque here — make each ' +
      'pixel clear or opaque');
    // Clear and opaque pixels alone say nothing: the badge goes with the mend.
    const { w, h } = read_tga(image('bombes_jaunes'));
    await save_and_wait(image('bombes_jaunes'), tga_bytes(w, h, hard_pixels(w, h, 13)), 'a hard bomb');
    await until(async () => !(await badged(page, 'soft_pixels')).includes('cursorairstrike'), 'the badge to go');
  });

  test('a source larger than the canvas: a badge on exactly the cut cards, gone with the mend', async () => {
    const circle = fs.readFileSync(image('circle'));
    const err = await save_and_wait(image('circle'), tga_bytes(150, 150, hard_pixels(150, 150, 3)), 'a large circle');
    const cut = cut_cursors(err);
    assert.ok(cut.length > 0, err);
    await until(async () => (await badged(page, 'cut_frames').catch(() => [])).length === cut.length, 'the cut badges');
    assert.deepEqual(await badged(page, 'cut_frames'), [...cut].sort());
    const text = await page.$eval(`.card[data-name="${cut[0]}"] .badge[data-kind="cut_frames"]`, (e) => e.textContent);
    assert.match(text, /^frames? [\d–, ]+ cut at the canvas edge: circle is 150 × 150, larger than the canvas — /);
    // The large source is told on the cards it feeds, no more, and not
    // again in the banner.
    assert.deepEqual(await page.$$eval('.card .badge', (all) => all.filter((b) => b.textContent.includes(
      'circle is 150 × 150')).map((b) => b.closest('.card').dataset.name).sort()), ['cursorairstrike', 'cursorattack']);
    assert.equal(await page.$eval('#live-notices', (e) => e.hidden), true);
    await shoot(page, 'notices', `.card[data-name="${cut[0]}"]`);
    await page.evaluate(() => window.scrollTo(0, 0));
    await save_and_wait(image('circle'), circle, 'the mended circle');
    await until(async () => (await badged(page, 'cut_frames').catch(() => [1])).length === 0, 'the cut badges to go');
    assert.equal(await page.$eval('#live-notices', (e) => e.hidden), true);
  });

  test('a changed card shows its earlier frames (A/B) and an onion skin of them, until dismissed', async () => {
    const number = await page.$eval('.card[data-name="cursormove"]', (e) => e.id);
    if (await page.$eval('#play', (e) => e.textContent) === 'Pause') await page.click('#play');
    await page.click(`#${number} .strip button[data-index="2"]`);
    const earlier = await decoded_image(page, await page.$eval(`#${number} img.frame`, (e) => e.src));
    const { w, h } = read_tga(image('move_arrow'));
    await save_and_wait(image('move_arrow'), tga_bytes(w, h, hard_pixels(w, h, 77)), 'another arrow');
    await page.waitForSelector(`#${number} .before-after`);
    const later = await decoded_image(page, await page.$eval(`#${number} img.frame`, (e) => e.src));
    assert.notDeepEqual(later.data, earlier.data);
    await page.click(`#${number} .before-after .ab input[value="before"]`);
    assert.equal(await page.$eval(`#${number}`, (e) => e.dataset.showing), 'before');
    const shown = await page.$eval(`#${number} img.onion-frame`, (e) => ({ src: e.src, hidden: e.hidden,
      opacity: getComputedStyle(e).opacity, under: getComputedStyle(e.parentNode.querySelector('img.frame')).visibility }));
    assert.deepEqual({ hidden: shown.hidden, opacity: shown.opacity, under: shown.under },
      { hidden: false, opacity: '1', under: 'hidden' });
    assert.deepEqual((await decoded_image(page, shown.src)).data, earlier.data);
    await shoot(page, 'before-after', `#${number}`);
    // Stepping keeps the earlier frame in step with the frame on show.
    await page.click('#step');
    assert.equal(await page.$eval(`#${number}`, (e) => e.dataset.frame), '3');
    await page.click(`#${number} .before-after .ab input[value="after"]`);
    await page.click(`#${number} .before-after .onion`);
    await page.$eval(`#${number} .before-after .onion-opacity`, (e) => {
      e.value = 30;
      e.dispatchEvent(new Event('input'));
    });
    assert.deepEqual(await page.$eval(`#${number} img.onion-frame`, (e) => ({ hidden: e.hidden,
      opacity: e.style.opacity, showing: e.closest('.card').dataset.showing })),
    { hidden: false, opacity: '0.3', showing: 'onion' });
    await page.click(`#${number} .before-after .dismiss`);
    assert.equal(await page.$(`#${number} .before-after`), null);
    assert.equal(await page.$(`#${number} img.onion-frame`), null);
  });

  test('22 problems are grouped, and the first row of cards stays in view at 800 x 900', async () => {
    await page.setViewport({ width: 800, height: 900, deviceScaleFactor: 1 });
    await page.evaluate(() => window.scrollTo(0, 0));
    const names = fs.readdirSync(path.join(dir, 'images')).filter((n) => n.endsWith('.tga'));
    assert.equal(names.length, 22);
    const reruns = rerun_lines(watch.out());
    for (const name of names)
      fs.renameSync(path.join(dir, 'images', name), path.join(dir, 'images', name[0].toUpperCase() + name.slice(1)));
    await until(() => rerun_lines(watch.out()) > reruns && / not redrawn: 22 problems/.test(watch.out()),
      'the rerun with 22 problems');
    await page.waitForSelector('body[data-live-problems="22"]', { timeout: 60000 });
    const summary = await page.$eval('#live-problems summary', (e) => e.textContent);
    assert.match(summary, /^22 sources named in another case: [A-Z]\w+\.tga, [A-Z]\w+\.tga, [A-Z]\w+\.tga, …: names are case-sensitive$/);
    // Each line is still the program's own.
    const lines = watch.err().split('\n').filter((l) => /names are case-sensitive\)$/.test(l)).slice(-22);
    assert.equal(await page.$eval('#live-problems details pre', (e) => e.textContent), lines.join('\n'));
    const first = await page.$eval('#cards .card', (e) => {
      const r = e.getBoundingClientRect();
      const bar = document.getElementById('controls').getBoundingClientRect();
      return { top: r.top, bar: bar.bottom, height: innerHeight };
    });
    assert.ok(first.bar < first.height / 2, `the bar ends at ${first.bar} of ${first.height}`);
    assert.ok(first.top < first.height - 150, `the first card starts at ${first.top} of ${first.height}`);
    await shoot(page, 'problems');
    await page.click('#live-problems summary');
    assert.ok(await page.$eval('#live-problems', (e) => e.scrollHeight > e.clientHeight), 'the open group scrolls');
    assert.ok(await page.$eval('#controls', (e) => e.getBoundingClientRect().bottom < innerHeight / 2));
    const mended = rerun_lines(watch.out());
    for (const name of names)
      fs.renameSync(path.join(dir, 'images', name[0].toUpperCase() + name.slice(1)), path.join(dir, 'images', name));
    await until(() => rerun_lines(watch.out()) > mended && !/ not redrawn: /.test(watch.out().trimEnd().split('\n').pop()),
      'the mended rerun');
    await page.waitForSelector('#live-problems[hidden]', { timeout: 60000 });
    await page.setViewport({ width: 1400, height: 1000, deviceScaleFactor: 1 });
  });

  test('a card saved as APNG and as GIF decodes to its frames, at the chosen zoom and rate', async () => {
    await set_control(page, 'zoom', '4');
    await set_control(page, 'rate', '7');
    const gadget = read_description(path.join(dir, 'cursors.gaf.txt')).find((g) => g.name === 'cursorpickup');
    const folder = path.join(path.dirname(dir), 'saved');
    const apng = await saved_file(chromium.browser, page, 'cursorpickup', 'apng', folder);
    assert.equal(path.basename(apng), 'cursorpickup-4x-7fps.png');
    const decoded = decoded_file(apng);
    assert.equal(decoded.format, 'PNG');
    expect_saved_frames(decoded, dir, gadget, 4, 143, 'apng');
    const gif = decoded_file(await saved_file(chromium.browser, page, 'cursorpickup', 'gif', folder));
    assert.equal(gif.format, 'GIF');
    expect_saved_frames(gif, dir, gadget, 4, 140, 'gif');
    assert.match(await page.$eval('.card[data-name="cursorpickup"] .share-note', (e) => e.textContent),
      /pixels at least half opaque saved opaque, the others clear/);
    await set_control(page, 'zoom', '2');
    await set_control(page, 'rate', '10');
  });

  test('images/ gone is told in the status; a stop changes the status line', async () => {
    fs.renameSync(path.join(dir, 'images'), path.join(dir, 'images-away'));
    await until(() => watch.out().includes('images/ is missing; watching for it'), 'the missing images/');
    await page.waitForFunction(() => /images\/ is missing; watching for it/.test(
      document.getElementById('live-notices').textContent), { timeout: 60000 });
    fs.renameSync(path.join(dir, 'images-away'), path.join(dir, 'images'));
    await page.waitForFunction(() => !/images\/ is missing/.test(document.getElementById('live-notices').textContent),
      { timeout: 60000 });
    assert.equal(await watch.stop('SIGINT'), 0);
    await page.waitForSelector('body[data-live-status="stopped"]', { timeout: 60000 });
    assert.match(await page.$eval('#status', (e) => e.textContent),
      new RegExp(`^stopped · \\d\\d:\\d\\d:\\d\\d · a new watcher on port ${watch.port} is picked up when one starts$`));
    assert.deepEqual(errors, []);
  });
});

describe('the live page before any set is drawn', () => {
  test('says there is no set yet, and what to mend', async () => {
    const chromium = await launch();
    const dir = temp_dir('knows-none');
    assert.equal(run(dir, starter_exe(), ['.']).status, 0);
    fs.rmSync(path.join(dir, 'images', 'red.tga'));
    const watch = await start_watch(dir, ['--port', String(await free_port())]);
    try {
      assert.ok(watch.port, watch.problem);
      await until(() => watch.out().includes('not drawn: 1 problem'), 'the first run');
      const { page } = await open_live_page(chromium.browser, watch.url);
      assert.equal(await page.$eval('#live-problems h2', (e) => e.textContent),
        'No set yet: the sources have problems. Mend what these lines say and save; the set shows as soon as a ' +
        'run draws it.');
      assert.match(await page.$eval('#live-problems pre', (e) => e.textContent), /^cursors: images\/red\.tga: /);
      assert.equal(await page.$$eval('.card', (all) => all.length), 0);
    } finally {
      await watch.stop();
      await chromium.close();
      fs.rmSync(dir, { recursive: true, force: true });
    }
  });
});

describe('the static page of cursors-sheet: zoom to 8x, a background of one\'s own', () => {
  let chromium;
  let dir;
  before(async () => {
    chromium = await launch();
    dir = path.join(temp_dir('knows-static'), 'Winter');
    fs.mkdirSync(dir);
    assert.equal(run(dir, starter_exe(), ['.']).status, 0);
    assert.equal(run(dir, process.env.CURSORS_EXE, ['--quiet']).status, 0);
    assert.equal(run(dir, sheet_exe(), ['.']).status, 0);
  });
  after(async () => {
    await chromium.close();
    fs.rmSync(path.dirname(dir), { recursive: true, force: true });
  });

  test('the title names the set; 8x zooms a box to 8 times its size; no request leaves the file', async () => {
    const { page, outside, errors } = await open_page(chromium.browser, path.join(dir, 'cursors-preview.html'));
    assert.equal(await page.title(), 'Winter · Cursor preview');
    await set_control(page, 'zoom', '8');
    const box = await page.$eval('#cards .card .stage .box', (e) => ({ w: e.offsetWidth,
      want: 8 * Number(e.closest('.card').style.getPropertyValue('--w')) }));
    assert.equal(box.w, box.want);
    await page.keyboard.press('-');
    assert.equal(await page.$eval('#zoom input:checked', (e) => e.value), '4');
    assert.deepEqual(outside, []);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('each card names its sources; pointing at a source marks exactly its cursors, at a card its sources',
    async () => {
      const { page, errors } = await open_page(chromium.browser, path.join(dir, 'cursors-preview.html'));
      assert.equal(await page.$$eval('#sources .source', (all) => all.length), 22);
      assert.equal(await page.$eval('.card[data-name="cursorrepair"] .drawn-from', (e) => e.textContent),
        'Drawn from carre, broken0, broken1, bigblue');
      assert.equal(await page.$eval('.card[data-name="cursorgrn"] .drawn-from', (e) => e.textContent),
        'Hand-made: cursorgrn0.tga');
      const marked = () => page.$$eval('.card.marked', (all) => all.map((e) => e.dataset.name).sort());
      const cases = [
        ['blue', ['cursorcapture', 'cursorload', 'cursorpickup', 'cursorreclamate', 'cursorrevive', 'cursorteleport',
          'cursorunload']],
        ['bombes_jaunes', ['cursorairstrike']],
        ['hourglass', ['cursorhourglass']],
        ['move_arrow', ['cursormove', 'cursorpickup']],
      ];
      for (const [source, cursors] of cases) {
        await page.hover(`#sources .source[data-source="${source}"]`);
        assert.deepEqual(await marked(), cursors, source);
        assert.deepEqual(await page.$$eval('.source-name.marked', (all) => [...new Set(all.map((e) => e.dataset.source))]),
          [source]);
      }
      await page.hover('.card[data-name="cursorrepair"] h2');
      assert.deepEqual(await page.$$eval('#sources .source.marked', (all) => all.map((e) => e.dataset.source)),
        ['carre', 'bigblue', 'broken0', 'broken1']);
      await page.hover('.card[data-name="cursorgrn"] h2');
      assert.deepEqual(await page.$$eval('#sources .source.marked', (all) => all.length), 0);
      assert.deepEqual(errors, []);
      await page.close();
    });

  test('a card saved as APNG and GIF decodes to its frames, with no request leaving the file', async () => {
    const { page, outside, errors } = await open_page(chromium.browser, path.join(dir, 'cursors-preview.html'));
    const gadget = read_description(path.join(dir, 'cursors.gaf.txt')).find((g) => g.name === 'cursormove');
    const folder = path.join(path.dirname(dir), 'saved');
    for (const kind of ['apng', 'gif']) {
      const decoded = decoded_file(await saved_file(chromium.browser, page, 'cursormove', kind, folder));
      expect_saved_frames(decoded, dir, gadget, 2, kind === 'apng' ? 100 : 100, kind);
    }
    assert.deepEqual(outside, []);
    assert.deepEqual(errors, []);
    await page.close();
  });

  test('a picture chosen from disk is the background, and kept for the next visit', async () => {
    const picture = path.join(path.dirname(dir), 'map.png');
    // A 3 x 2 PNG, each pixel its own colour, made by the browser itself.
    const { page, outside } = await open_page(chromium.browser, path.join(dir, 'cursors-preview.html'));
    const png = await page.evaluate(() => {
      const c = document.createElement('canvas');
      c.width = 3;
      c.height = 2;
      const g = c.getContext('2d');
      ['#102030', '#405060', '#708090', '#a0b0c0', '#d0e0f0', '#f01020'].forEach((colour, i) => {
        g.fillStyle = colour;
        g.fillRect(i % 3, Math.floor(i / 3), 1, 1);
      });
      return c.toDataURL('image/png');
    });
    fs.writeFileSync(picture, Buffer.from(png.split(',')[1], 'base64'));
    const input = await page.$('#picture');
    await input.uploadFile(picture);
    await page.waitForSelector('body[data-picture="true"][data-background="picture"]');
    const background = await page.$eval('#cards .card .stage .box', (e) => getComputedStyle(e).backgroundImage);
    assert.ok(background.includes(png.slice(0, 60)), background.slice(0, 80));
    await page.reload({ waitUntil: 'load' });
    await page.waitForSelector('body[data-ready="true"][data-picture="true"]');
    await set_control(page, 'background', 'picture');
    assert.ok((await page.$eval('#cards .card .stage .box', (e) => getComputedStyle(e).backgroundImage)).includes(
      png.slice(0, 60)));
    assert.deepEqual(outside, []);
    await page.close();
  });
});
