// The preview page in a real browser (Debian's chromium, headless, through
// puppeteer-core): on a small fixture set with odd sizes, hotspots outside
// the image, a missing image and a box over 128 x 128, and on a whole run of
// the default sprites.
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import {
  control_value, cursors_exe, decoded_image, gadget_box, launch, open_page, pixel_of, read_description, read_tga,
  run, set_control, sheet_exe, starter_exe, temp_dir, tga_bytes, unique_pixels,
} from './helpers.mjs';

function description_text(gadgets) {
  let t = `[gadget0]\n{\n    filename=cursors.gaf;\n    entries=${gadgets.length};\n}\n`;
  gadgets.forEach((g, n) => {
    t += `[gadget${n + 1}]\n{\n    frames=${g.frames.length};\n    name=${g.name};\n`;
    g.frames.forEach((f, i) => {
      t += `    [frame${i}]\n    {\n        XPos=${f.x};\n        YPos=${f.y};\n        filename=${f.file};\n    }\n`;
    });
    t += '}\n';
  });
  return t;
}

async function card_frame(page, number) {
  return page.$eval(`#gadget-${number}`, (e) => Number(e.dataset.frame));
}

async function pause(page) {
  if (await page.$eval('#play', (e) => e.textContent) === 'Pause') await page.click('#play');
}

async function choose_frame(page, number, index) {
  await page.click(`#gadget-${number} .strip button[data-index="${index}"]`);
}

// Where the crosshair of a card's stage points: the centre of its magenta
// arms in a screenshot of the stage, in screenshot pixels from the box's
// top-left corner, with the screenshot itself.
async function crosshair_centre(page, number) {
  const stage = await page.$(`#gadget-${number} .stage`);
  const offset = await stage.evaluate((e) => {
    const s = e.getBoundingClientRect();
    const b = e.querySelector('.box').getBoundingClientRect();
    return { x: b.left - s.left, y: b.top - s.top };
  });
  const png = await stage.screenshot({ type: 'png', encoding: 'base64' });
  const decoded = await decoded_image(page, `data:image/png;base64,${png}`);
  const shot = { w: decoded.w, h: decoded.h, pixel: (x, y) => pixel_of(decoded, offset.x + x, offset.y + y) };
  let sx = 0;
  let sy = 0;
  let n = 0;
  for (let y = 0; y < decoded.h; ++y)
    for (let x = 0; x < decoded.w; ++x) {
      const [red, green, blue] = pixel_of(decoded, x, y);
      if (red === 255 && green === 0 && blue === 255) {
        sx += x;
        sy += y;
        ++n;
      }
    }
  return { n, x: n ? sx / n - offset.x : NaN, y: n ? sy / n - offset.y : NaN, shot };
}

function blend(c, a, under) {
  return Math.round((c * a + under * (255 - a)) / 255);
}

// With the frame shown at zoom 4 over the dark background, the crosshair's
// centre block is the frame's hotspot pixel, in the image's own colour.
async function expect_crosshair_on_hotspot(page, number, frame_image, frame, box) {
  const zoom = 4;
  const c = await crosshair_centre(page, number);
  assert.ok(c.n > 0, `gadget ${number}: no crosshair in the screenshot`);
  // the arms are symmetric around the hotspot's zoom x zoom block
  assert.equal(c.x, box.hot_x * zoom + (zoom - 1) / 2, `gadget ${number}: crosshair x`);
  assert.equal(c.y, box.hot_y * zoom + (zoom - 1) / 2, `gadget ${number}: crosshair y`);
  const inside = frame.x >= 0 && frame.y >= 0 && frame.x < frame_image.w && frame.y < frame_image.h;
  if (!inside) return;
  const [r, g, b, a] = frame_image.pixel(frame.x, frame.y);
  const dark = [0x10, 0x11, 0x14];
  for (let dy = 0; dy < zoom; ++dy)
    for (let dx = 0; dx < zoom; ++dx) {
      const shown = c.shot.pixel(box.hot_x * zoom + dx, box.hot_y * zoom + dy);
      const want = [blend(r, a, dark[0]), blend(g, a, dark[1]), blend(b, a, dark[2])];
      for (let k = 0; k < 3; ++k)
        assert.ok(Math.abs(shown[k] - want[k]) <= 2, `gadget ${number}: hotspot pixel ${shown} is not ${want}`);
    }
}

