// What the browser tests share: running the project's programs, reading and
// writing the files of a set, and a headless Chromium that opens the preview
// page from its file path.
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

function required_env(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set (CTest sets it)`);
  return value;
}

export const sheet_exe = () => required_env('CURSORS_SHEET_EXE');
export const cursors_exe = () => required_env('CURSORS_EXE');
export const starter_exe = () => required_env('CURSORS_STARTER_EXE');

// CHROMIUM, else chromium on the PATH, else Debian's.
export function chromium_path() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    const candidate = path.join(dir, 'chromium');
    if (dir && fs.existsSync(candidate)) return candidate;
  }
  return '/usr/bin/chromium';
}

export function temp_dir(label) {
  return fs.mkdtempSync(path.join(os.tmpdir(), `cursors-${label}-`));
}

// Runs a program in dir; returns its exit status and what it printed.
export function run(dir, program, args = []) {
  const env = { ...process.env };
  delete env.DISPLAY;
  const r = spawnSync(program, args, { cwd: dir, env, encoding: 'utf8', timeout: 300000 });
  if (r.error) throw r.error;
  return { status: r.status, stdout: r.stdout, stderr: r.stderr };
}

// Bytes of a raw 32-bit TGA, origin at the top; pixels 0xAARRGGBB in reading order.
export function tga_bytes(w, h, argb) {
  const out = Buffer.alloc(18 + 4 * w * h);
  out[2] = 2;
  out.writeUInt16LE(w, 12);
  out.writeUInt16LE(h, 14);
  out[16] = 32;
  out[17] = 0x28;
  argb.forEach((p, i) => {
    out[18 + 4 * i] = p & 255;
    out[19 + 4 * i] = (p >>> 8) & 255;
    out[20 + 4 * i] = (p >>> 16) & 255;
    out[21 + 4 * i] = p >>> 24;
  });
  return out;
}

// Pixels of a w x h image, no two alike, opaque unless alpha says otherwise.
export function unique_pixels(w, h, seed, alpha = 255) {
  const p = [];
  for (let i = 0; i < w * h; ++i) p.push(((alpha << 24) | ((seed + 0x0b1d27 * (i + 1)) & 0xffffff)) >>> 0);
  return p;
}

// Reads a raw or run-length encoded 32-bit TGA as { w, h, pixel(x, y) -> [r, g, b, a] }.
export function read_tga(file) {
  const d = fs.readFileSync(file);
  const w = d.readUInt16LE(12);
  const h = d.readUInt16LE(14);
  const top_first = (d[17] & 0x20) !== 0;
  const body = Buffer.alloc(4 * w * h);
  let at = 18 + d[0];
  if (d[2] === 2) {
    d.copy(body, 0, at, at + body.length);
  } else if (d[2] === 10) {
    for (let i = 0; i < w * h;) {
      const head = d[at++];
      const n = (head & 127) + 1;
      for (let k = 0; k < n; ++k, ++i) {
        d.copy(body, 4 * i, at, at + 4);
        if (!(head & 128)) at += 4;
      }
      if (head & 128) at += 4;
    }
  } else {
    throw new Error(`${file}: not a 32-bit true-colour TGA`);
  }
  return {
    w,
    h,
    pixel(x, y) {
      const row = top_first ? y : h - 1 - y;
      const o = 4 * (row * w + x);
      return [body[o + 2], body[o + 1], body[o], body[o + 3]];
    },
  };
}

// The gadgets of a cursors.gaf.txt as written by the generator, read without
// the program's own reader: [{ number, name, frames: [{ x, y, file }] }].
export function read_description(file) {
  const gadgets = [];
  let gadget = null;
  let frame = null;
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    let m;
    if ((m = /^\[gadget(\d+)\]$/.exec(line)) && m[1] !== '0') {
      gadget = { number: Number(m[1]), name: '', frames: [] };
      gadgets.push(gadget);
    } else if (gadget && (m = /^ {4}name=(.*);$/.exec(line))) {
      gadget.name = m[1];
    } else if (gadget && /^ {4}\[frame\d+\]$/.test(line)) {
      frame = {};
      gadget.frames.push(frame);
    } else if (frame && (m = /^ {8}(XPos|YPos|filename)=(.*);$/.exec(line))) {
      if (m[1] === 'XPos') frame.x = Number(m[2]);
      else if (m[1] === 'YPos') frame.y = Number(m[2]);
      else frame.file = m[2];
    }
  }
  return gadgets;
}

// The box of a gadget as the page must draw it: the union of its frames
// placed by their hotspots, stretched to hold the hotspot pixel.
export function gadget_box(dir, gadget) {
  let left = 0;
  let top = 0;
  let right = 1;
  let bottom = 1;
  for (const f of gadget.frames) {
    const file = path.join(dir, f.file);
    if (!fs.existsSync(file)) continue;
    const d = fs.readFileSync(file);
    const w = d.readUInt16LE(12);
    const h = d.readUInt16LE(14);
    left = Math.min(left, -f.x);
    top = Math.min(top, -f.y);
    right = Math.max(right, w - f.x);
    bottom = Math.max(bottom, h - f.y);
  }
  return { w: right - left, h: bottom - top, hot_x: -left, hot_y: -top };
}

export async function launch() {
  const profile = temp_dir('chromium-profile');
  const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--hide-scrollbars', '--font-render-hinting=none'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({
    executablePath: chromium_path(),
    headless: true,
    userDataDir: profile,
    args,
  });
  return {
    browser,
    async close() {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Opens file in a new tab, with the media features given (as
// emulateMediaFeatures takes them), and waits until the page's script has
// built it. Returns the tab, the requests that tried to leave the file and
// the script errors seen.
export async function open_page(browser, file, viewport = { width: 1400, height: 1000 }, media = []) {
  const page = await browser.newPage();
  await page.setViewport({ ...viewport, deviceScaleFactor: 1 });
  if (media.length) await page.emulateMediaFeatures(media);
  const url = pathToFileURL(file).href;
  const outside = [];
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('requestfailed', (r) => { if (!r.url().startsWith('data:') && r.url() !== url) outside.push(r.url()); });
  await page.setRequestInterception(true);
  page.on('request', (r) => {
    if (r.url() === url || r.url().startsWith('data:')) {
      r.continue();
    } else {
      outside.push(r.url());
      r.abort();
    }
  });
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForSelector('body[data-ready="true"]', { timeout: 30000 });
  return { page, outside, errors };
}

// Sets a control of the page's bar as a user does: a radio group (zoom,
// background) by clicking its choice, a checkbox or slider by its value.
export async function set_control(page, id, value) {
  await page.$eval(`#${id}`, (e, v) => {
    const radio = e.querySelector(`input[value="${v}"]`);
    if (radio) return radio.click();
    if (e.type === 'checkbox') e.checked = v;
    else e.value = v;
    e.dispatchEvent(new Event(e.type === 'range' ? 'input' : 'change'));
  }, value);
}

