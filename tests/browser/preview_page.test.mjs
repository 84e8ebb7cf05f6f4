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

// What a card's strip marks as the frame on show for assistive technology:
// the indices of the cells (or "gap") with aria-current.
async function current_marks(page, number) {
  return page.$$eval(`#gadget-${number} .strip [aria-current="true"]`,
    (all) => all.map((e) => e.dataset.index ?? 'gap'));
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
    assert.deepEqual(await current_marks(page, 1), ['1']);
    await choose_frame(page, 1, 2);
    assert.deepEqual(await current_marks(page, 1), ['2']);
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
    assert.deepEqual(await current_marks(page, 4), ['gap']);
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
    // The result is on one line of the card, below the area, not over it;
    // no tooltip covers the area.
    const where = await page.$eval('#gadget-2', (card) => {
      const box = (e) => {
        const r = e.getBoundingClientRect();
        return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, height: r.height };
      };
      const text = box(card.querySelector('.landed-text'));
      return { text, area: box(card.querySelector('.try')), card: box(card),
        line: parseFloat(getComputedStyle(card.querySelector('.landed-text')).lineHeight),
        titled: [card.querySelector('.try'), ...card.querySelectorAll('.try *')].filter((e) => e.title).length };
    });
    assert.ok(where.text.top >= where.area.bottom, `the result is below the try area: ${JSON.stringify(where)}`);
    assert.ok(where.text.left >= where.card.left && where.text.right <= where.card.right, 'the result is in the card');
    assert.ok(where.text.height <= 1.5 * where.line, `the result wraps: ${where.text.height} px`);
    assert.equal(where.titled, 0);
    await page.mouse.click(t.x, t.y);
    assert.equal(await page.$eval('#gadget-2 .landed-text', (e) => e.textContent), 'Hotspot on the target');
  });

  test('keys: Space plays and pauses, arrows step, + and - zoom; a field keeps the keys it needs', async () => {
    const { page } = tab;
    const state = () => page.evaluate(() => ({
      playing: document.body.dataset.playing, zoom: document.body.style.getPropertyValue('--zoom').trim(),
      frame: Number(document.getElementById('gadget-1').dataset.frame),
      long: Number(document.getElementById('gadget-4').dataset.frame),
      rate: document.getElementById('rate').value,
    }));
    await page.evaluate(() => document.activeElement.blur());
    if ((await state()).playing === 'true') await page.keyboard.press('Space');
    assert.equal((await state()).playing, 'false');
    assert.match(await page.$eval('#keys', (e) => e.textContent), /Space.*plays and pauses.*←.*→.*step a frame.*\+.*−.*zoom/s);
    // [what is focused, key, what changes from the state before]
    const cases = [
      ['body', 'Space', (s) => ({ ...s, playing: 'true' })],
      ['body', 'Space', (s) => ({ ...s, playing: 'false' })],
      ['body', 'ArrowRight', (s) => ({ ...s, frame: (s.frame + 1) % 4, long: (s.long + 1) % 300 })],
      ['body', 'ArrowLeft', (s) => ({ ...s, frame: (s.frame + 3) % 4, long: (s.long + 299) % 300 })],
      ['body', 'ArrowLeft', (s) => ({ ...s, frame: (s.frame + 3) % 4, long: (s.long + 299) % 300 })],
      ['body', '+', (s) => ({ ...s, zoom: '4' })],
      ['body', '+', (s) => ({ ...s, zoom: '8' })],
      ['body', '+', (s) => s],
      ['body', 'Minus', (s) => ({ ...s, zoom: '4' })],
      ['body', 'Minus', (s) => ({ ...s, zoom: '2' })],
      ['body', 'Minus', (s) => ({ ...s, zoom: '1' })],
      ['body', 'Equal', (s) => ({ ...s, zoom: '2' })],
      ['#step-back', 'Space', (s) => ({ ...s, playing: 'true' })],
      ['#step-back', 'Space', (s) => ({ ...s, playing: 'false' })],
      // the number field of the long strip takes every key
      ['#gadget-4 .go-to', 'ArrowRight', (s) => s],
      ['#gadget-4 .go-to', 'Space', (s) => s],
      ['#gadget-4 .go-to', 'Minus', (s) => s],
      // the rate slider takes the arrows, not Space
      ['#rate', 'ArrowRight', (s) => ({ ...s, rate: String(Number(s.rate) + 1) })],
      ['#rate', 'Space', (s) => ({ ...s, playing: 'true' })],
      ['#rate', 'Space', (s) => ({ ...s, playing: 'false' })],
      // the zoom's radios take the arrows
      ['#zoom input:checked', 'ArrowRight', (s) => ({ ...s, zoom: '4' })],
      ['#crosshair', 'Minus', (s) => ({ ...s, zoom: '2' })],
    ];
    for (const [focus, key, change] of cases) {
      if (focus === 'body') await page.evaluate(() => document.activeElement.blur());
      else await page.focus(focus);
      const before_key = await state();
      await page.keyboard.press(key);
      const after_key = await state();
      if (after_key.playing === 'true') {
        after_key.frame = before_key.frame;
        after_key.long = before_key.long;
      }
      assert.deepEqual(after_key, change(before_key), `${key} with ${focus} focused`);
    }
    // the back button steps back, as the left arrow does
    const before_back = await state();
    await page.click('#step-back');
    assert.equal((await state()).frame, (before_back.frame + 3) % 4);
    assert.equal(await control_value(page, 'zoom'), '2');
    await set_control(page, 'rate', '10');
    await page.evaluate(() => window.scrollTo(0, 0));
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
  let run_out;

  before(async () => {
    dir = temp_dir('page-default');
    assert.equal(run(dir, starter_exe(), ['.']).status, 0);
    const generated = run(dir, cursors_exe());
    assert.equal(generated.status, 0);
    run_out = generated.stdout;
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

  test('the summary counts as the generator does: animated cursors and frames, static cursors and images', async () => {
    const generated = /: (\d+ animated cursors, \d+ frames) and cursors\.gaf\.txt/.exec(run_out)[1];
    assert.equal(generated, '15 animated cursors, 286 frames');
    assert.equal(await tab.page.$eval('#summary', (e) => e.textContent), `${generated} · 7 static cursors, 8 images`);
    const marked = await tab.page.$$eval('.card', (all) => all.filter((c) => !c.querySelector('.kind').hidden)
      .map((c) => c.dataset.name));
    assert.deepEqual(marked, ['cursorgrn', 'cursorselect', 'cursorred', 'cursornormal', 'cursorfindsite',
      'cursortoofar', 'pathicon']);
  });

  test('the bar\'s controls are the page\'s own and wrap within the window; the cards lie in an even grid',
    async () => {
      const { page } = tab;
      await pause(page);
      for (const [width, zoom] of [[1400, '2'], [1400, '4'], [800, '2'], [800, '4'], [560, '1']]) {
        const at = `${width} px at ${zoom}×`;
        await page.setViewport({ width, height: 900, deviceScaleFactor: 1 });
        await set_control(page, 'zoom', zoom);
        const l = await page.evaluate(() => {
          const box = (e) => {
            const r = e.getBoundingClientRect();
            return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
          };
          const grid = document.getElementById('cards');
          const style = getComputedStyle(grid);
          return {
            window: document.documentElement.clientWidth,
            bar: box(document.getElementById('controls')),
            groups: [...document.querySelectorAll('#controls > *')].map(box),
            selects: document.querySelectorAll('select').length,
            buttons: [...document.querySelectorAll('#controls button')].map((b) => getComputedStyle(b).backgroundColor),
            grid: { left: box(grid).left + parseFloat(style.paddingLeft), right: box(grid).right -
              parseFloat(style.paddingRight), gap: parseFloat(style.columnGap) },
            cards: [...document.querySelectorAll('.card')].map((c) => ({ ...box(c), stage: box(c.querySelector('.stage')) })),
          };
        });
        assert.equal(l.selects, 0, at);
        for (const colour of l.buttons) assert.notEqual(colour, 'rgb(239, 239, 239)', `${at}: a plain button`);
        for (const g of l.groups) assert.ok(g.left >= 0 && g.right <= l.window + 0.5, `${at}: a group out of the window`);
        for (let i = 0; i < l.groups.length; ++i)
          for (let j = i + 1; j < l.groups.length; ++j) {
            const [a, b] = [l.groups[i], l.groups[j]];
            assert.ok(a.right <= b.left || b.right <= a.left || a.bottom <= b.top || b.bottom <= a.top,
              `${at}: groups ${i} and ${j} overlap`);
          }
        assert.ok(l.bar.height <= (width >= 800 ? 130 : 200), `${at}: the bar is ${l.bar.height} px high`);
        // rows of cards: the same top and height in a row, each row but the
        // last filled edge to edge, every card as wide as whole columns
        const rows = new Map();
        for (const c of l.cards) rows.set(Math.round(c.top), [...(rows.get(Math.round(c.top)) || []), c]);
        const all_rows = [...rows.values()];
        const column = Math.min(...l.cards.map((c) => c.width));
        all_rows.forEach((row, n) => {
          row.sort((a, b) => a.left - b.left);
          for (const c of row) {
            assert.ok(Math.abs(c.height - row[0].height) < 0.5, `${at}: a ragged row ${n}`);
            const columns = (c.width + l.grid.gap) / (column + l.grid.gap);
            assert.ok(Math.abs(columns - Math.round(columns)) < 0.01, `${at}: a card ${c.width} px wide`);
            assert.ok(c.stage.right <= c.right && c.stage.left >= c.left, `${at}: a stage wider than its card`);
          }
          for (let k = 1; k < row.length; ++k)
            assert.ok(Math.abs(row[k].left - row[k - 1].right - l.grid.gap) < 0.5, `${at}: a wide gap in row ${n}`);
          assert.ok(Math.abs(row[0].left - l.grid.left) < 0.5, `${at}: row ${n} starts late`);
          if (n < all_rows.length - 1)
            assert.ok(Math.abs(row[row.length - 1].right - l.grid.right) < 0.5, `${at}: row ${n} ends early`);
        });
        assert.ok(all_rows.length > 1, at);
      }
      await page.setViewport({ width: 1400, height: 1000, deviceScaleFactor: 1 });
      await set_control(page, 'zoom', '2');
    });

  test('each try area holds its cursor around the target and no more than a margin', async () => {
    const areas = await tab.page.$$eval('.card', (all) => all.map((c) => {
      const a = c.querySelector('.try').getBoundingClientRect();
      const t = c.querySelector('.target').getBoundingClientRect();
      return { w: c.querySelector('.try').clientWidth, h: c.querySelector('.try').clientHeight,
        x: t.left - a.left - c.querySelector('.try').clientLeft, y: t.top - a.top - c.querySelector('.try').clientTop };
    }));
    gadgets.forEach((g, n) => {
      const box = gadget_box(dir, g);
      const a = areas[n];
      // room for the image on every side of the target, then 20 px
      assert.ok(a.x >= box.hot_x + 20 && a.w - a.x >= box.w - box.hot_x + 20, `${g.name}: too narrow ${a.w}`);
      assert.ok(a.y >= box.hot_y + 20 && a.h - a.y >= box.h - box.hot_y + 20, `${g.name}: too low ${a.h}`);
      const reach = (hot, size) => 2 * Math.max(hot, size - hot) + 40;
      assert.ok(a.w <= Math.max(96, reach(box.hot_x, box.w) + 1), `${g.name}: ${a.w} px wide for a box of ${box.w}`);
      assert.ok(a.h <= Math.max(72, reach(box.hot_y, box.h) + 1), `${g.name}: ${a.h} px high for a box of ${box.h}`);
    });
  });

  test('the target stands out on every background', async () => {
    const { page } = tab;
    // the backgrounds' colours: a target pixel must differ from each
    const backgrounds = { checker: [[0xcc, 0xcc, 0xcc], [0x96, 0x96, 0x96]], dark: [[0x10, 0x11, 0x14]],
      light: [[0xf2, 0xf2, 0xf2]], grass: [[0x4f, 0x7a, 0x34]] };
    const luminance = (c) => {
      const [r, g, b] = c.map((v) => ((v /= 255) <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4));
      return 0.2126 * r + 0.7152 * g + 0.0722 * b;
    };
    const contrast = (a, b) => (Math.max(luminance(a), luminance(b)) + 0.05) / (Math.min(luminance(a), luminance(b)) + 0.05);
    const pathicon = gadgets.find((g) => g.name === 'pathicon');
    for (const [name, colours] of Object.entries(backgrounds)) {
      await set_control(page, 'background', name);
      const area = await page.$(`#gadget-${pathicon.number} .try`);
      const t = await area.evaluate((e) => {
        const a = e.getBoundingClientRect();
        const r = e.querySelector('.target').getBoundingClientRect();
        return { x: Math.round(r.left - a.left), y: Math.round(r.top - a.top) };
      });
      const png = await area.screenshot({ type: 'png', encoding: 'base64' });
      const shot = await decoded_image(page, `data:image/png;base64,${png}`);
      let strong = 0;
      // the pixels within 12 of the target's
      for (let y = t.y - 12; y <= t.y + 12; ++y)
        for (let x = t.x - 12; x <= t.x + 12; ++x)
          if (colours.every((c) => contrast(pixel_of(shot, x, y).slice(0, 3), c) >= 3)) ++strong;
      assert.ok(strong >= 60, `${name}: ${strong} pixels of the target stand out`);
    }
    await set_control(page, 'background', 'checker');
  });

  test('with reduced motion asked for, the page starts paused and says why', async () => {
    const still = await open_page(chromium.browser, path.join(dir, 'cursors-preview.html'), undefined,
      [{ name: 'prefers-reduced-motion', value: 'reduce' }]);
    const shown = () => still.page.$$eval('.card', (all) => all.map((c) => c.dataset.frame).join());
    const first = await shown();
    await new Promise((r) => setTimeout(r, 400));
    assert.equal(await shown(), first);
    assert.deepEqual(await still.page.evaluate(() => ({ playing: document.body.dataset.playing,
      button: document.getElementById('play').textContent, note: !document.getElementById('motion-note').hidden })),
    { playing: 'false', button: 'Play', note: true });
    await still.page.click('#play');
    assert.equal(await still.page.$eval('body', (e) => e.dataset.playing), 'true');
    assert.equal(await tab.page.$eval('#motion-note', (e) => e.hidden), true);
    assert.deepEqual(still.errors, []);
    await still.page.close();
  });

  test('a screenshot of the page as a user opens it', async () => {
    const out = process.env.PREVIEW_SCREENSHOT;
    assert.deepEqual(tab.outside, []);
    assert.deepEqual(tab.errors, []);
    const fresh = await open_page(chromium.browser, path.join(dir, 'cursors-preview.html'), { width: 1400, height: 900 });
    // the top of the page, as the README shows it, a few frames in
    await fresh.page.waitForFunction(() => document.getElementById('gadget-1').dataset.frame === '3');
    const png = await fresh.page.screenshot({ type: 'png', clip: { x: 0, y: 0, width: 1400, height: 720 } });
    assert.deepEqual([...png.subarray(1, 4)], [0x50, 0x4e, 0x47]);
    if (out) fs.writeFileSync(out, png);
    assert.deepEqual(fresh.outside, []);
    assert.deepEqual(fresh.errors, []);
    await fresh.page.close();
  });
});

// blue stretched to 1024 rows: a teleport cursor of 6144 frames, most of
// them on the page's strip as on the sheet.
describe('preview page of a set of thousands of frames', () => {
  let dir;
  let chromium;
  let tab;
  let teleport;

  before(async () => {
    dir = temp_dir('page-long');
    assert.equal(run(dir, starter_exe(), ['.']).status, 0);
    const blue_file = path.join(dir, 'images', 'blue.tga');
    const blue = read_tga(blue_file);
    const rows = 1024;
    const argb = [];
    for (let y = 0; y < rows; ++y)
      for (let x = 0; x < blue.w; ++x) {
        const [r, g, b, a] = blue.pixel(x, Math.floor((y * blue.h) / rows));
        argb.push(((a << 24) | (r << 16) | (g << 8) | b) >>> 0);
      }
    fs.writeFileSync(blue_file, tga_bytes(blue.w, rows, argb));
    assert.equal(run(dir, cursors_exe()).status, 0);
    run(dir, sheet_exe());
    teleport = read_description(path.join(dir, 'cursors.gaf.txt')).find((g) => g.name === 'cursorteleport');
    chromium = await launch();
    tab = await open_page(chromium.browser, path.join(dir, 'cursors-preview.html'), { width: 1400, height: 900 });
  });

  after(async () => {
    if (chromium) await chromium.close();
    fs.rmSync(dir, { recursive: true, force: true });
  });

  test('every card within the window\'s height; a long strip is one scrolling row with a frame slider', async () => {
    const { page } = tab;
    assert.equal(teleport.frames.length, 6144);
    await pause(page);
    for (const width of [1400, 800]) {
      await page.setViewport({ width, height: 900, deviceScaleFactor: 1 });
      const heights = await page.$$eval('.card', (all) => all.map((c) => [c.dataset.name, c.offsetHeight]));
      for (const [name, height] of heights) assert.ok(height <= 900, `${width} px: ${name} is ${height} px high`);
      const strip = await page.$eval(`#gadget-${teleport.number} .strip`, (s) => ({
        cells: s.querySelectorAll('button').length,
        tops: new Set([...s.children].map((c) => Math.round(c.getBoundingClientRect().top))).size,
        scrolls: s.scrollWidth > s.clientWidth, overflow: getComputedStyle(s).overflowX }));
      assert.ok(strip.cells > 4000, `${strip.cells} cells`);
      assert.deepEqual([strip.tops, strip.scrolls, strip.overflow], [1, true, 'auto'], `${width} px`);
    }
    // the slider goes to any frame; the strip scrolls to a chosen cell, and
    // the page stays where it is
    const scroll_y = await page.evaluate(() => window.scrollY);
    await page.$eval(`#gadget-${teleport.number} .scrub`, (e) => {
      e.value = '6000';
      e.dispatchEvent(new Event('input'));
    });
    assert.equal(await card_frame(page, teleport.number), 6000);
    const seen = await page.$eval(`#gadget-${teleport.number} .strip`, (s) => {
      const cell = s.querySelector('[aria-current="true"]').getBoundingClientRect();
      const box = s.getBoundingClientRect();
      return cell.left >= box.left && cell.right <= box.right;
    });
    assert.ok(seen, 'the chosen cell is scrolled into the strip\'s view');
    await page.keyboard.press('ArrowRight');
    assert.equal(await card_frame(page, teleport.number), 6001);
    assert.equal(await page.$eval(`#gadget-${teleport.number} .scrub`, (e) => e.value), '6001');
    assert.equal(await page.evaluate(() => window.scrollY), scroll_y);
    assert.deepEqual(tab.outside, []);
    assert.deepEqual(tab.errors, []);
  });
});