// The pointer over a card's try area: its style names the shown frame's
// image, padded to the gadget's box, and the hotspot inside it.
async function expect_pointer(page, dir, gadget, index, box) {
  const area = await page.$(`#gadget-${gadget.number} .try`);
  await area.scrollIntoView();
  const r = await area.boundingBox();
  const x = r.x + r.width - 20;
  const y = r.y + 20;
  await page.mouse.move(x, y);
  const under = await page.evaluate((px, py, n) =>
    document.elementFromPoint(px, py) === document.querySelector(`#gadget-${n} .try`), x, y, gadget.number);
  assert.ok(under, `gadget ${gadget.number}: the try area is not under the pointer`);
  const style = await area.evaluate((e) => getComputedStyle(e).cursor);
  const m = /^url\("(data:image\/png;base64,[A-Za-z0-9+/=]+)"\) (\d+) (\d+), auto$/.exec(style);
  assert.ok(m, `gadget ${gadget.number}: pointer style ${style.slice(0, 80)}`);
  assert.equal(Number(m[2]), box.hot_x, `gadget ${gadget.number}: pointer hotspot x`);
  assert.equal(Number(m[3]), box.hot_y, `gadget ${gadget.number}: pointer hotspot y`);
  const cursor = await decoded_image(page, m[1]);
  assert.deepEqual([cursor.w, cursor.h], [box.w, box.h], `gadget ${gadget.number}: pointer image size`);
  const f = gadget.frames[index];
  const file = path.join(dir, f.file);
  if (!fs.existsSync(file)) return cursor;
  const source = read_tga(file);
  for (let sy = 0; sy < source.h; ++sy)
    for (let sx = 0; sx < source.w; ++sx) {
      const want = source.pixel(sx, sy);
      if (want[3] !== 255) continue;
      const got = pixel_of(cursor, box.hot_x - f.x + sx, box.hot_y - f.y + sy);
      assert.deepEqual(got, want, `gadget ${gadget.number} frame ${index}: pointer pixel ${sx},${sy}`);
    }
  return cursor;
}

