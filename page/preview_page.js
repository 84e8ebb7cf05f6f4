'use strict';
// Plays every cursor of the set embedded in #cursor-set (written by
// cursors-sheet): a card per gadget with its animation, its frames as a strip
// and an area where the real pointer is the cursor.
(function () {
  const set = JSON.parse(document.getElementById('cursor-set').textContent);
  const images = set.images;
  const largest_cursor = 128;  // browsers ignore larger cursor images

  const page = {
    playing: true,
    rate: 10,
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

  // The first `head` and the last `tail` frames; a gap stands for the rest,
  // which stepping still reaches.
  function build_strip(card) {
    const gadget = card.gadget;
    const strip = card.root.querySelector('.strip');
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
      go.title = 'Go to frame';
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
    const card = { gadget, root, frame: 0, stopped: false, cells: new Map(), gap: null, current: null };
    root.id = 'gadget-' + gadget.number;
    root.dataset.name = gadget.name;
    root.style.setProperty('--w', gadget.w);
    root.style.setProperty('--h', gadget.h);
    root.style.setProperty('--hot-x', gadget.hot_x);
    root.style.setProperty('--hot-y', gadget.hot_y);
    root.querySelector('.number').textContent = gadget.number;
    root.querySelector('.name').textContent = gadget.name;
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
    card.shown.textContent = t.text;
    card.shown.classList.toggle('problem', t.problem);
    const cell = card.cells.get(card.frame) || null;
    if (card.current !== cell) {
      if (card.current) card.current.classList.remove('current');
      if (cell) cell.classList.add('current');
      card.current = cell;
    }
    if (card.gap) {
      const in_gap = !cell;
      card.gap.classList.toggle('current', in_gap);
      card.gap_text.textContent = '… ' + card.gap.dataset.hidden + ' more' + (in_gap ? ' (now frame ' +
        gadget.frames[card.frame].number + ')' : '');
    }
  }

  function advance(card) {
    const n = card.gadget.frames.length;
    if (n === 0) return;
    card.frame = (card.frame + 1) % n;
    show(card);
  }

  function choose(card, index) {
    card.frame = index;
    card.stopped = true;
    show(card);
  }

  function tick() {
    for (const card of page.cards) if (!card.stopped) advance(card);
  }

  function restart_timer() {
    clearInterval(page.timer);
    page.timer = page.playing ? setInterval(tick, 1000 / page.rate) : 0;
  }

  function set_playing(playing) {
    page.playing = playing;
    const button = document.getElementById('play');
    button.textContent = playing ? 'Pause' : 'Play';
    button.setAttribute('aria-pressed', String(playing));
    document.body.dataset.playing = playing;
    if (playing) {
      for (const card of page.cards) {
        card.stopped = false;
        show(card);
      }
    }
    restart_timer();
  }

  function build_controls() {
    document.getElementById('play').addEventListener('click', () => set_playing(!page.playing));
    document.getElementById('step').addEventListener('click', () => {
      if (page.playing) set_playing(false);
      for (const card of page.cards) advance(card);
    });
    const rate = document.getElementById('rate');
    const rate_shown = document.getElementById('rate-shown');
    rate.addEventListener('input', () => {
      page.rate = Number(rate.value);
      rate_shown.textContent = page.rate + ' fps';
      restart_timer();
    });
    const crosshair = document.getElementById('crosshair');
    crosshair.addEventListener('change', () => document.body.classList.toggle('no-crosshair', !crosshair.checked));
    const background = document.getElementById('background');
    background.addEventListener('change', () => { document.body.dataset.background = background.value; });
    const zoom = document.getElementById('zoom');
    zoom.addEventListener('change', () => document.body.style.setProperty('--zoom', zoom.value));
  }

  function build_summary() {
    const frames = set.gadgets.reduce((sum, g) => sum + g.frames.length, 0);
    const bad = set.gadgets.reduce((sum, g) => sum + g.frames.filter((f) => f.problem !== undefined).length, 0);
    const summary = document.getElementById('summary');
    summary.textContent = plural(set.gadgets.length, 'cursor') + ', ' + plural(frames, 'frame') + '. ';
    if (bad) summary.append(element('span', 'problem', plural(bad, 'frame') + ' missing or bad.'));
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
  set_playing(true);
  document.body.dataset.ready = 'true';
})();
