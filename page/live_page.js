'use strict';
// The live part of the page that a watching run of cursors serves: the page's
// own script (which follows) plays the set embedded in #cursor-set and hands
// it over; this part takes each new set from the program's event stream and
// puts it in place, the controls, the chosen frames and the scroll position
// kept. A stream sends only the images its page lacks, each known by its
// content's hash. A set whose cursors, frame counts or boxes differ is shown
// by reloading, with the same state restored.
//
// A browser opens only a few connections to one server at once, so its tabs
// share one stream: the tab that holds a lock (Web Locks) reads it and passes
// every event on to the others through a BroadcastChannel; when it closes,
// another takes the lock and the stream.
(function () {
  const saved_key = 'cursors-live-state';
  const lock_name = 'cursors-live-stream';
  let set = null;
  let start = null;
  document.addEventListener('cursor-set', (event) => {
    set = event.detail;
    start = set.live || null;
  }, { once: true });

  const live = {
    id: '',
    version: 0,
    hash_index: new Map(),
    source: null,
    channel: null,
    leading: false,
    status: 'connecting',
    problems: [],
    stopped: false,
    retry: 0,
    fetching: false,
  };

  const status_texts = {
    connecting: 'Connecting to the program…',
    live: '',
    lost: 'The connection to the program is lost; trying again…',
    stopped: 'The program has stopped: this page no longer follows the sources. It is kept as it was.',
    busy: 'The program already sends its sets to as many browsers as it takes: this page is not updated. ' +
      'Close its page in another browser; this one tries again every few seconds.',
  };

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
    live.status_line = status;
    live.problems_box = problems;
  }

  function show_banner() {
    live.box.hidden = live.status_line.hidden && live.problems_box.hidden;
  }

  function show_status(status) {
    live.status = status;
    live.status_line.textContent = status_texts[status];
    live.status_line.hidden = !status_texts[status];
    document.body.dataset.liveStatus = status;
    show_banner();
  }

  function show_problems(lines) {
    live.problems = lines;
    live.problems_box.querySelector('pre').textContent = lines.join('\n');
    live.problems_box.hidden = lines.length === 0;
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
    const state = JSON.parse(text);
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

  // A set the page lacks an image of (the stream knew it from another tab)
  // is fetched whole.
  function fetch_whole_set() {
    if (live.fetching) return;
    live.fetching = true;
    fetch('/set.json', { cache: 'no-store' }).then((r) => r.json()).then((whole) => {
      live.fetching = false;
      if (whole.version > live.version) apply_set(whole, true);
    }).catch(() => { live.fetching = false; });
  }

  function apply_set(data, whole = false) {
    if (data.version <= live.version) return;
    const local = [];
    for (let k = 0; k < data.hashes.length; ++k) {
      const hash = data.hashes[k];
      if (!live.hash_index.has(hash)) {
        if (!data.images[k]) return whole ? reload() : fetch_whole_set();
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

  // What the stream says, read here or passed on by the tab that reads it.
  function take_event(type, data) {
    if (type === 'hello') {
      if (data.id !== live.id) return reload();
      live.stopped = false;
      show_status('live');
    } else if (type === 'set') {
      apply_set(data);
    } else if (type === 'problems') {
      show_problems(data.lines);
    } else if (type === 'stopped') {
      live.stopped = true;
      show_status('stopped');
    } else if (type === 'busy') {
      show_status('busy');
    } else if (type === 'lost') {
      if (!live.stopped) show_status('lost');
    }
  }

  function tell_tabs(message) {
    if (live.channel) live.channel.postMessage(message);
  }

  // The others first: taking a set changes it.
  function stream_event(type, data) {
    tell_tabs({ kind: 'event', type, data });
    take_event(type, data);
  }

  // The tab that reads the stream.
  function connect() {
    const source = new EventSource('/events?id=' + encodeURIComponent(live.id) + '&v=' + live.version);
    live.source = source;
    let busy = false;
    for (const type of ['hello', 'set', 'problems', 'stopped', 'busy'])
      source.addEventListener(type, (event) => {
        const data = JSON.parse(event.data);
        if (type === 'hello') live.retry = 0;
        if (type === 'busy') busy = true;
        stream_event(type, data);
      });
    source.onerror = () => {
      source.close();
      if (!busy) stream_event('lost', {});
      live.retry = Math.min(live.retry + 1, 10);
      setTimeout(connect, busy ? start.busy_retry_ms : 200 * live.retry);
    };
  }

  // A tab that joins hears from the reading tab what it may have missed
  // since its page was made.
  function on_message(message) {
    if (message.kind === 'event') {
      take_event(message.type, message.data);
    } else if (message.kind === 'ask' && live.leading) {
      tell_tabs({ kind: 'state', id: live.id, version: live.version, status: live.status, problems: live.problems });
    } else if (message.kind === 'state' && !live.leading) {
      if (message.id !== live.id) return reload();
      live.stopped = message.status === 'stopped';
      show_status(message.status);
      show_problems(message.problems);
      if (message.version > live.version) fetch_whole_set();
    }
  }

  function lead() {
    live.leading = true;
    document.body.dataset.liveLeading = 'true';
    connect();
    // Held until the tab goes.
    return new Promise(() => {});
  }

  function follow() {
    const shared = typeof BroadcastChannel === 'function' && navigator.locks;
    if (!shared) return lead();
    live.channel = new BroadcastChannel(lock_name);
    live.channel.onmessage = (event) => on_message(event.data);
    tell_tabs({ kind: 'ask' });
    navigator.locks.request(lock_name, lead);
  }

  document.addEventListener('DOMContentLoaded', () => {
    build_banner();
    show_status('connecting');
    if (set === null || start === null) return;
    show_problems(start.problems);
    live.id = start.id;
    live.version = start.version;
    start.hashes.forEach((hash, index) => { if (!live.hash_index.has(hash)) live.hash_index.set(hash, index); });
    restore_state();
    document.body.dataset.liveVersion = live.version;
    follow();
  });
})();