describe('preview page of a small fixture set', () => {
  let dir;
  let chromium;
  let tab;
  let result;
  const a0 = unique_pixels(5, 3, 0x204060);
  const a1 = unique_pixels(3, 4, 0x805030);
  const b0 = unique_pixels(4, 2, 0x30a050, 200);
  const gadgets = [
    { name: 'alpha', frames: [{ x: 1, y: 2, file: 'a0.tga' }, { x: -9, y: 6, file: 'a1.tga' },
      { x: 0, y: 0, file: 'missing.tga' }, { x: 2, y: 1, file: 'a0.tga' }] },
    { name: 'beta', frames: [{ x: 2, y: 1, file: 'b0.tga' }] },
    { name: 'wide', frames: [{ x: 3, y: 0, file: 'c0.tga' }] },
    // so many tall frames that the sheet leaves some out
    { name: 'long', frames: Array.from({ length: 300 }, (_, i) => ({ x: i % 3, y: 1, file: 'tall.tga' })) },
    { name: 'none', frames: [] },
  ];

  before(async () => {
    dir = temp_dir('page-fixture');
    fs.writeFileSync(path.join(dir, 'a0.tga'), tga_bytes(5, 3, a0));
    fs.writeFileSync(path.join(dir, 'a1.tga'), tga_bytes(3, 4, a1));
    b0[3] = 0xff112233;  // the hotspot pixel (2, 1) opaque
    fs.writeFileSync(path.join(dir, 'b0.tga'), tga_bytes(4, 2, b0));
    fs.writeFileSync(path.join(dir, 'c0.tga'), tga_bytes(131, 3, unique_pixels(131, 3, 0x7070f0)));
    // 250 x 1200, clear but for a corner of unique pixels
    const tall = new Array(250 * 1200).fill(0);
    unique_pixels(5, 3, 0x506070).forEach((p, i) => { tall[250 * Math.floor(i / 5) + (i % 5)] = p; });
    fs.writeFileSync(path.join(dir, 'tall.tga'), tga_bytes(250, 1200, tall));
    fs.writeFileSync(path.join(dir, 'cursors.gaf.txt'), description_text(gadgets));
    result = run(dir, sheet_exe());
    chromium = await launch();
    if (fs.existsSync(path.join(dir, 'cursors-preview.html')))
      tab = await open_page(chromium.browser, path.join(dir, 'cursors-preview.html'));
  });

  after(async () => {
    if (chromium) await chromium.close();
    fs.rmSync(dir, { recursive: true, force: true });
  });

  test('a missing image: both outputs written, one line for it, exit status 3', () => {
    assert.equal(result.status, 3, result.stderr);
    const lines = result.stderr.split('\n');
    assert.equal(lines.length, 3, result.stderr);
    assert.equal(lines[0], 'cursors-sheet: missing.tga: No such file or directory');
    assert.match(lines[1], /^cursors-sheet: cursors-sheet.png: frames left out .*: long \d+ of 300$/);
    assert.ok(fs.existsSync(path.join(dir, 'cursors-sheet.png')));
    assert.ok(fs.existsSync(path.join(dir, 'cursors-preview.html')));
  });

  test('loads from its file with no request leaving it and no script error', () => {
    assert.deepEqual(tab.outside, []);
    assert.deepEqual(tab.errors, []);
  });

  test('a card per gadget in order with number, name and frame count', async () => {
    const cards = await tab.page.$$eval('.card', (all) => all.map((c) => ({
      id: c.id, number: c.querySelector('.number').textContent, name: c.querySelector('.name').textContent,
      count: c.querySelector('.count').textContent })));
    assert.deepEqual(cards, [
      { id: 'gadget-1', number: '1', name: 'alpha', count: '4 frames' },
      { id: 'gadget-2', number: '2', name: 'beta', count: '1 frame' },
      { id: 'gadget-3', number: '3', name: 'wide', count: '1 frame' },
      { id: 'gadget-4', number: '4', name: 'long', count: '300 frames' },
      { id: 'gadget-5', number: '5', name: 'none', count: '0 frames' },
    ]);
    // a cursor without frames shows no image, and says so
    assert.equal(await tab.page.$eval('#gadget-5 img.frame', (e) => getComputedStyle(e).display), 'none');
    assert.equal(await tab.page.$eval('#gadget-5 .details .shown', (e) => e.textContent), 'no frames');
  });

  test('the shown frame advances with time and stops on pause', async () => {
    const { page } = tab;
    const seen = new Set();
    for (let i = 0; i < 8; ++i) {
      seen.add(await card_frame(page, 1));
      await new Promise((r) => setTimeout(r, 60));
    }
    assert.ok(seen.size >= 3, `frames seen while playing: ${[...seen]}`);
    await pause(page);
    const stopped = await card_frame(page, 1);
    const src = await page.$eval('#gadget-1 img.frame', (e) => e.src);
    await new Promise((r) => setTimeout(r, 400));
    assert.equal(await card_frame(page, 1), stopped);
    assert.equal(await page.$eval('#gadget-1 img.frame', (e) => e.src), src);
    await page.click('#step');
    assert.equal(await card_frame(page, 1), (stopped + 1) % 4);
    assert.equal(await page.$eval('#rate-shown', (e) => e.textContent), '10 fps');
    await page.click('#play');
  });

  test('a chosen frame stops its card and shows its numbers', async () => {
    const { page } = tab;
    await choose_frame(page, 1, 1);
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(await card_frame(page, 1), 1);
    assert.equal(await page.$eval('#gadget-1 .details .shown', (e) => e.textContent),
      'frame 1 of 4 · XPos -9 · YPos 6 · a1.tga · 3 × 4');
    assert.notEqual(await page.$eval('#gadget-1', (e) => e.dataset.stopped), 'false');
    await choose_frame(page, 1, 2);
    assert.equal(await page.$eval('#gadget-1 .details .shown', (e) => e.textContent),
      'frame 2 of 4 · XPos 0 · YPos 0 · missing.tga · No such file or directory');
  });

  test('a missing image shows a placeholder frame', async () => {
    const { page } = tab;
    await choose_frame(page, 1, 2);
    assert.ok(await page.$eval('#gadget-1', (e) => e.classList.contains('has-problem')));
    const box = gadget_box(dir, gadgets[0]);
    const shown = await decoded_image(page, await page.$eval('#gadget-1 img.frame', (e) => e.src));
    assert.deepEqual([shown.w, shown.h], [box.w, box.h]);
    assert.deepEqual(pixel_of(shown, 0, 0), [235, 40, 40, 255]);
    assert.deepEqual(pixel_of(shown, box.w - 1, box.h - 1), [235, 40, 40, 255]);
    assert.deepEqual(pixel_of(shown, 1, box.h - 2), [235, 40, 40, 255]);
    assert.deepEqual(pixel_of(shown, box.w >> 1, 1), [70, 16, 16, 255]);
    assert.match(await page.$eval('#gadget-1 .notes', (e) => e.textContent), /1 frame missing or bad/);
    assert.match(await page.$eval('#summary', (e) => e.textContent), /1 frame missing or bad/);
  });

  test('the crosshair marks the hotspot pixel, and only while it is on', async () => {
    const { page } = tab;
    await pause(page);
    await set_control(page, 'zoom', '4');
    await set_control(page, 'background', 'dark');
    const images = { 'a0.tga': read_tga(path.join(dir, 'a0.tga')), 'a1.tga': read_tga(path.join(dir, 'a1.tga')),
      'b0.tga': read_tga(path.join(dir, 'b0.tga')) };
    for (const [number, index] of [[1, 0], [1, 1], [1, 3], [2, 0]]) {
      const gadget = gadgets[number - 1];
      await choose_frame(page, number, index);
      const frame = gadget.frames[index];
      await expect_crosshair_on_hotspot(page, number, images[frame.file], frame, gadget_box(dir, gadget));
    }
    await set_control(page, 'crosshair', false);
    assert.equal((await crosshair_centre(page, 2)).n, 0);
    await set_control(page, 'crosshair', true);
    await set_control(page, 'zoom', '2');
    await set_control(page, 'background', 'checker');
  });

  test('over a try area the pointer is the frame, padded, with its hotspot', async () => {
    const { page } = tab;
    const box = gadget_box(dir, gadgets[0]);
    assert.deepEqual(box, { w: 14, h: 8, hot_x: 2, hot_y: 6 });
    for (const index of [0, 1, 3]) {
      await choose_frame(page, 1, index);
      const g = { number: 1, ...gadgets[0] };
      const cursor = await expect_pointer(page, dir, g, index, box);
      // outside the frame the padding is clear
      if (index === 0) assert.deepEqual(pixel_of(cursor, 13, 0), [0, 0, 0, 0]);
    }
    await expect_pointer(page, dir, { number: 2, ...gadgets[1] }, 0, gadget_box(dir, gadgets[1]));
    // playing, the pointer changes with the frames
    await page.click('#play');
    const styles = new Set();
    for (let i = 0; i < 8; ++i) {
      styles.add(await page.$eval('#gadget-1 .try', (e) => getComputedStyle(e).cursor));
      await new Promise((r) => setTimeout(r, 60));
    }
    assert.ok(styles.size >= 3, `pointer styles seen while playing: ${styles.size}`);
  });

  test('a box over 128 x 128 is said to be ignored by browsers; a smaller one is not', async () => {
    const { page } = tab;
    assert.match(await page.$eval('#gadget-3 .notes', (e) => e.textContent), /131 × 3 .*larger than 128 × 128/);
    assert.doesNotMatch(await page.$eval('#gadget-2 .notes', (e) => e.textContent), /128/);
  });

  test('a long gadget: the strip leaves out a gap, stepping and going to a frame still reach every frame', async () => {
    const { page } = tab;
    const gadget = { number: 4, ...gadgets[3] };
    const strip = await page.$eval('#gadget-4 .strip', (s) => ({
      shown: [...s.querySelectorAll('button')].map((b) => Number(b.dataset.index)),
      hidden: Number(s.querySelector('.gap').dataset.hidden) }));
    assert.ok(strip.hidden > 0 && strip.shown.length >= 2);
    assert.equal(strip.shown.length + strip.hidden, 300);
    // the same frames as on the sheet
    assert.equal(strip.hidden, Number(/long (\d+) of 300/.exec(result.stderr)[1]));
    const head = strip.shown.findIndex((v, i) => v !== i);
    assert.ok(head > 0);
    assert.deepEqual(strip.shown.slice(head), Array.from({ length: strip.shown.length - head },
      (_, i) => 300 - strip.shown.length + head + i));
    await choose_frame(page, 4, head - 1);
    await page.click('#step');
    assert.equal(await card_frame(page, 4), head);
    assert.ok(await page.$eval('#gadget-4 .gap', (e) => e.classList.contains('current')));
    assert.match(await page.$eval('#gadget-4 .gap', (e) => e.textContent), new RegExp(`now frame ${head}\\b`));
    const box = gadget_box(dir, gadgets[3]);
    await page.$eval('#gadget-4 .go-to', (e) => {
      e.value = '150';
      e.dispatchEvent(new Event('change'));
    });
    assert.equal(await card_frame(page, 4), 150);
    assert.equal(await page.$eval('#gadget-4 .details .shown', (e) => e.textContent),
      'frame 150 of 300 · XPos 0 · YPos 1 · tall.tga · 250 × 1200');
    await expect_pointer(page, dir, gadget, 150, box);
    await choose_frame(page, 4, 299);
    assert.ok(!(await page.$eval('#gadget-4 .gap', (e) => e.classList.contains('current'))));
    await page.click('#step');
    assert.equal(await card_frame(page, 4), 0);
  });

  test('a click in the try area marks where the hotspot landed next to the target', async () => {
    const { page } = tab;
    const t = await page.$eval('#gadget-2 .target', (e) => {
      e.parentElement.scrollIntoView();
      const r = e.getBoundingClientRect();
      return { x: Math.round(r.left), y: Math.round(r.top) };
    });
    await page.mouse.click(t.x + 3, t.y - 2);
    const landed = await page.$eval('#gadget-2 .landed', (e) => ({ hidden: e.hidden, dx: e.dataset.dx, dy: e.dataset.dy }));
    assert.deepEqual(landed, { hidden: false, dx: '3', dy: '-2' });
    assert.equal(await page.$eval('#gadget-2 .landed-text', (e) => e.textContent),
      'Hotspot landed 3 right, 2 up of the target');
    await page.mouse.click(t.x, t.y);
    assert.equal(await page.$eval('#gadget-2 .landed-text', (e) => e.textContent), 'Hotspot on the target');
  });

  test('after all of the above, still no request left the file and no error was logged', () => {
    assert.deepEqual(tab.outside, []);
    assert.deepEqual(tab.errors, []);
  });
});