// The value of a control of the bar: a radio group's choice, or the value.
export async function control_value(page, id) {
  return page.$eval(`#${id}`, (e) => (e.querySelector('input:checked') || e).value);
}

// The RGBA pixels of a data URL image, decoded by the browser.
export async function decoded_image(page, url) {
  return page.evaluate(async (src) => {
    const img = new Image();
    img.src = src;
    await img.decode();
    const canvas = document.createElement('canvas');
    canvas.width = img.naturalWidth;
    canvas.height = img.naturalHeight;
    const c = canvas.getContext('2d');
    c.drawImage(img, 0, 0);
    return { w: canvas.width, h: canvas.height, data: Array.from(c.getImageData(0, 0, canvas.width, canvas.height).data) };
  }, url);
}

export function pixel_of(image, x, y) {
  const o = 4 * (y * image.w + x);
  return image.data.slice(o, o + 4);
}

export const live_server_exe = () => required_env('LIVE_PAGE_TEST_SERVER_EXE');

// Reads a child's stdout line by line: next_line() waits for the next one.
function line_reader(child) {
  const lines = [];
  const waiting = [];
  let rest = '';
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (chunk) => {
    rest += chunk;
    let at;
    while ((at = rest.indexOf('\n')) >= 0) {
      const line = rest.slice(0, at);
      rest = rest.slice(at + 1);
      if (waiting.length) waiting.shift()(line);
      else lines.push(line);
    }
  });
  child.stdout.on('end', () => { while (waiting.length) waiting.shift()(null); });
  return () => (lines.length ? Promise.resolve(lines.shift()) : new Promise((resolve) => waiting.push(resolve)));
}

