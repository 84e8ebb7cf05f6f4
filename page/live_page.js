'use strict';
// The live part of the page that a watching run of cursors serves: the page's
// own script (which follows) plays the set embedded in #cursor-set; this part
// takes each new set from the program's event stream and puts it in place,
// the controls, the chosen frames and the scroll position kept. A stream
// sends only the images the page lacks, each known by its content's hash.
// A set whose cursors, frame counts or boxes differ is shown by reloading,
// with the same state restored.
(function (start) {
  const saved_key = 'cursors-live-state';
  const data_element = document.getElementById('cursor-set');
  const parse = JSON.parse;
  let set = null;
  // The page's script keeps the set it parses to itself; the live part
  // takes the same objects, so that the cards show what it puts in them.
  JSON.parse = function (text, reviver) {
    const value = parse.call(JSON, text, reviver);
    if (set === null && text === data_element.textContent) {
      set = value;
      JSON.parse = parse;
    }
    return value;
  };

  const live = {
    id: start.id,
    version: start.version,
    hash_index: new Map(),
    source: null,
    stopped: false,
    retry: 0,
  };
  start.hashes.forEach((hash, index) => { if (!live.hash_index.has(hash)) live.hash_index.set(hash, index); });

  function element(tag, id) {
    const e = document.createElement(tag);
    if (id) e.id = id;
    return e;
  }

  function build_banner() {
    const box = element('div', 'live');
    const status = element('p', 'live-status');
    status.setAttribute('role', 'status');
    const problems = element('section', 'live-problems');
    problems.setAttribute('role', 'alert');
    const heading = element('h2');
    heading.textContent = 'The sources have problems; the last good set stays on show.';
    problems.append(heading, element('pre'));
    box.append(status, problems);
    document.getElementById('controls').append(box);
    live.box = box;
    live.status = status;
    live.problems = problems;
  }

  function show_banner() {
    live.box.hidden = live.status.hidden && live.problems.hidden;
  }

  function show_status(text) {
    live.status.textContent = text;
    live.status.hidden = !text;
    document.body.dataset.liveStatus = text ? (live.stopped ? 'stopped' : 'lost') : 'live';
    show_banner();
  }

  function show_problems(lines) {
    live.problems.querySelector('pre').textContent = lines.join('\n');
    live.problems.hidden = lines.length === 0;
    document.body.dataset.liveProblems = lines.length;
    show_banner();
  }

  // What a reload must give back: the controls, the frames chosen, the
  // scroll position.
  function page_state() {
    const value = (id) => document.getElementById(id).value;
    const checked = (id) => document.querySelector('#' + id + ' input:checked').value;
    const frames = {};
    for (const root of document.querySelectorAll('#cards .card'))
      if (root.dataset.stopped === 'true' || document.body.dataset.playing === 'false')
        frames[root.id] = Number(root.dataset.frame);
    return {
      zoom: checked('zoom'), background: checked('background'), rate: value('rate'),
      crosshair: document.getElementById('crosshair').checked, playing: document.body.dataset.playing !== 'false',
      frames, scroll: [window.scrollX, window.scrollY],
    };
  }

  function reload() {
    sessionStorage.setItem(saved_key, JSON.stringify(page_state()));
    if (live.source) live.source.close();
    location.reload();
  }

  // A radio group's choice is clicked; another control is set and told.
  function set_control(id, value) {
    const e = document.getElementById(id);
    const radio = e.querySelector('input[value="' + value + '"]');
    if (radio) return radio.click();
    if (e.type === 'checkbox') e.checked = value;
    else e.value = value;
    e.dispatchEvent(new Event(e.type === 'range' ? 'input' : 'change'));
  }

  function choose_frame(root, index) {
    const cell = root.querySelector('.strip button[data-index="' + index + '"]');
    const go = root.querySelector('.go-to');
    if (cell) {
      cell.click();
    } else if (go) {
      go.value = index;
      go.dispatchEvent(new Event('change'));
    }
  }

  function restore_state() {
    const text = sessionStorage.getItem(saved_key);
    if (!text) return;
    sessionStorage.removeItem(saved_key);
    const state = parse.call(JSON, text);
    set_control('zoom', state.zoom);
    set_control('background', state.background);
    set_control('rate', state.rate);
    set_control('crosshair', state.crosshair);
    if (state.playing !== (document.body.dataset.playing !== 'false')) document.getElementById('play').click();
    for (const [id, index] of Object.entries(state.frames)) {
      const root = document.getElementById(id);
      if (root && index < set.gadgets[[...root.parentNode.children].indexOf(root)].frames.length)
        choose_frame(root, index);
    }
    window.scrollTo(state.scroll[0], state.scroll[1]);
  }

  const box_fields = ['number', 'name', 'w', 'h', 'hot_x', 'hot_y', 'head', 'tail', 'too_large', 'static'];
  const frame_fields = ['number', 'x', 'y', 'file', 'w', 'h', 'clamped', 'problem', 'image'];

  // Whether the new cursors fit the cards as they are: the same cursors with
  // the same frame counts, boxes, strips, and the same frames good or bad.
  function same_layout(gadgets) {
    if (gadgets.length !== set.gadgets.length) return false;
    return gadgets.every((g, n) => {
      const old = set.gadgets[n];
      return box_fields.every((k) => g[k] === old[k]) && g.frames.length === old.frames.length &&
        g.frames.every((f, i) => (f.problem === undefined) === (old.frames[i].problem === undefined) &&
          f.clamped === old.frames[i].clamped);
    });
  }

  function frame_text(gadget, index) {
    const f = gadget.frames[index];
    return 'frame ' + f.number + ' of ' + gadget.frames.length + ' · XPos ' + f.x + ' · YPos ' + f.y + ' · ' +
      f.file + (f.problem !== undefined ? ' · ' + f.problem : ' · ' + f.w + ' × ' + f.h);
  }

  function mark_changed(root) {
    root.classList.remove('live-changed');
    void root.offsetWidth;
    root.classList.add('live-changed');
    root.dataset.liveChanged = live.version;
  }

  // Puts the new frames into the card of gadget n, as the page's script
  // would show them.
  function update_card(n, gadget) {
    const root = document.querySelectorAll('#cards .card')[n];
    set.gadgets[n].frames.splice(0, gadget.frames.length, ...gadget.frames);
    const frames = set.gadgets[n].frames;
    for (const img of root.querySelectorAll('.strip button img')) {
      const index = Number(img.parentNode.dataset.index);
      img.src = set.images[frames[index].image];
    }
    const index = Number(root.dataset.frame);
    if (frames.length > 0) {
      const g = set.gadgets[n];
      root.querySelector('img.frame').src = set.images[frames[index].image];
      root.querySelector('.try').style.cursor =
        'url("' + set.images[frames[index].image] + '") ' + g.hot_x + ' ' + g.hot_y + ', auto';
      const pieces = frame_text(g, index).split(' · ').map((text) => {
        const piece = document.createElement('span');
        piece.textContent = text;
        return piece;
      });
      root.querySelector('.details .shown').replaceChildren(...pieces.flatMap((p, i) => (i ? [' · ', p] : [p])));
    }
    mark_changed(root);
  }

  function apply_set(data) {
    const local = [];
    for (let k = 0; k < data.hashes.length; ++k) {
      const hash = data.hashes[k];
      if (!live.hash_index.has(hash)) {
        if (!data.images[k]) return reload();
        set.images.push(data.images[k]);
        live.hash_index.set(hash, set.images.length - 1);
      }
      local.push(live.hash_index.get(hash));
    }
    live.version = data.version;
    if (!same_layout(data.gadgets)) return reload();
    data.gadgets.forEach((gadget, n) => {
      for (const f of gadget.frames) f.image = local[f.image];
      const old = set.gadgets[n].frames;
      if (gadget.frames.some((f, i) => frame_fields.some((k) => f[k] !== old[i][k]))) update_card(n, gadget);
    });
    document.body.dataset.liveVersion = live.version;
  }

  function connect() {
    const source = new EventSource('/events?id=' + encodeURIComponent(live.id) + '&v=' + live.version);
    live.source = source;
    source.addEventListener('hello', (event) => {
      if (parse.call(JSON, event.data).id !== live.id) return reload();
      live.stopped = false;
      live.retry = 0;
      show_status('');
    });
    source.addEventListener('set', (event) => apply_set(parse.call(JSON, event.data)));
    source.addEventListener('problems', (event) => show_problems(parse.call(JSON, event.data).lines));
    source.addEventListener('stopped', () => {
      live.stopped = true;
      show_status('The program has stopped: this page no longer follows the sources. It is kept as it was.');
    });
    source.onerror = () => {
      source.close();
      if (!live.stopped) show_status('The connection to the program is lost; trying again…');
      live.retry = Math.min(live.retry + 1, 10);
      setTimeout(connect, 200 * live.retry);
    };
  }

  document.addEventListener('DOMContentLoaded', () => {
    JSON.parse = parse;
    build_banner();
    show_status('');
    show_problems(start.problems);
    if (set === null) return;
    restore_state();
    document.body.dataset.liveVersion = live.version;
    connect();
  });
})(/*@live@*/);
