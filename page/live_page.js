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
    notices: [],
    redrawn: '',     // the status line's news of the last set
    stopped_at: '',
  };

  const status_texts = {
    connecting: 'Connecting to the program…',
    live: '',
    lost: 'The connection to the program is lost; trying again…',
    stopped: () => 'The program has stopped at ' + live.stopped_at + '. The page stays as it was, and picks up a ' +
      'new watcher on port ' + location.port + ' when one starts.',
    busy: 'The program already sends its sets to as many browsers as it takes: this page is not updated. ' +
      'Close its page in another browser; this one tries again every few seconds.',
  };

  function element(tag, id) {
    const e = document.createElement(tag);
    if (id) e.id = id;
    return e;
  }

  function clock() {
    return new Date().toLocaleTimeString('en-GB', { hour12: false });
  }

  function build_banner() {
    const box = element('div', 'live');
    const status = element('p', 'live-status');
    status.setAttribute('role', 'status');
    const problems = element('section', 'live-problems');
    problems.setAttribute('role', 'alert');
    const heading = element('h2');
    const lines = element('pre');
    lines.className = 'lines';
    problems.append(heading, lines, element('div', 'live-problem-groups'));
    const notices = element('ul', 'live-notices');
    notices.setAttribute('aria-label', 'Notices of the run');
    box.append(status, problems, notices);
    document.getElementById('controls').append(box);
    live.box = box;
    live.status_line = status;
    live.problems_box = problems;
    live.notice_list = notices;
    live.line = document.getElementById('status');
  }

  function show_banner() {
    live.box.hidden = live.status_line.hidden && live.problems_box.hidden && live.notice_list.hidden;
  }

  // The status line: connected and what the last set changed, or not.
  function show_line() {
    const state = live.status;
    const text = state === 'live' ? 'live · ' + live.redrawn
      : state === 'stopped' ? 'stopped · ' + live.stopped_at + ' · a new watcher on port ' + location.port +
        ' is picked up when one starts'
      : state === 'connecting' ? 'connecting…'
      : state === 'busy' ? 'not connected · the program serves as many browsers as it takes; trying again'
      : 'not connected · trying again…';
    live.line.textContent = text;
    live.line.dataset.state = state;
  }

  function show_status(status) {
    live.status = status;
    const text = typeof status_texts[status] === 'function' ? status_texts[status]() : status_texts[status];
    live.status_line.textContent = text;
    live.status_line.hidden = !text;
    document.body.dataset.liveStatus = status;
    show_line();
    show_banner();
  }

  // What a problem line is about, for grouping lines alike: the sources
  // named in another case, else the problem with the file and any hint
  // in brackets left out.
  function problem_kind(line) {
    const m = /^cursors: (.*?): (.*)$/.exec(line);
    if (!m) return { key: line, file: '' };
    if (/names are case-sensitive\)$/.test(m[2])) {
      const there = /there is (?:.*\/)?([^/;:]+): names are case-sensitive\)$/.exec(m[2]);
      return { key: 'case', file: there ? there[1] : m[1] };
    }
    return { key: m[2].replace(/ \(.*\)$/, ''), file: m[1] };
  }

  function group_heading(key, group) {
    const files = group.map((g) => g.file);
    const shown = files.slice(0, 3).join(', ') + (files.length > 3 ? ', …' : '');
    if (key === 'case') return group.length + ' sources named in another case: ' + shown + ': names are case-sensitive';
    return group.length + ' files: ' + key + ': ' + shown;
  }

  // Lines of one kind are grouped under one heading (closed when long);
  // the others are listed as they are.
  function show_problems(lines) {
    live.problems = lines;
    const groups = new Map();
    for (const line of lines) {
      const kind = problem_kind(line);
      if (!groups.has(kind.key)) groups.set(kind.key, []);
      groups.get(kind.key).push({ line, file: kind.file });
    }
    const single = [];
    const grouped = [];
    for (const [key, group] of groups) {
      if (group.length === 1) {
        single.push(group[0].line);
        continue;
      }
      const details = element('details');
      details.className = 'problem-group';
      details.open = group.length <= 3;
      const summary = element('summary');
      summary.textContent = group_heading(key, group);
      const pre = element('pre');
      pre.textContent = group.map((g) => g.line).join('\n');
      details.append(summary, pre);
      grouped.push(details);
    }
    live.problems_box.querySelector('h2').textContent = set && set.gadgets.length === 0
      ? 'No set yet: the sources have problems. Mend what these lines say and save; the set shows as soon as a run draws it.'
      : (lines.length === 1 ? 'The sources have a problem' : 'The sources have ' + lines.length + ' problems') +
        '; the last good set stays on show.';
    const pre = live.problems_box.querySelector('pre.lines');
    pre.textContent = single.join('\n');
    pre.hidden = single.length === 0;
    live.problems_box.querySelector('#live-problem-groups').replaceChildren(...grouped);
    live.problems_box.hidden = lines.length === 0;
    document.body.dataset.liveProblems = lines.length;
    show_banner();
  }

  function range_text(frames) {
    const parts = [];
    for (let i = 0; i < frames.length;) {
      let j = i;
      while (j + 1 < frames.length && frames[j + 1] === frames[j] + 1) ++j;
      parts.push(j > i ? frames[i] + '–' + frames[j] : String(frames[i]));
      i = j + 1;
    }
    return (frames.length === 1 ? 'frame ' : 'frames ') + parts.join(', ');
  }

  // A large source's part of a badge: "circle is 150 × 150".
  function large_text(notice) {
    const m = /: (\d+) x (\d+) pixels/.exec(notice.text);
    const name = notice.source.replace(/^images\//, '').replace(/\.(tga|png)$/, '');
    return name + ' is ' + (m ? m[1] + ' × ' + m[2] : 'large');
  }

  // The sources of a card's cursor, where the page knows them.
  function sources_of(name) {
    const gadget = set.gadgets.find((g) => g.name === name);
    return gadget && gadget.sources ? gadget.sources : null;
  }

  function feeds(notice, name) {
    const sources = sources_of(name);
    return sources !== null && sources.some((s) => notice.source.replace(/^images\//, '').replace(/\.(tga|png)$/, '') === s);
  }

  // What a notice says on a card: what happened and what to do.
  function badge_text(notice, name, large) {
    if (notice.kind === 'cut_frames') {
      const mine = large.filter((l) => sources_of(name) === null || feeds(l, name));
      return range_text(notice.frames) + ' cut at the canvas edge' +
        (mine.length ? ': ' + mine.map(large_text).join(', ') + ', larger than the canvas' : '') +
        ' — keep the drawing within 128 × 128';
    }
    if (notice.kind === 'soft_pixels') {
      const m = /: (\d+) partly transparent pixels?/.exec(notice.text);
      return notice.source + ': ' + (m ? m[1] + ' ' : '') + 'partly transparent pixels drawn opaque here — ' +
        'make each pixel clear or opaque';
    }
    if (notice.kind === 'missing_image') return notice.source + ' is not in the folder — put it back';
    if (notice.kind === 'large_source') return large_text(notice) + ', larger than the 128 × 128 canvas — make it smaller';
    return notice.text;
  }

  const card_kinds = ['cut_frames', 'soft_pixels', 'missing_image', 'large_source'];

  // Each notice on the cards it concerns as a badge; the rest in the
  // banner. A large source goes on the cards it feeds where the page knows
  // them, else into the banner.
  function show_notices(notices) {
    live.notices = notices;
    const large = notices.filter((n) => n.kind === 'large_source');
    const badges = new Map();
    const rest = [];
    const known = set.gadgets.some((g) => g.sources);
    const cut = (name) => notices.some((n) => n.kind === 'cut_frames' && n.cursors.includes(name));
    for (const notice of notices) {
      let names = card_kinds.includes(notice.kind) ? notice.cursors : [];
      if (notice.kind === 'large_source')
        names = known ? set.gadgets.filter((g) => feeds(notice, g.name) && !cut(g.name)).map((g) => g.name) : [];
      const shown = names.filter((name) => document.querySelector('#cards .card[data-name="' + name + '"]'));
      const told_by_cut = notice.kind === 'large_source' && known && set.gadgets.some((g) => feeds(notice, g.name));
      if (shown.length === 0 && !told_by_cut) rest.push(notice);
      for (const name of shown) {
        if (!badges.has(name)) badges.set(name, []);
        badges.get(name).push(notice);
      }
    }
    for (const root of document.querySelectorAll('#cards .card')) {
      const list = root.querySelector('.badges');
      const mine = badges.get(root.dataset.name) || [];
      // The sources of one card with soft pixels, in one badge.
      const soft = mine.filter((n) => n.kind === 'soft_pixels');
      const shown = soft.length > 1 ? mine.filter((n) => n.kind !== 'soft_pixels') : mine;
      const items = shown.map((notice) => {
        const badge = element('li');
        badge.className = 'badge';
        badge.dataset.kind = notice.kind;
        badge.textContent = badge_text(notice, root.dataset.name, large);
        badge.title = 'cursors: ' + notice.text;
        return badge;
      });
      if (soft.length > 1) {
        const badge = element('li');
        badge.className = 'badge';
        badge.dataset.kind = 'soft_pixels';
        const counts = soft.map((n) => {
          const m = /: (\d+) partly transparent/.exec(n.text);
          return n.source.replace(/^images\//, '') + (m ? ' (' + m[1] + ')' : '');
        });
        badge.textContent = 'partly transparent pixels drawn opaque here: ' + counts.join(', ') +
          ' — make each pixel clear or opaque';
        badge.title = soft.map((n) => 'cursors: ' + n.text).join('\n');
        items.push(badge);
      }
      list.replaceChildren(...items);
      list.hidden = mine.length === 0;
      root.dataset.notices = mine.length;
    }
    live.notice_list.replaceChildren(...rest.map((notice) => {
      const item = element('li');
      item.dataset.kind = notice.kind;
      item.textContent = 'cursors: ' + notice.text;
      return item;
    }));
    live.notice_list.hidden = rest.length === 0;
    document.body.dataset.liveNotices = notices.length;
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

  // Whether the source strip can show the new sources as it is: the same
  // sources, each with a picture or without one as before.
  function same_sources(sources) {
    const old = set.sources || [];
    return sources.length === old.length &&
      sources.every((s, i) => s.name === old[i].name && (s.url === undefined) === (old[i].url === undefined) &&
        s.problem === old[i].problem);
  }

  // A changed source is shown and marked changed.
  function update_sources(sources) {
    sources.forEach((sprite, i) => {
      if (sprite.url === undefined || sprite.url === set.sources[i].url) return;
      set.sources[i] = sprite;
      const item = document.querySelector('#sources .source[data-source="' + sprite.name + '"]');
      if (!item) return;
      const img = item.querySelector('img');
      img.src = sprite.url;
      img.style.setProperty('--sw', sprite.w);
      img.style.setProperty('--sh', sprite.h);
      item.classList.add('source-changed');
      item.dataset.changed = live.version;
      // The strip alone scrolls, to the changed source.
      const strip = item.parentNode;
      const left = item.offsetLeft - strip.offsetLeft;
      if (left < strip.scrollLeft || left + item.offsetWidth > strip.scrollLeft + strip.clientWidth)
        strip.scrollLeft = left - (strip.clientWidth - item.offsetWidth) / 2;
    });
  }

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
    keep_before(root, set.gadgets[n]);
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

  // Before and after: a changed card keeps the frames it showed before the
  // change (the first change since it was last dismissed) and can show
  // them in place of the new ones (A/B) or over them (onion skin).
  function keep_before(root, gadget) {
    if (!root.dataset.before) root.dataset.before = JSON.stringify(gadget.frames.map((f) => f.image));
    let bar = root.querySelector('.before-after');
    if (!bar) {
      bar = document.getElementById('before-after-template').content.firstElementChild.cloneNode(true);
      for (const radio of bar.querySelectorAll('.ab input')) radio.name = 'ab-' + root.id;
      root.querySelector('.views').after(bar);
      const onion = root.querySelector('.onion-frame') || element('img');
      onion.className = 'onion-frame';
      onion.alt = '';
      root.querySelector('.box').append(onion);
      bar.querySelector('.ab').addEventListener('change', () => show_before(root));
      bar.querySelector('.onion').addEventListener('change', () => show_before(root));
      bar.querySelector('.onion-opacity').addEventListener('input', () => show_before(root));
      bar.querySelector('.dismiss').addEventListener('click', () => {
        delete root.dataset.before;
        delete root.dataset.showing;
        root.querySelector('.onion-frame').remove();
        bar.remove();
        root.querySelector('img.frame').style.visibility = '';
      });
      new MutationObserver(() => show_before(root)).observe(root, { attributes: true, attributeFilter: ['data-frame'] });
    }
    show_before(root);
  }

  function show_before(root) {
    const bar = root.querySelector('.before-after');
    if (!bar || !root.dataset.before) return;
    const before = JSON.parse(root.dataset.before);
    const image = set.images[before[Number(root.dataset.frame)]];
    const ab = bar.querySelector('.ab input:checked').value;
    const onion = bar.querySelector('.onion').checked && ab === 'after';
    const opacity = Number(bar.querySelector('.onion-opacity').value) / 100;
    const over = root.querySelector('.onion-frame');
    over.src = image;
    over.hidden = !(ab === 'before' || onion);
    over.style.opacity = ab === 'before' ? 1 : opacity;
    root.querySelector('img.frame').style.visibility = ab === 'before' ? 'hidden' : '';
    root.dataset.showing = ab === 'before' ? 'before' : onion ? 'onion' : 'after';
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
    if (!same_layout(data.gadgets) || !same_sources(data.sources || [])) return reload();
    update_sources(data.sources || []);
    const changed = [];
    data.gadgets.forEach((gadget, n) => {
      for (const f of gadget.frames) f.image = local[f.image];
      const old = set.gadgets[n].frames;
      if (gadget.frames.some((f, i) => frame_fields.some((k) => f[k] !== old[i][k]))) {
        update_card(n, gadget);
        changed.push(gadget.name);
      }
    });
    live.redrawn = 'redrawn ' + clock() + ': ' + (changed.length ? changed.join(', ') : 'nothing changed');
    show_line();
    show_notices(live.notices);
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
    } else if (type === 'notices') {
      show_notices(data.notices);
    } else if (type === 'stopped') {
      live.stopped = true;
      live.stopped_at = clock();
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
    for (const type of ['hello', 'set', 'problems', 'notices', 'stopped', 'busy'])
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
      tell_tabs({ kind: 'state', id: live.id, version: live.version, status: live.status, problems: live.problems,
        notices: live.notices, redrawn: live.redrawn, stopped_at: live.stopped_at });
    } else if (message.kind === 'state' && !live.leading) {
      if (message.id !== live.id) return reload();
      live.stopped = message.status === 'stopped';
      live.redrawn = message.redrawn;
      live.stopped_at = message.stopped_at;
      show_status(message.status);
      show_problems(message.problems);
      show_notices(message.notices);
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
    live.redrawn = 'connected ' + clock();
    show_status('connecting');
    if (set === null || start === null) return;
    show_problems(start.problems);
    show_notices(start.notices || []);
    live.id = start.id;
    live.version = start.version;
    start.hashes.forEach((hash, index) => { if (!live.hash_index.has(hash)) live.hash_index.set(hash, index); });
    restore_state();
    document.body.dataset.liveVersion = live.version;
    follow();
  });
})();