// The test stand-in of a watching run (live-page-test-server): serves the
// set in dir on port (the next free one after it when next is true), with
// more arguments (such as 'streams=N').
// command('set' | 'problems A|B' | 'stop') waits until it is done.
export async function start_live_server(dir, port, next = true, more = []) {
  const child = spawn(live_server_exe(), [dir, String(port), ...(next ? ['next'] : []), ...more],
    { stdio: ['pipe', 'pipe', 'pipe'] });
  let stderr = '';
  child.stderr.on('data', (d) => { stderr += d; });
  const next_line = line_reader(child);
  const first = await next_line();
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  if (!first || !first.startsWith('port ')) return { problem: stderr, status: await exited };
  const server = {
    port: Number(first.slice(5)),
    url: `http://127.0.0.1:${first.slice(5)}/`,
    async command(text) {
      child.stdin.write(text + '\n');
      return next_line();
    },
    async stop() {
      if (child.exitCode !== null) return child.exitCode;
      child.stdin.end('stop\n');
      return exited;
    },
  };
  return server;
}

// Opens the live page at url and waits until its stream is open.
export async function open_live_page(browser, url, viewport = { width: 1400, height: 1000 }) {
  const page = await browser.newPage();
  await page.setViewport({ ...viewport, deviceScaleFactor: 1 });
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForSelector('body[data-ready="true"][data-live-status="live"]', { timeout: 30000 });
  return { page, errors };
}

// Waits until condition() (which may be async) gives a true value, and
// returns it; what tells what was waited for when the time is up.
export async function until(condition, what, timeout_ms = 60000) {
  const end = Date.now() + timeout_ms;
  for (;;) {
    const value = await condition();
    if (value) return value;
    if (Date.now() > end) throw new Error(`waited ${timeout_ms / 1000} s for ${what}`);
    await new Promise((resolve) => setTimeout(resolve, 10));
  }
}

// A port of 127.0.0.1 that was free a moment ago.
export function free_port() {
  return new Promise((resolve, reject) => {
    const probe = net.createServer();
    probe.on('error', reject);
    probe.listen(0, '127.0.0.1', () => {
      const { port } = probe.address();
      probe.close(() => resolve(port));
    });
  });
}

// The real cursors --watch in dir, without a display, with args (such as
// --port N). Resolves once it has printed its live page's address:
// { port, url, pid, out(), err(), exited, stop(signal) -> exit status },
// or { problem, status } when it ends first.
export async function start_watch(dir, args = []) {
  const env = { ...process.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const child = spawn(cursors_exe(), ['--watch', ...args], { cwd: dir, env, stdio: ['ignore', 'pipe', 'pipe'] });
  let out = '';
  let err = '';
  child.stdout.setEncoding('utf8');
  child.stderr.setEncoding('utf8');
  child.stdout.on('data', (d) => { out += d; });
  child.stderr.on('data', (d) => { err += d; });
  let status = null;
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => {
    status = code ?? 128 + os.constants.signals[signal];
    resolve(status);
  }));
  const live_line = /^Live page: (http:\/\/127\.0\.0\.1:(\d+)\/)$/m;
  await until(() => live_line.test(out) || status !== null, 'the live page line');
  const address = live_line.exec(out);
  if (!address) return { problem: err, status: await exited };
  return {
    port: Number(address[2]),
    url: address[1],
    pid: child.pid,
    out: () => out,
    err: () => err,
    exited,
    async stop(signal = 'SIGINT') {
      if (status === null) child.kill(signal);
      return exited;
    },
  };
}

// cursors --watch in dir on a free port, and its live page opened in browser
// once the first run is drawn, its script errors gathered into errors:
// { watch, page }. Fails when the watch does not start.
export async function watch_and_open(browser, dir, errors) {
  const watch = await start_watch(dir, ['--port', String(await free_port())]);
  if (!watch.port) throw new Error(`cursors --watch did not start: ${watch.problem}`);
  await until(() => watch.out().includes('(Ctrl-C ends)'), 'the first run', 120000);
  const { page } = await open_live_page(browser, watch.url);
  page.on('pageerror', (e) => errors.push(String(e)));
  return { watch, page };
}

// Saves bytes as file, as an editor does: written beside it and renamed over
// it ('rename'), or written into the file itself.
export function save_file(file, bytes, how) {
  if (how === 'rename') {
    fs.writeFileSync(file + '.saving', bytes);
    fs.renameSync(file + '.saving', file);
  } else {
    const fd = fs.openSync(file, 'r+');
    fs.writeSync(fd, bytes, 0, bytes.length, 0);
    fs.ftruncateSync(fd, bytes.length);
    fs.closeSync(fd);
  }
}
