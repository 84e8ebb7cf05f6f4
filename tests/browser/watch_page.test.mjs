// The live page of the real cursors --watch, in a real browser, on a set
// folder made by cursors-starter: a saved sprite (through a rename, and in
// place) is shown in its cards with the page's state kept, a bad source
// shows the program's own problem line in the banner until it is mended, a
// stop is told on the page and ends the program with 0, and a second
// watcher of another folder serves on a port of its own.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  decoded_image, watch_and_open, launch, open_live_page, pixel_of, read_description, read_tga, run, start_watch,
  save_file, set_control, starter_exe, temp_dir, tga_bytes, until,
} from './helpers.mjs';

function starter_set(label) {
  const dir = temp_dir(label);
  assert.equal(run(dir, starter_exe(), ['.']).status, 0);
  return dir;
}

// The pixels of a TGA as 0xAARRGGBB in reading order.
function argb_of(tga) {
  const out = [];
  for (let y = 0; y < tga.h; ++y)
    for (let x = 0; x < tga.w; ++x) {
      const [r, g, b, a] = tga.pixel(x, y);
      out.push(((a << 24) | (r << 16) | (g << 8) | b) >>> 0);
    }
  return out;
}

// The sprite with each colour turned by seed and its alpha kept, so that
// the frames drawn from it keep their boxes and the page updates in place.
function recoloured(argb, seed) {
  return argb.map((p, i) => ((p & 0xff000000) | ((p + seed * (i + 1)) & 0xffffff)) >>> 0);
}


function count_of(text, part) {
  return text.split(part).length - 1;
}

// The lines of a rerun's end on stdout.
function rerun_lines(out) {
  return count_of(out, ' redrawn in ') + count_of(out, ' nothing changed\n') + count_of(out, ' not redrawn: ');
}

async function shown_frame(page, number) {
  return decoded_image(page, await page.$eval(`#gadget-${number} img.frame`, (e) => e.src));
}

const live_version = (page) => page.evaluate(() => Number(document.body.dataset.liveVersion));

