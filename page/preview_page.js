'use strict';
// Plays every cursor of the set embedded in #cursor-set (written by
// cursors-sheet): a card per gadget with its animation, its frames as a strip
// and an area where the real pointer is the cursor.
(function () {
  const set = JSON.parse(document.getElementById('cursor-set').textContent);
  // A script laid over this one (the live page's) is handed the set the
  // cards are built from, so that what it puts there is shown.
  document.dispatchEvent(new CustomEvent('cursor-set', { detail: set }));
  const images = set.images;
  const largest_cursor = 128;  // browsers ignore larger cursor images
  const zooms = [1, 2, 4, 8];
  const thumb_most = { w: 96, h: 64 };  // a strip's pictures are shrunk to fit this
  const scrub_from = 25;                // a cursor of this many frames has a frame slider too
  const try_margin = 20;                // room around the cursor in the try area
  const try_least = { w: 96, h: 72 };

  const page = {
    playing: true,
    rate: 10,
    zoom: 2,
    timer: 0,
    cards: [],
  };

  function plural(n, word) {
    return n + ' ' + word + (n === 1 ? '' : 's');
  }

  function element(tag, class_name, text) {
    const e = document.createElement(tag);
    if (class_name) e.className = class_name;
    if (text !== undefined) e.textContent = text;
    return e;
  }

  function frame_text(gadget, index) {
    const f = gadget.frames[index];
    const where = 'frame ' + f.number + ' of ' + gadget.frames.length + ' · XPos ' + f.x + ' · YPos ' + f.y +
      ' · ' + f.file;
    if (f.problem !== undefined) return { text: where + ' · ' + problem_text(gadget, f), problem: true };
    return { text: where + ' · ' + f.w + ' × ' + f.h, problem: false };
  }

  // A static cursor's image that is not there is the artist's to put back.
  function problem_text(gadget, f) {
    if (gadget.static && /No such file/.test(f.problem)) return 'not in the folder: put ' + f.file + ' back';
    return f.problem;
  }

  // The text in pieces that each keep to one line.
  function show_text(output, text) {
    const pieces = text.split(' · ');
    output.replaceChildren(...pieces.flatMap((p, i) => (i ? [' · ', element('span', '', p)] : [element('span', '', p)])));
  }

  function cursor_style(gadget, index) {
    return 'url("' + images[gadget.frames[index].image] + '") ' + gadget.hot_x + ' ' + gadget.hot_y + ', auto';
  }

  function card_notes(gadget) {
    const notes = [];
    if (gadget.too_large)
      notes.push('Its frames lie too far apart to show in one box; they are shown as placeholders.');
    else if (gadget.w > largest_cursor || gadget.h > largest_cursor)
      notes.push('Its box is ' + gadget.w + ' × ' + gadget.h + ' pixels: browsers ignore cursor images larger ' +
        'than 128 × 128, so over "Try it" the pointer stays the usual one.');
    if (gadget.frames.some((f) => f.clamped))
      notes.push('A hotspot lies far outside its frame; it is shown clamped, and the pointer cannot put it there.');
    const missing = gadget.frames.filter((f) => f.problem !== undefined).length;
    if (missing) notes.push(plural(missing, 'frame') + ' missing or bad, shown crossed out in red.');
    return notes.join(' ');
  }

  // The try area holds the pointer's image on every side of the target,
  // up to the largest image a browser takes as a pointer.
  function size_try_area(card) {
    const g = card.gadget;
    const reach = (hot, size) => Math.min(largest_cursor, Math.max(hot, size - hot));
    const w = Math.max(try_least.w, 2 * (reach(g.hot_x, g.w) + try_margin));
    const h = Math.max(try_least.h, 2 * (reach(g.hot_y, g.h) + try_margin));
    card.try_area.style.width = w + 'px';
    card.try_area.style.height = h + 'px';
    const target = card.root.querySelector('.target');
    target.style.left = Math.floor(w / 2) + 'px';
    target.style.top = Math.floor(h / 2) + 'px';
  }

  function strip_cell(card, index) {
    const gadget = card.gadget;
    const cell = element('button', '');
    cell.type = 'button';
    cell.dataset.index = index;
    const img = element('img', '');
    img.alt = 'frame ' + gadget.frames[index].number;
    img.src = images[gadget.frames[index].image];
    img.loading = 'lazy';
    cell.append(img, element('span', '', String(gadget.frames[index].number)));
    cell.addEventListener('click', () => choose(card, index));
    card.cells.set(index, cell);
    return cell;
  }

  // The first `head` and the last `tail` frames in one scrolling row; a gap
  // stands for the rest, which stepping, the gap's field and the slider
  // still reach.
  function build_strip(card) {
    const gadget = card.gadget;
    const strip = card.root.querySelector('.strip');
    strip.setAttribute('aria-label', 'Frames of ' + gadget.name);
    const scale = Math.min(1, thumb_most.w / gadget.w, thumb_most.h / gadget.h);
    card.root.style.setProperty('--thumb-w', Math.max(1, Math.round(gadget.w * scale)));
    card.root.style.setProperty('--thumb-h', Math.max(1, Math.round(gadget.h * scale)));
    const n = gadget.frames.length;
    for (let i = 0; i < gadget.head; ++i) strip.append(strip_cell(card, i));
    const hidden = n - gadget.head - gadget.tail;
    if (hidden > 0) {
      card.gap = element('span', 'gap');
      card.gap.dataset.hidden = hidden;
      card.gap_text = element('span', 'gap-text');
      const go = element('input', 'go-to');
      go.type = 'number';
      go.min = 0;
      go.max = n - 1;
      go.setAttribute('aria-label', 'Go to frame');
      go.addEventListener('change', () => {
        const i = Math.trunc(Number(go.value));
        if (i >= 0 && i < n) choose(card, i);
      });
      const label = element('label', '', 'go to ');
      label.append(go);
      card.gap.append(card.gap_text, label);
      strip.append(card.gap);
    }
    for (let i = n - gadget.tail; i < n; ++i) strip.append(strip_cell(card, i));
    if (n >= scrub_from) {
      card.scrub = card.root.querySelector('.scrub');
      card.scrub.hidden = false;
      card.scrub.max = n - 1;
      card.scrub.setAttribute('aria-label', 'Frame of ' + gadget.name);
      card.scrub.addEventListener('input', () => choose(card, Number(card.scrub.value)));
    }
  }

  // Scrolls the strip alone (not the page) to the cell of the shown frame.
  function reveal_current(card) {
    const strip = card.root.querySelector('.strip');
    const cell = card.current || card.gap;
    if (!cell || strip.scrollWidth <= strip.clientWidth) return;
    const left = cell.offsetLeft - strip.offsetLeft;
    if (left < strip.scrollLeft || left + cell.offsetWidth > strip.scrollLeft + strip.clientWidth)
      strip.scrollLeft = left - (strip.clientWidth - cell.offsetWidth) / 2;
  }

  // The pointer's hotspot is at the event's whole pixel; layout boxes may
  // start between pixels and are drawn at the nearest one.
  function mark_landing(card, event) {
    const area = card.try_area.getBoundingClientRect();
    const target = card.root.querySelector('.target').getBoundingClientRect();
    const dx = event.clientX - Math.round(target.left);
    const dy = event.clientY - Math.round(target.top);
    const landed = card.root.querySelector('.landed');
    landed.style.left = (event.clientX - area.left - card.try_area.clientLeft) + 'px';
    landed.style.top = (event.clientY - area.top - card.try_area.clientTop) + 'px';
    landed.hidden = false;
    landed.dataset.dx = dx;
    landed.dataset.dy = dy;
    card.root.querySelector('.landed-text').textContent = dx === 0 && dy === 0
      ? 'Hotspot on the target'
      : 'Hotspot landed ' + Math.abs(dx) + (dx < 0 ? ' left' : ' right') + ', ' + Math.abs(dy) +
        (dy < 0 ? ' up' : ' down') + ' of the target';
  }

  function build_card(gadget, template) {
    const root = template.content.firstElementChild.cloneNode(true);
    const card = { gadget, root, frame: 0, stopped: false, cells: new Map(), gap: null, current: null, scrub: null };
    root.id = 'gadget-' + gadget.number;
    root.dataset.name = gadget.name;
    root.setAttribute('aria-label', gadget.number + ' ' + gadget.name);
    root.style.setProperty('--w', gadget.w);
    root.style.setProperty('--h', gadget.h);
    root.style.setProperty('--hot-x', gadget.hot_x);
    root.style.setProperty('--hot-y', gadget.hot_y);
    root.querySelector('.number').textContent = gadget.number;
    root.querySelector('.name').textContent = gadget.name;
    root.querySelector('.kind').hidden = !gadget.static;
    root.querySelector('.count').textContent = plural(gadget.frames.length, 'frame');
    root.querySelector('.notes').textContent = card_notes(gadget);
    show_drawn_from(root, gadget);
    if (gadget.frames.some((f) => f.problem !== undefined)) root.classList.add('has-problem');
    card.img = root.querySelector('img.frame');
    card.img.alt = gadget.name;
    card.try_area = root.querySelector('.try');
    card.shown = root.querySelector('.details .shown');
    card.resume = root.querySelector('.resume');
    card.try_area.addEventListener('click', (event) => mark_landing(card, event));
    card.resume.addEventListener('click', () => {
      card.stopped = false;
      show(card);
    });
    root.querySelector('.save-apng').addEventListener('click', () => save_card(card, 'apng'));
    root.querySelector('.save-gif').addEventListener('click', () => save_card(card, 'gif'));
    size_try_area(card);
    build_strip(card);
    return card;
  }

  // Which sprites a card is drawn from: the sources of an animated cursor,
  // the hand-made images of a static one.
  function show_drawn_from(root, gadget) {
    const line = root.querySelector('.drawn-from');
    if (gadget.static) {
      line.textContent = 'Hand-made: ' + [...new Set(gadget.frames.map((f) => f.file))].join(', ');
      return;
    }
    if (!gadget.sources || gadget.sources.length === 0) {
      line.hidden = true;
      return;
    }
    line.replaceChildren('Drawn from ', ...gadget.sources.flatMap((name, i) => {
      const piece = element('span', 'source-name', name);
      piece.dataset.source = name;
      return i ? [', ', piece] : [piece];
    }));
  }

  // Marks what is pointed at: a source marks the cards it feeds, a card
  // its sources.
  function mark(sources, names, from_source) {
    for (const e of document.querySelectorAll('.source.marked, .card.marked, .source-name.marked'))
      e.classList.remove('marked');
    for (const name of sources) {
      const item = document.querySelector('#sources .source[data-source="' + name + '"]');
      if (item) item.classList.add('marked');
    }
    for (const root of page.cards.map((c) => c.root)) {
      if (names.includes(root.dataset.name)) root.classList.add('marked');
      for (const piece of root.querySelectorAll('.source-name'))
        if (from_source && sources.includes(piece.dataset.source)) piece.classList.add('marked');
    }
    document.body.dataset.marked = sources.length || names.length ? 'true' : 'false';
  }

  function fed_by(name) {
    return set.gadgets.filter((g) => (g.sources || []).includes(name)).map((g) => g.name);
  }

  function build_sources() {
    const section = document.getElementById('sources');
    if (!set.sources || set.sources.length === 0) return;
    section.hidden = false;
    const strip = section.querySelector('.source-strip');
    for (const sprite of set.sources) {
      const item = element('figure', 'source');
      item.dataset.source = sprite.name;
      item.tabIndex = 0;
      const picture = element('div', 'source-picture');
      if (sprite.url !== undefined) {
        const img = element('img', '');
        img.src = sprite.url;
        img.alt = sprite.name;
        img.style.setProperty('--sw', sprite.w);
        img.style.setProperty('--sh', sprite.h);
        picture.append(img);
      } else {
        picture.append(element('span', 'problem', sprite.problem));
      }
      const fed = fed_by(sprite.name);
      const caption = element('figcaption', '');
      // The cursors by their names without the common "cursor".
      const short = fed.map((name) => name.replace(/^cursor(?=.)/, ''));
      caption.append(element('b', '', sprite.name), element('span', 'feeds',
        short.length ? short.join(', ') : 'feeds no cursor'));
      item.title = sprite.file + (fed.length ? ' feeds ' + fed.join(', ') : '');
      item.append(picture, caption);
      const point = () => mark([sprite.name], fed, true);
      item.addEventListener('mouseenter', point);
      item.addEventListener('focus', point);
      item.addEventListener('mouseleave', () => mark([], []));
      item.addEventListener('blur', () => mark([], []));
      strip.append(item);
    }
    for (const card of page.cards) {
      const point = () => mark(card.gadget.sources || [], [card.gadget.name], false);
      card.root.addEventListener('mouseenter', point);
      card.root.addEventListener('mouseleave', () => mark([], []));
    }
  }

  // A cursor to share: its frames at the page's zoom and rate as an
  // animated picture, made here by the embedded encoders and saved as a
  // download; nothing leaves the browser.
  function png_rgba(url) {
    const bytes = Uint8Array.from(atob(url.slice(url.indexOf(',') + 1)), (ch) => ch.charCodeAt(0));
    const decoded = window.UPNG.decode(bytes.buffer);
    return { w: decoded.width, h: decoded.height, data: new Uint8Array(window.UPNG.toRGBA8(decoded)[0]) };
  }

  // Each image pixel a zoom x zoom block.
  function zoomed(picture, zoom) {
    const w = picture.w * zoom;
    const out = new Uint8Array(w * picture.h * zoom * 4);
    for (let y = 0; y < picture.h * zoom; ++y)
      for (let x = 0; x < w; ++x) {
        const from = 4 * (Math.floor(y / zoom) * picture.w + Math.floor(x / zoom));
        out.set(picture.data.subarray(from, from + 4), 4 * (y * w + x));
      }
    return out;
  }

  function card_frames(card) {
    const cache = new Map();
    return card.gadget.frames.map((f) => {
      if (!cache.has(f.image)) cache.set(f.image, zoomed(png_rgba(images[f.image]), page.zoom));
      return cache.get(f.image);
    });
  }

  // GIF keeps one level of transparency: a pixel at least half opaque is
  // saved opaque in its colour, any other clear. Index 0 is the clear one.
  function gif_frame(rgba) {
    const colours = new Map();
    const palette = [[0, 0, 0]];
    const index = new Uint8Array(rgba.length / 4);
    let reduced = null;
    for (let i = 0; i < index.length; ++i) {
      if (rgba[4 * i + 3] < 128) continue;
      const key = rgba[4 * i] << 16 | rgba[4 * i + 1] << 8 | rgba[4 * i + 2];
      if (!colours.has(key)) {
        colours.set(key, palette.length);
        palette.push([rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]]);
      }
    }
    if (palette.length > 256) {
      // More colours than a GIF frame holds: the encoder's own 255.
      const opaque = rgba.slice();
      for (let i = 3; i < opaque.length; i += 4) opaque[i] = 255;
      reduced = window.gifenc.quantize(opaque, 255, { format: 'rgb565' });
      palette.length = 1;
      palette.push(...reduced);
    }
    for (let i = 0; i < index.length; ++i) {
      if (rgba[4 * i + 3] < 128) continue;
      const rgb = [rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]];
      index[i] = reduced ? 1 + window.gifenc.nearestColorIndex(reduced, rgb) : colours.get(rgb[0] << 16 | rgb[1] << 8 | rgb[2]);
    }
    return { index, palette, reduced: reduced !== null };
  }

  function encoded(card, kind) {
    const w = card.gadget.w * page.zoom;
    const h = card.gadget.h * page.zoom;
    const frames = card_frames(card);
    const delay = Math.round(1000 / page.rate);
    if (kind === 'apng')
      return { bytes: window.UPNG.encode(frames.map((f) => f.buffer), w, h, 0, frames.map(() => delay)), note: 'alpha kept' };
    const gif = window.gifenc.GIFEncoder();
    let reduced = false;
    for (const rgba of frames) {
      const frame = gif_frame(rgba);
      reduced = reduced || frame.reduced;
      gif.writeFrame(frame.index, w, h, { palette: frame.palette, transparent: true, transparentIndex: 0, delay,
        dispose: 2, repeat: 0 });
    }
    gif.finish();
    return { bytes: gif.bytes(), note: 'pixels at least half opaque saved opaque, the others clear' +
      (reduced ? '; colours reduced to 255 a frame' : '') };
  }

  function save_card(card, kind) {
    const note = card.root.querySelector('.share-note');
    let made;
    try {
      made = encoded(card, kind);
    } catch (e) {
      note.textContent = 'not saved: ' + e.message;
      return;
    }
    const name = card.gadget.name + '-' + page.zoom + 'x-' + page.rate + 'fps.' + (kind === 'apng' ? 'png' : 'gif');
    const url = URL.createObjectURL(new Blob([made.bytes], { type: kind === 'apng' ? 'image/png' : 'image/gif' }));
    const link = element('a');
    link.href = url;
    link.download = name;
    document.body.append(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(url), 60000);
    note.textContent = name + ': ' + made.note;
    card.root.dataset.saved = name;
  }

  function show(card) {
    const gadget = card.gadget;
    const n = gadget.frames.length;
    card.root.dataset.frame = card.frame;
    card.root.dataset.stopped = card.stopped;
    card.resume.hidden = !card.stopped || n < 2;
    if (n === 0) {
      card.img.hidden = true;
      card.shown.textContent = 'no frames';
      return;
    }
    card.img.src = images[gadget.frames[card.frame].image];
    card.try_area.style.cursor = cursor_style(gadget, card.frame);
    const t = frame_text(gadget, card.frame);
    show_text(card.shown, t.text);
    card.shown.classList.toggle('problem', t.problem);
    if (card.scrub) card.scrub.value = card.frame;
    const cell = card.cells.get(card.frame) || null;
    if (card.current !== cell) {
      if (card.current) {
        card.current.classList.remove('current');
        card.current.removeAttribute('aria-current');
      }
      if (cell) {
        cell.classList.add('current');
        cell.setAttribute('aria-current', 'true');
      }
      card.current = cell;
    }
    if (card.gap) {
      const in_gap = !cell;
      card.gap.classList.toggle('current', in_gap);
      if (in_gap) card.gap.setAttribute('aria-current', 'true');
      else card.gap.removeAttribute('aria-current');
      card.gap_text.textContent = '… ' + card.gap.dataset.hidden + ' more' + (in_gap ? ' (now frame ' +
        gadget.frames[card.frame].number + ')' : '');
    }
  }

  function advance(card, by) {
    const n = card.gadget.frames.length;
    if (n === 0) return;
    card.frame = ((card.frame + by) % n + n) % n;
    show(card);
  }

  function choose(card, index) {
    card.frame = index;
    card.stopped = true;
    show(card);
    reveal_current(card);
  }

  function tick() {
    for (const card of page.cards) if (!card.stopped) advance(card, 1);
  }

  function restart_timer() {
    clearInterval(page.timer);
    page.timer = page.playing ? setInterval(tick, 1000 / page.rate) : 0;
  }

  function set_playing(playing) {
    page.playing = playing;
    const button = document.getElementById('play');
    button.textContent = playing ? 'Pause' : 'Play';
    document.body.dataset.playing = playing;
    if (playing) {
      for (const card of page.cards) {
        card.stopped = false;
        show(card);
      }
    }
    restart_timer();
  }

  function step(by) {
    if (page.playing) set_playing(false);
    for (const card of page.cards) {
      advance(card, by);
      reveal_current(card);
    }
  }

  // A card whose stage is wider than a column takes as many as it needs.
  // What is scrolled into view is not left under the bar.
  function lay_out_cards() {
    const bar = document.getElementById('controls');
    const sticky = getComputedStyle(bar).position === 'sticky';
    document.documentElement.style.scrollPaddingTop = sticky ? bar.offsetHeight + 8 + 'px' : '';
    const grid = document.getElementById('cards');
    const style = getComputedStyle(grid);
    const columns = style.gridTemplateColumns.split(' ').map(parseFloat);
    const gap = parseFloat(style.columnGap) || 0;
    const spans = page.cards.map((card) => {
      const views = card.root.querySelector('.views');
      const needed = card.root.querySelector('.stage').offsetWidth + card.root.offsetWidth - views.offsetWidth;
      return Math.min(columns.length, Math.ceil((needed + gap) / (columns[0] + gap) - 0.001));
    });
    page.cards.forEach((card, n) => { card.root.style.gridColumn = spans[n] > 1 ? 'span ' + spans[n] : ''; });
  }

  function set_zoom(zoom) {
    page.zoom = zoom;
    document.body.style.setProperty('--zoom', zoom);
    const radio = document.querySelector('#zoom input[value="' + zoom + '"]');
    if (radio) radio.checked = true;
    lay_out_cards();
  }

  function zoom_by(steps) {
    const at = zooms.indexOf(page.zoom);
    set_zoom(zooms[Math.max(0, Math.min(zooms.length - 1, at + steps))]);
  }

  // The page's keys, unless the focused field needs the key itself.
  function key_action(event) {
    if (event.ctrlKey || event.metaKey || event.altKey) return '';
    return { ' ': 'play', ArrowLeft: 'back', ArrowRight: 'next', '+': 'in', '=': 'in', '-': 'out', '−': 'out',
      '_': 'out' }[event.key] || '';
  }

  function field_needs(target, action) {
    if (!(target instanceof Element)) return false;
    if (target.isContentEditable || target.matches('textarea, select')) return true;
    if (!target.matches('input')) return false;
    if (target.type === 'checkbox') return action === 'play';
    if (target.type === 'radio' || target.type === 'range') return action === 'back' || action === 'next';
    return true;
  }

  function on_key(event) {
    const action = key_action(event);
    if (!action || field_needs(event.target, action)) return;
    event.preventDefault();
    if (action === 'play') set_playing(!page.playing);
    else if (action === 'back') step(-1);
    else if (action === 'next') step(1);
    else zoom_by(action === 'in' ? 1 : -1);
  }

  // The user's own picture as the background: read here, kept by this
  // browser for the next visit, never sent anywhere.
  const picture_key = 'cursors-background-picture';

  function show_picture(url) {
    document.body.style.setProperty('--picture', 'url("' + url + '")');
    document.body.dataset.picture = 'true';
  }

  function take_picture(file) {
    if (!file || !/^image\//.test(file.type)) return;
    const reader = new FileReader();
    reader.addEventListener('load', () => {
      show_picture(reader.result);
      try {
        localStorage.setItem(picture_key, reader.result);
      } catch (e) {
        document.body.dataset.picture = 'not-kept';  // too large for the browser to keep
      }
      const radio = document.querySelector('#background input[value="picture"]');
      radio.checked = true;
      document.body.dataset.background = 'picture';
    });
    reader.readAsDataURL(file);
  }

  function build_picture() {
    let kept = null;
    try {
      kept = localStorage.getItem(picture_key);
    } catch (e) {
      kept = null;
    }
    if (kept) show_picture(kept);
    const input = document.getElementById('picture');
    input.addEventListener('change', () => take_picture(input.files[0]));
    // Picture… asks for one when none is kept, and again when chosen twice.
    const radio = document.querySelector('#background input[value="picture"]');
    radio.parentNode.addEventListener('click', (event) => {
      if (event.target !== radio) return;
      if (document.body.dataset.picture !== 'true' || radio.dataset.was === 'true') input.click();
    });
    radio.parentNode.addEventListener('pointerdown', () => { radio.dataset.was = String(radio.checked); });
    document.addEventListener('dragover', (event) => {
      if (event.dataTransfer && [...event.dataTransfer.types].includes('Files')) event.preventDefault();
    });
    document.addEventListener('drop', (event) => {
      if (!event.dataTransfer || !event.dataTransfer.files.length) return;
      event.preventDefault();
      take_picture(event.dataTransfer.files[0]);
    });
  }

  function build_controls() {
    document.getElementById('play').addEventListener('click', () => set_playing(!page.playing));
    document.getElementById('step').addEventListener('click', () => step(1));
    document.getElementById('step-back').addEventListener('click', () => step(-1));
    const rate = document.getElementById('rate');
    const rate_shown = document.getElementById('rate-shown');
    rate.addEventListener('input', () => {
      page.rate = Number(rate.value);
      rate_shown.textContent = page.rate + ' fps';
      restart_timer();
    });
    const crosshair = document.getElementById('crosshair');
    crosshair.addEventListener('change', () => document.body.classList.toggle('no-crosshair', !crosshair.checked));
    document.getElementById('background').addEventListener('change', (event) => {
      document.body.dataset.background = event.target.value;
    });
    document.getElementById('zoom').addEventListener('change', (event) => set_zoom(Number(event.target.value)));
    document.addEventListener('keydown', on_key);
    build_picture();
    // A new width of the window, or a banner in the bar; not the grid's
    // own height, which laying out changes.
    let seen = '';
    const resized = new ResizeObserver(() => {
      const size = document.getElementById('cards').clientWidth + ' ' + document.getElementById('controls').offsetHeight;
      if (size !== seen) lay_out_cards();
      seen = size;
    });
    resized.observe(document.getElementById('controls'));
    resized.observe(document.getElementById('cards'));
  }

  // In the words of the generator's own line: the frames of the animated
  // cursors, and apart from them the images of the static ones.
  function build_summary() {
    const animated = set.gadgets.filter((g) => !g.static);
    const fixed = set.gadgets.filter((g) => g.static);
    const frames = animated.reduce((sum, g) => sum + g.frames.length, 0);
    const files = new Set();
    for (const g of fixed) for (const f of g.frames) files.add(f.file);
    const parts = [];
    if (animated.length || !fixed.length)
      parts.push(plural(animated.length, 'animated cursor') + ', ' + plural(frames, 'frame'));
    if (fixed.length) parts.push(plural(fixed.length, 'static cursor') + ', ' + plural(files.size, 'image'));
    const bad = set.gadgets.reduce((sum, g) => sum + g.frames.filter((f) => f.problem !== undefined).length, 0);
    const summary = document.getElementById('summary');
    summary.textContent = parts.join(' · ');
    if (bad) summary.append(' · ', element('span', 'problem', plural(bad, 'frame') + ' missing or bad'));
  }

  const template = document.getElementById('card-template');
  const cards = document.getElementById('cards');
  for (const gadget of set.gadgets) {
    const card = build_card(gadget, template);
    page.cards.push(card);
    cards.append(card.root);
    show(card);
  }
  if (set.name) {
    document.title = set.name + ' · Cursor preview';
    const heading = document.querySelector('#controls h1');
    heading.append(' · ', element('span', 'set-name', set.name));
  }
  build_controls();
  build_sources();
  build_summary();
  lay_out_cards();
  const still = window.matchMedia('(prefers-reduced-motion: reduce)').matches;
  document.getElementById('motion-note').hidden = !still;
  set_playing(!still);
  document.body.dataset.ready = 'true';
})();