describe('preview page of a whole default run', () => {
  let dir;
  let chromium;
  let tab;
  let gadgets;
  let result;

  before(async () => {
    dir = temp_dir('page-default');
    assert.equal(run(dir, starter_exe(), ['.']).status, 0);
    assert.equal(run(dir, cursors_exe()).status, 0);
    result = run(dir, sheet_exe());
    gadgets = read_description(path.join(dir, 'cursors.gaf.txt'));
    chromium = await launch();
    tab = await open_page(chromium.browser, path.join(dir, 'cursors-preview.html'));
  });

  after(async () => {
    if (chromium) await chromium.close();
    fs.rmSync(dir, { recursive: true, force: true });
  });

  test('both outputs, exit status 0, no message', () => {
    assert.equal(result.status, 0, result.stderr);
    assert.equal(result.stderr, '');
    assert.ok(fs.existsSync(path.join(dir, 'cursors-sheet.png')));
    assert.ok(fs.existsSync(path.join(dir, 'cursors-preview.html')));
  });

  test('loads from its file with no request leaving it and no script error', () => {
    assert.deepEqual(tab.outside, []);
    assert.deepEqual(tab.errors, []);
  });

  test('22 cards in order with the names and frame counts of the description', async () => {
    assert.equal(gadgets.length, 22);
    const cards = await tab.page.$$eval('.card', (all) => all.map((c) => [c.id,
      c.querySelector('.name').textContent, c.querySelector('.count').textContent]));
    assert.deepEqual(cards, gadgets.map((g) => [`gadget-${g.number}`, g.name,
      `${g.frames.length} frame${g.frames.length === 1 ? '' : 's'}`]));
    assert.equal(await tab.page.$$eval('.card.has-problem', (all) => all.length), 0);
    assert.equal(await tab.page.$$eval('.notes', (all) => all.filter((n) => n.textContent).length), 0);
  });

  test('frames advance, stop on pause, and a chosen frame shows its numbers', async () => {
    const { page } = tab;
    const teleport = gadgets.find((g) => g.name === 'cursorteleport');
    const before_wait = await card_frame(page, teleport.number);
    await new Promise((r) => setTimeout(r, 450));
    assert.notEqual(await card_frame(page, teleport.number), before_wait);
    await pause(page);
    const stopped = await card_frame(page, teleport.number);
    await new Promise((r) => setTimeout(r, 300));
    assert.equal(await card_frame(page, teleport.number), stopped);
    const move = gadgets[0];
    await choose_frame(page, move.number, 5);
    const f = move.frames[5];
    const image = read_tga(path.join(dir, f.file));
    assert.equal(await page.$eval(`#gadget-${move.number} .details .shown`, (e) => e.textContent),
      `frame 5 of ${move.frames.length} · XPos ${f.x} · YPos ${f.y} · ${f.file} · ${image.w} × ${image.h}`);
  });

  test('every card: the crosshair on the hotspot, the pointer the frame with its hotspot', async () => {
    const { page } = tab;
    await pause(page);
    await set_control(page, 'zoom', '4');
    await set_control(page, 'background', 'dark');
    for (const gadget of gadgets) {
      const box = gadget_box(dir, gadget);
      const index = gadget.frames.length - 1;
      await choose_frame(page, gadget.number, index);
      const frame = gadget.frames[index];
      await page.$eval(`#gadget-${gadget.number}`, (e) => e.scrollIntoView());
      await expect_crosshair_on_hotspot(page, gadget.number, read_tga(path.join(dir, frame.file)), frame, box);
      await expect_pointer(page, dir, gadget, index, box);
    }
  });

  test('a screenshot of the page as a user opens it', async () => {
    const out = process.env.PREVIEW_SCREENSHOT;
    const { page } = tab;
    await set_control(page, 'zoom', '2');
    await set_control(page, 'background', 'checker');
    await page.click('#play');
    await page.evaluate(() => window.scrollTo(0, 0));
    const png = await page.screenshot({ type: 'png' });
    assert.deepEqual([...png.subarray(1, 4)], [0x50, 0x4e, 0x47]);
    if (out) fs.writeFileSync(out, png);
    assert.deepEqual(tab.outside, []);
    assert.deepEqual(tab.errors, []);
  });
});