describe('live page of cursors --watch in Chromium', () => {
  let chromium;
  let dir;
  let watch;
  let page;
  const errors = [];
  const shots = temp_dir('watch-shots');
  const arrow = () => path.join(dir, 'images', 'move_arrow.tga');

  before(async () => {
    chromium = await launch();
    dir = starter_set('watch');
    ({ watch, page } = await watch_and_open(chromium.browser, dir, errors));
  });
  after(async () => {
    if (watch && watch.stop) await watch.stop();
    await chromium.close();
    // WATCH_PAGE_SHOTS=1 keeps the screenshots to look at.
    if (process.env.WATCH_PAGE_SHOTS) console.log(`screenshots in ${shots}`);
    else fs.rmSync(shots, { recursive: true, force: true });
    fs.rmSync(dir, { recursive: true, force: true });
  });

  test('a saved sprite is shown in its cards, the zoom, pause and chosen frame kept', async () => {
    const gadgets = read_description(path.join(dir, 'cursors.gaf.txt'));
    const by_name = new Map(gadgets.map((g) => [g.name, g]));
    const move = by_name.get('cursormove');
    const frame = move.frames[3];
    await page.evaluate(() => { window.not_reloaded = true; });
    await set_control(page, 'zoom', '4');
    await page.click('#play');
    await page.click(`#gadget-${move.number} .strip button[data-index="3"]`);
    const hot = await page.$eval(`#gadget-${move.number}`, (e) => ({
      x: Number(e.style.getPropertyValue('--hot-x')), y: Number(e.style.getPropertyValue('--hot-y')),
    }));
    const sprite = argb_of(read_tga(arrow()));
    const { w, h } = read_tga(arrow());
    for (const [how, seed] of [['rename', 0x3a1b27], ['in place', 0x0c5d61]]) {
      const before_change = await shown_frame(page, move.number);
      const version = await live_version(page);
      const reruns = rerun_lines(watch.out());
      save_file(arrow(), tga_bytes(w, h, recoloured(sprite, seed)), how);
      await until(() => rerun_lines(watch.out()) > reruns, `the rerun after a save ${how}`);
      const line = watch.out().trimEnd().split('\n').pop();
      const named = / redrawn in \d+ ms: (.*)$/.exec(line);
      assert.ok(named, `${how}: ${line}\n${watch.err()}`);
      await until(() => page.$eval(`#gadget-${move.number}`, (e, v) => Number(e.dataset.liveChanged) > v, version),
        `the page to show the set after a save ${how}`);
      // The frame on show is the frame file the rerun wrote, pixel for pixel.
      const tga = read_tga(path.join(dir, frame.file));
      const after_change = await shown_frame(page, move.number);
      assert.notDeepEqual(after_change.data, before_change.data, how);
      for (let y = 0; y < tga.h; ++y)
        for (let x = 0; x < tga.w; ++x) {
          const want = tga.pixel(x, y);
          const got = pixel_of(after_change, hot.x - frame.x + x, hot.y - frame.y + y);
          assert.deepEqual(want[3] === 255 ? got : got[3], want[3] === 255 ? want : want[3], `${how} at ${x},${y}`);
        }
      assert.deepEqual(await page.$eval(`#gadget-${move.number}`, (e) => ({ frame: e.dataset.frame,
        stopped: e.dataset.stopped })), { frame: '3', stopped: 'true' }, how);
      // The cards marked changed are the cursors the program names.
      const marked = await page.$$eval('.card.live-changed', (cards, v) =>
        cards.filter((c) => Number(c.dataset.liveChanged) > v).map((c) => c.id), version);
      assert.deepEqual(marked.sort(), named[1].split(', ').map((n) => `gadget-${by_name.get(n).number}`).sort(), how);
    }
    assert.deepEqual(await page.evaluate(() => ({
      zoom: document.querySelector('#zoom input:checked').value, zoom_shown: document.body.style.getPropertyValue('--zoom'),
      playing: document.body.dataset.playing, not_reloaded: window.not_reloaded,
    })), { zoom: '4', zoom_shown: '4', playing: 'false', not_reloaded: true });
    await page.screenshot({ path: path.join(shots, 'changed.png') });
  });

  test('a bad source shows the program\'s problem line in the banner until it is mended', async () => {
    const good = fs.readFileSync(arrow());
    const cards = await page.$$eval('.card', (e) => e.length);
    const err_before = watch.err().length;
    const reruns = rerun_lines(watch.out());
    save_file(arrow(), good.subarray(0, 10), 'rename');
    await until(() => rerun_lines(watch.out()) > reruns, 'the rerun of the bad source');
    assert.match(watch.out(), / not redrawn: 1 problem, the set on disk is kept\n$/);
    const problems = watch.err().slice(err_before).split('\n').filter((l) => l.startsWith('cursors: images/'));
    assert.deepEqual(problems, ['cursors: images/move_arrow.tga: not a TGA image (file too short)']);
    await page.waitForSelector('#live-problems:not([hidden])', { timeout: 60000 });
    assert.equal(await page.$eval('#live-problems pre', (e) => e.textContent), problems.join('\n'));
    assert.equal(await page.$$eval('.card', (e) => e.length), cards);
    await page.screenshot({ path: path.join(shots, 'banner.png') });
    save_file(arrow(), good, 'rename');
    await until(() => rerun_lines(watch.out()) > reruns + 1, 'the rerun of the mended source');
    assert.match(watch.out(), / nothing changed\n$/);
    await page.waitForSelector('#live-problems[hidden]', { timeout: 60000 });
    assert.equal(await page.$eval('#live', (e) => e.hidden), true);
    assert.equal(await page.$$eval('.card', (e) => e.length), cards);
  });

  test('a second watcher of another folder serves its own set on another port', async () => {
    const folders = [starter_set('watch-first'), starter_set('watch-second')];
    const second_arrow = path.join(folders[1], 'images', 'move_arrow.tga');
    const tga = read_tga(second_arrow);
    fs.writeFileSync(second_arrow, tga_bytes(tga.w, tga.h, recoloured(argb_of(tga), 0x2b4c07)));
    const first = await start_watch(folders[0]);
    assert.ok(first.port, first.problem);
    await until(() => first.out().includes('(Ctrl-C ends)'), 'the first watcher\'s run', 120000);
    const second = await start_watch(folders[1]);
    assert.ok(second.port, second.problem);
    await until(() => second.out().includes('(Ctrl-C ends)'), 'the second watcher\'s run', 120000);
    // Both look for a free port from the default one up; other programs may
    // hold some of those meanwhile.
    assert.notEqual(second.port, first.port);
    for (const p of [first.port, second.port]) assert.ok(p >= 8717 && p < 8717 + 64, String(p));
    // Each serves its own folder's set: the move cursor's frames differ.
    const sets = [];
    for (const w of [first, second]) {
      const { page: other, errors: other_errors } = await open_live_page(chromium.browser, w.url);
      sets.push(await other.evaluate(async () => (await fetch('/set.json')).json()));
      assert.deepEqual(other_errors, []);
      await other.close();
    }
    const move_hashes = (set) => set.gadgets.find((g) => g.name === 'cursormove').frames.map((f) => set.hashes[f.image]);
    const [a, b] = sets.map(move_hashes);
    assert.equal(a.length, b.length);
    assert.ok(a.every((hash, i) => hash !== b[i]), 'every frame of the move cursor differs');
    assert.deepEqual([await first.stop(), await second.stop()], [0, 0]);
    for (const folder of folders) fs.rmSync(folder, { recursive: true, force: true });
  });

  test('a stop is told on the page, and the program ends with 0', async () => {
    assert.equal(await page.$eval('body', (e) => e.dataset.liveStatus), 'live');
    assert.equal(await watch.stop('SIGINT'), 0);
    await page.waitForSelector('body[data-live-status="stopped"]', { timeout: 60000 });
    assert.match(await page.$eval('#live-status', (e) => e.textContent), new RegExp('^The program has stopped at ' +
      `\\d\\d:\\d\\d:\\d\\d\\. The page stays as it was, and picks up a new watcher on port ${watch.port} when one starts\\.$`));
    assert.deepEqual(errors, []);
    await page.screenshot({ path: path.join(shots, 'stopped.png') });
  });
});
