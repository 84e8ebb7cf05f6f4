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
  const zooms = [1, 2, 4];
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
    if (f.problem !== undefined) return { text: where + ' · ' + f.problem, problem: true };
    return { text: where + ' · ' + f.w + ' × ' + f.h, problem: false };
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
    size_try_area(card);
    build_strip(card);
    return card;
  }

  function show(card) {
    const gadget = card.gadget;
    const n = gadget.frames.length;
    card.root.dataset.frame = card.frame;
    card.root.dataset.stopped = card.stopped;
    card.resume.hidden = !card.stopped;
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
  build_controls();
  build_summary();
  lay_out_cards();
  const still = window.matchMedia('(prefers-reduced-motion: reduce)').matches;
  document.getElementById('motion-note').hidden = !still;
  set_playing(!still);
  document.body.dataset.ready = 'true';
})();
