'use strict';
// The plant overview page: a tile per bodymaker from /api/bodymakers, kept live by the
// /api/stream events, and one bodymaker's shift at #/bodymaker/ID. Every text that comes from
// the network goes in through textContent, never as markup.

// ---- Units and formats -------------------------------------------------------------------

// Lengths arrive in thou; the tile shows them in the unit the monitor's screen shows, with the
// monitor's own precision.
const UNITS = {
  thou: { factor: 1, decimals: 0 },
  mm: { factor: 0.0254, decimals: 2 },
  inch: { factor: 0.001, decimals: 3 },
};
const RED_BANNERS = ['Over Spec', 'Under Spec', 'Double Dome'];

function unitOf(state) {
  return state && Object.hasOwn(UNITS, state.unitShown) ? state.unitShown : 'thou';
}

function isNumber(v) {
  return typeof v === 'number' && Number.isFinite(v);
}

function lengthText(thou, unit) {
  if (!isNumber(thou)) return '—';
  const u = UNITS[unit];
  // The monitor rounds thou half up to a whole number.
  if (u.decimals === 0) return String(Math.floor(thou + 0.5));
  return (thou * u.factor).toFixed(u.decimals);
}

function goodShareText(shift) {
  if (!shift || !isNumber(shift.strokes) || !isNumber(shift.inSpec) || shift.strokes <= 0) {
    return '—';
  }
  return (100 * shift.inSpec / shift.strokes).toFixed(1) + ' %';
}

function bannerColour(state) {
  const banners = state && Array.isArray(state.banners) ? state.banners : [];
  if (banners.some((b) => RED_BANNERS.includes(b))) return 'red';
  if (banners.includes('In Spec')) return 'green';
  return 'none';
}

function pad2(n) {
  return String(n).padStart(2, '0');
}

// Local wall time; the date too when it is not today.
function timeText(iso) {
  const t = Date.parse(iso);
  if (!Number.isFinite(t)) return '—';
  const d = new Date(t);
  const hms = `${pad2(d.getHours())}:${pad2(d.getMinutes())}:${pad2(d.getSeconds())}`;
  const now = new Date(serverNow());
  if (d.toDateString() === now.toDateString()) return hms;
  return `${d.getFullYear()}-${pad2(d.getMonth() + 1)}-${pad2(d.getDate())} ${hms}`;
}

function ageText(iso) {
  const t = Date.parse(iso);
  if (!Number.isFinite(t)) return 'never';
  const s = Math.max(0, Math.round((serverNow() - t) / 1000));
  if (s < 60) return `${s} s ago`;
  const m = Math.floor(s / 60);
  if (m < 60) return `${m} min ago`;
  const h = Math.floor(m / 60);
  if (h < 48) return `${h} h ${m % 60} min ago`;
  return `${Math.floor(h / 24)} days ago`;
}

// A time as the service's API takes it: whole seconds, UTC.
function apiTime(ms) {
  return new Date(Math.floor(ms / 1000) * 1000).toISOString().replace('.000Z', 'Z');
}

// The service's clock minus ours, so that ages count from the service's "now".
let clockOffsetMs = 0;
function serverNow() {
  return Date.now() + clockOffsetMs;
}

// ---- Small DOM helpers -------------------------------------------------------------------

function el(tag, className, text) {
  const e = document.createElement(tag);
  if (className) e.className = className;
  if (text !== undefined) e.textContent = text;
  return e;
}

function setText(e, text) {
  if (e.textContent !== text) e.textContent = text;
}

function setData(e, key, value) {
  if (e.dataset[key] !== value) e.dataset[key] = value;
}

// ---- A tile ------------------------------------------------------------------------------

// The elements of one tile, made once and then only updated.
function makeTileView() {
  const root = el('article', 'tile');
  const head = el('div', 'tile-head');
  const name = el('a', 'name');
  const where = el('span', 'where');
  const online = el('span', 'online');
  head.append(name, where, online);
  const lastSeen = el('div', 'last-seen');

  const banner = el('div', 'banner');

  const figures = el('div', 'figures');
  const ot = el('div', 'figure figure-overtravel');
  const overtravel = el('span', 'overtravel');
  const overtravelUnit = el('span', 'unit overtravel-unit');
  const otValue = el('div', 'value');
  otValue.append(overtravel, overtravelUnit);
  ot.append(el('span', 'label', 'overtravel'), otValue);
  const sp = el('div', 'figure figure-speed');
  const speed = el('span', 'speed');
  const spValue = el('div', 'value');
  spValue.append(speed, el('span', 'unit', 'cans/min'));
  sp.append(el('span', 'label', 'speed'), spValue);
  figures.append(ot, sp);

  const stateLine = el('div', 'state-line');
  const state = el('span', 'state');
  const detail = el('span', 'detail');
  stateLine.append(state, detail);

  const facts = el('dl', 'facts');
  const fact = (label, ...values) => {
    const dd = el('dd');
    dd.append(...values);
    facts.append(el('dt', null, label), dd);
  };
  const gap = el('span', 'gap');
  const shiftStrokes = el('span', 'shift-strokes');
  const goodShare = el('span', 'good-share');
  const lastAlarm = el('span', 'last-alarm');
  const lastAlarmTime = el('span', 'last-alarm-time');
  fact('sensor gap', gap);
  fact('this shift', shiftStrokes, el('span', 'small', ' strokes · '), goodShare,
    el('span', 'small', ' in spec'));
  fact('last alarm', lastAlarm, lastAlarmTime);

  root.append(head, lastSeen, banner, figures, stateLine, facts);
  return {
    root, name, where, online, lastSeen, banner, overtravel, overtravelUnit, speed, state,
    detail, gap, shiftStrokes, goodShare, lastAlarm, lastAlarmTime,
  };
}

function renderTile(v, tile) {
  const s = tile.state && typeof tile.state === 'object' ? tile.state : null;
  const stroke = tile.lastStroke || null;
  const colour = bannerColour(s);
  const gapBad = !!s && s.sensorGap === 'bad';

  setData(v.root, 'id', String(tile.id));
  setData(v.root, 'plant', String(tile.plant ?? ''));
  setData(v.root, 'line', String(tile.line ?? ''));
  setData(v.root, 'name', String(tile.name ?? ''));
  setData(v.root, 'online', tile.online ? 'true' : 'false');
  setData(v.root, 'banner', colour);
  setData(v.root, 'alarm', colour === 'red' || gapBad ? 'true' : 'false');

  setText(v.name, String(tile.name ?? '?'));
  v.name.href = `#/bodymaker/${encodeURIComponent(tile.id)}`;
  setText(v.where, `${tile.plant ?? ''} · ${tile.line ?? ''}`);
  setText(v.online, tile.online ? 'online' : 'offline');
  setText(v.lastSeen, tile.online ? '' : `last seen ${ageText(tile.lastSeen)} (${timeText(tile.lastSeen)})`);

  const banners = s && Array.isArray(s.banners) ? s.banners.map(String) : [];
  setText(v.banner, banners.length ? banners.join(' · ') : 'no banner');

  const unit = unitOf(s);
  const thou = s && isNumber(s.lastOvertravel) ? s.lastOvertravel : stroke?.overtravel;
  setText(v.overtravel, lengthText(thou, unit));
  setText(v.overtravelUnit, unit);
  const speed = s && isNumber(s.lastSpeed) ? s.lastSpeed : stroke?.speed;
  setText(v.speed, isNumber(speed) ? String(Math.round(speed)) : '—');

  setText(v.state, s && s.state ? String(s.state) : 'no state yet');
  const detail = s && s.detail ? String(s.detail) : '';
  setText(v.detail, detail);
  v.detail.title = detail;

  const gap = s && (s.sensorGap === 'good' || s.sensorGap === 'bad') ? s.sensorGap : 'none';
  setData(v.gap, 'gap', gap);
  setText(v.gap, gap === 'none' ? 'not judged' : gap);

  const shift = s && s.counters && s.counters.shift ? s.counters.shift : null;
  setText(v.shiftStrokes, shift && isNumber(shift.strokes) ? String(shift.strokes) : '—');
  setText(v.goodShare, goodShareText(shift));

  const alarm = tile.lastAlarm || null;
  setText(v.lastAlarm, alarm && alarm.alarm ? String(alarm.alarm) : 'none');
  setText(v.lastAlarmTime, alarm ? ` ${timeText(alarm.time)}` : '');
}

// ---- The overview ------------------------------------------------------------------------

const tiles = new Map(); // id -> { data, view }
// A browser that keeps no storage (a locked-down kiosk profile) only forgets the choice.
function remembered(key) {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}
function remember(key, value) {
  try {
    localStorage.setItem(key, value);
  } catch {
    // nothing to do: the choice holds until the page is loaded again
  }
}
let alarmsFirst = remembered('alarmsFirst') === 'yes';

function compareTiles(a, b) {
  const key = (t) => [String(t.plant ?? ''), String(t.line ?? ''), String(t.name ?? '')];
  const ka = key(a.data);
  const kb = key(b.data);
  for (let i = 0; i < 3; i++) {
    const c = ka[i].localeCompare(kb[i], undefined, { numeric: true });
    if (c) return c;
  }
  return a.data.id - b.data.id;
}

// Red banners first, then a bad sensor gap.
function alarmRank(entry) {
  if (entry.view.root.dataset.banner === 'red') return 0;
  if (entry.view.root.dataset.alarm === 'true') return 1;
  return 2;
}

let layoutKey = '';
// Puts the tiles into their plant and line groups (and the alarms group on top when asked);
// the tiles' elements move, they are never made again.
function layoutOverview() {
  const entries = [...tiles.values()].sort(compareTiles);
  const alarmed = alarmsFirst ? entries.filter((e) => alarmRank(e) < 2) : [];
  alarmed.sort((a, b) => alarmRank(a) - alarmRank(b) || compareTiles(a, b));
  const rest = entries.filter((e) => !alarmed.includes(e));
  const key = JSON.stringify([...alarmed, null, ...rest]
    .map((e) => (e ? [e.data.id, e.data.plant, e.data.line] : null)));
  if (key === layoutKey) return;
  layoutKey = key;

  const main = document.getElementById('overview');
  const parts = [];
  if (!entries.length) parts.push(document.getElementById('overview-empty'));
  if (alarmed.length) {
    const section = el('section', 'group alarms');
    section.append(el('h2', null, 'Alarms'));
    const grid = el('div', 'tiles');
    grid.append(...alarmed.map((e) => e.view.root));
    section.append(grid);
    parts.push(section);
  }
  let plantSection = null;
  let grid = null;
  let plant = null;
  let line = null;
  for (const e of rest) {
    if (plantSection === null || e.data.plant !== plant) {
      plant = e.data.plant;
      line = null;
      plantSection = el('section', 'group plant');
      plantSection.append(el('h2', null, String(plant ?? '')));
      parts.push(plantSection);
    }
    if (grid === null || e.data.line !== line) {
      line = e.data.line;
      const lineSection = el('section', 'line');
      lineSection.append(el('h3', null, String(line ?? '')));
      grid = el('div', 'tiles');
      lineSection.append(grid);
      plantSection.append(lineSection);
    }
    grid.append(e.view.root);
  }
  main.replaceChildren(...parts);
}

// The newer of two pictures of a bodymaker: a stream event may carry an older one than the
// list that was fetched meanwhile.
function isOlder(tile, than) {
  const a = Date.parse(tile.lastSeen);
  const b = Date.parse(than.lastSeen);
  return Number.isFinite(a) && Number.isFinite(b) && a < b;
}

function applyTile(tile, { force = false } = {}) {
  if (!tile || typeof tile !== 'object' || tile.id === undefined) return;
  let entry = tiles.get(tile.id);
  if (entry && !force && isOlder(tile, entry.data)) return;
  const placed = entry ? entry.data.plant === tile.plant && entry.data.line === tile.line : false;
  if (!entry) {
    entry = { data: tile, view: makeTileView() };
    tiles.set(tile.id, entry);
    // The whole tile opens the bodymaker's page; its name stays the link for the keyboard.
    const root = entry.view.root;
    root.classList.add('tile-opens');
    root.addEventListener('click', (e) => {
      if (!e.target.closest('a')) location.hash = `#/bodymaker/${encodeURIComponent(root.dataset.id)}`;
    });
  }
  const before = alarmRank(entry);
  entry.data = tile;
  renderTile(entry.view, tile);
  if (!placed || (alarmsFirst && alarmRank(entry) !== before)) layoutOverview();
  if (shown && shown.id === tile.id) showBodymakerTile(tile);
}

function refreshAges() {
  for (const entry of tiles.values()) renderTile(entry.view, entry.data);
  if (shown) {
    const entry = tiles.get(shown.id);
    if (entry) renderTile(shown.view, entry.data);
  }
}

// ---- The live stream ---------------------------------------------------------------------

let listLoaded = false;
let pending = []; // stream events that came before the list

let streamOpen = false;
let brokerLost = null; // why the service lost the plant's broker, or null

function setLink(state, text) {
  const link = document.getElementById('link');
  setData(link, 'link', state);
  setText(link, text);
}

// Tiles are only as fresh as the service's own link to the broker: say when it is gone.
function applyBroker(broker) {
  if (!broker || typeof broker.connected !== 'boolean') return;
  brokerLost = broker.connected ? null : String(broker.text || 'not connected');
  if (brokerLost !== null) setLink('down', `no broker: ${brokerLost}`);
  else if (streamOpen) setLink('live', 'live');
}

async function loadList() {
  const answer = await fetchJson('/api/bodymakers');
  if (!answer) return;
  const now = Date.parse(answer.now);
  if (Number.isFinite(now)) clockOffsetMs = now - Date.now();
  applyBroker(answer.broker);
  const list = Array.isArray(answer.bodymakers) ? answer.bodymakers : [];
  for (const tile of list) applyTile(tile, { force: true });
  const again = listLoaded;
  listLoaded = true;
  const queued = pending;
  pending = [];
  for (const [type, data] of queued) handleStreamEvent(type, data);
  layoutOverview();
  route();
  // Strokes and events that came while the stream was away.
  if (again && shown && tiles.has(shown.id)) loadBodymakerData(tiles.get(shown.id).data);
}

function handleStreamEvent(type, data) {
  if (!listLoaded) {
    pending.push([type, data]);
    return;
  }
  if (type === 'bodymaker') applyTile(data);
  else if (type === 'strokes') addStrokes(data);
  else if (type === 'event') addEvents(data ? [data] : [], true);
  else if (type === 'broker') applyBroker(data);
}

function parseEvent(message) {
  try {
    return JSON.parse(message.data);
  } catch {
    return null;
  }
}

function startStream() {
  const stream = new EventSource('/api/stream');
  // Each (re)connection fetches the list again: what changed while the stream was away is in it.
  stream.addEventListener('open', () => {
    streamOpen = true;
    if (brokerLost === null) setLink('live', 'live');
    loadList();
  });
  stream.addEventListener('error', () => {
    streamOpen = false;
    setLink('down', 'reconnecting');
  });
  for (const type of ['bodymaker', 'strokes', 'event', 'broker']) {
    stream.addEventListener(type, (message) => {
      const data = parseEvent(message);
      if (data) handleStreamEvent(type, data);
    });
  }
}

// A JSON answer, or null (and the link says why) when the service could not give one.
async function fetchJson(url) {
  try {
    const response = await fetch(url, { cache: 'no-store' });
    if (!response.ok) {
      setLink('down', `${url}: ${response.status}`);
      return null;
    }
    return await response.json();
  } catch {
    setLink('down', 'service unreachable');
    return null;
  }
}

// ---- One bodymaker's page ----------------------------------------------------------------

// What the bodymaker page shows: null on the overview.
let shown = null;

function route() {
  const match = /^#\/bodymaker\/(\d+)$/.exec(location.hash);
  const overview = document.getElementById('overview');
  const page = document.getElementById('bodymaker');
  if (!match) {
    shown = null;
    overview.hidden = false;
    page.hidden = true;
    return;
  }
  const id = Number(match[1]);
  overview.hidden = true;
  page.hidden = false;
  if (!listLoaded) return;  // the list's arrival routes again
  if (shown && shown.id === id) return;
  openBodymaker(id);
}

function openBodymaker(id) {
  const entry = tiles.get(id);
  const missing = document.getElementById('bodymaker-missing');
  const body = document.getElementById('bodymaker-body');
  if (!entry) {
    shown = null;
    missing.hidden = false;
    body.hidden = true;
    setText(missing, `There is no bodymaker ${id}.`);
    return;
  }
  missing.hidden = true;
  body.hidden = false;
  const view = makeTileView();
  view.root.classList.add('tile-wide');
  document.getElementById('bodymaker-tile').replaceChildren(view.root);
  shown = {
    id, view, strokes: [], seqs: new Set(), events: [], eventIds: new Set(),
    shiftStart: null, from: 0, loading: 0,
  };
  document.getElementById('events').replaceChildren();
  showBodymakerTile(entry.data);
}

function shiftStartOf(tile) {
  const c = tile.state && tile.state.counters;
  const t = c ? Date.parse(c.shiftStart) : NaN;
  return Number.isFinite(t) ? t : null;
}

function showBodymakerTile(tile) {
  renderTile(shown.view, tile);
  document.title = `${tile.name ?? '?'}: overtravel`;
  setText(document.getElementById('overtravel-unit'), unitOf(tile.state));
  // A new shift starts the trends again.
  const shiftStart = shiftStartOf(tile);
  if (shown.loading === 0 || shiftStart !== shown.shiftStart) {
    shown.shiftStart = shiftStart;
    loadBodymakerData(tile);
  }
  scheduleCharts();
}

async function loadBodymakerData(tile) {
  const id = tile.id;
  const load = ++shown.loading;
  shown.from = shown.shiftStart ?? serverNow() - 8 * 3600 * 1000;
  shown.strokes = [];
  shown.seqs = new Set();
  const from = apiTime(shown.from);
  const base = `/api/bodymakers/${encodeURIComponent(id)}/strokes?from=${encodeURIComponent(from)}`;
  document.getElementById('csv-link').href = `${base}&format=csv`;
  const [strokes, events] = await Promise.all([
    fetchJson(base),
    fetchJson(`/api/events?bodymaker=${encodeURIComponent(id)}&limit=200`),
  ]);
  if (!shown || shown.id !== id || shown.loading !== load) return;  // the user moved on
  if (strokes && Array.isArray(strokes.strokes)) addStrokes({ bodymaker: id, strokes: strokes.strokes });
  if (events && Array.isArray(events.events)) addEvents(events.events, false);
  scheduleCharts();
}

// Strokes may come twice (the stream and the list, or the monitor's delivery again): the
// seq decides.
function addStrokes(batch) {
  if (!shown || !batch || batch.bodymaker !== shown.id || !Array.isArray(batch.strokes)) return;
  let outOfOrder = false;
  for (const k of batch.strokes) {
    if (!k || !isNumber(k.seq) || shown.seqs.has(k.seq)) continue;
    const t = Date.parse(k.time);
    if (!Number.isFinite(t) || t < shown.from) continue;
    const last = shown.strokes[shown.strokes.length - 1];
    if (last && k.seq < last.seq) outOfOrder = true;
    shown.seqs.add(k.seq);
    shown.strokes.push({
      seq: k.seq, t, overtravel: k.overtravel, speed: k.speed, restVolts: k.restVolts,
    });
  }
  if (outOfOrder) shown.strokes.sort((a, b) => a.seq - b.seq);
  scheduleCharts();
}

const MAX_EVENTS = 200;

function eventRow(e) {
  const tr = el('tr');
  const value = isNumber(e.value) ? `${e.value.toFixed(3)} V` : '';
  const cells = [timeText(e.time), e.kind, e.action, e.detail, e.stroke ?? '', value];
  for (const c of cells) tr.append(el('td', null, String(c ?? '')));
  tr.dataset.kind = String(e.kind ?? '');
  return tr;
}

// Events newest first, as the API lists them.
function addEvents(list, live) {
  if (!shown) return;
  const fresh = list.filter((e) => e && (!live || e.bodymaker === shown.id) &&
    isNumber(e.id) && !shown.eventIds.has(e.id));
  if (!fresh.length) {
    updateEventsEmpty();
    return;
  }
  for (const e of fresh) shown.eventIds.add(e.id);
  shown.events = shown.events.concat(fresh)
    .sort((a, b) => Date.parse(b.time) - Date.parse(a.time) || b.id - a.id)
    .slice(0, MAX_EVENTS);
  document.getElementById('events').replaceChildren(...shown.events.map(eventRow));
  updateEventsEmpty();
}

function updateEventsEmpty() {
  const none = !shown || shown.events.length === 0;
  document.getElementById('events-empty').hidden = !none;
  document.getElementById('events-table').hidden = none;
}

// ---- Charts ------------------------------------------------------------------------------

let chartsQueued = false;
// At most one drawing a frame, however many strokes come.
function scheduleCharts() {
  if (chartsQueued) return;
  chartsQueued = true;
  requestAnimationFrame(() => {
    chartsQueued = false;
    drawCharts();
  });
}

function drawCharts() {
  if (!shown) return;
  const entry = tiles.get(shown.id);
  const state = entry && entry.data.state;
  const unit = unitOf(state);
  const factor = UNITS[unit].factor;
  const ks = shown.strokes;
  // Up to now, from the shift's start or from its first stroke when the monitor came later
  // (hours of nothing would squeeze the strokes into the right edge); a minute at least.
  const to = Math.max(serverNow(), ks.length ? ks[ks.length - 1].t : 0);
  const first = ks.length ? Math.min(ks[0].t, to - 60_000) : shown.from;
  const span = { from: Math.max(shown.from, first), to };
  const limits = state && state.limits;
  const band = limits && isNumber(limits.top) && isNumber(limits.low)
    ? { low: limits.low * factor, high: limits.top * factor } : null;
  const series = (key, scale = 1) => ks.filter((k) => isNumber(k[key]))
    .map((k) => ({ t: k.t, v: k[key] * scale }));
  drawChart(document.getElementById('overtravel-chart'), series('overtravel', factor),
    { ...span, band, minSpan: 10 * factor, colour: '#4fc3f7' });
  drawChart(document.getElementById('speed-chart'), series('speed'),
    { ...span, band: null, minSpan: 20, colour: '#ffd54f' });
  drawChart(document.getElementById('rest-chart'), series('restVolts'),
    { ...span, band: null, minSpan: 0.2, colour: '#ce93d8' });
  setText(document.getElementById('stroke-count'), `${ks.length} strokes since ${timeText(new Date(shown.from).toISOString())}`);
}

// A step of 1, 2 or 5 times a power of ten, near span / count.
function niceStep(span, count) {
  const raw = span / Math.max(1, count);
  const power = 10 ** Math.floor(Math.log10(raw));
  for (const m of [1, 2, 5, 10]) if (m * power >= raw) return m * power;
  return 10 * power;
}

const TIME_STEPS = [10, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200, 14400].map((s) => s * 1000);

// series: [{t, v}] oldest first. Draws the band first, the values over it; columns of many
// strokes draw as their lowest to highest value, those out of the band in red.
function drawChart(canvas, series, o) {
  const css = getComputedStyle(canvas);
  const w = canvas.clientWidth;
  const h = canvas.clientHeight;
  if (!w || !h) return;
  const dpr = window.devicePixelRatio || 1;
  canvas.width = Math.round(w * dpr);
  canvas.height = Math.round(h * dpr);
  const g = canvas.getContext('2d');
  g.setTransform(dpr, 0, 0, dpr, 0, 0);
  const fontSize = 14;
  const text = css.getPropertyValue('--chart-text').trim() || '#ddd';
  const grid = css.getPropertyValue('--chart-grid').trim() || '#333';
  g.font = `${fontSize}px sans-serif`;

  // The value axis covers the values and the band.
  let lo = Infinity;
  let hi = -Infinity;
  for (const p of series) {
    if (p.v < lo) lo = p.v;
    if (p.v > hi) hi = p.v;
  }
  if (o.band) {
    lo = Math.min(lo, o.band.low);
    hi = Math.max(hi, o.band.high);
  }
  if (!Number.isFinite(lo)) {
    lo = 0;
    hi = 1;
  }
  // A steady value sits in the middle of a span that shows it is steady.
  if (hi - lo < o.minSpan) {
    const middle = (hi + lo) / 2;
    lo = middle - o.minSpan / 2;
    hi = middle + o.minSpan / 2;
  }
  const yStep = niceStep(hi - lo, Math.max(2, Math.floor(h / 50)));
  lo = Math.floor(lo / yStep) * yStep;
  hi = Math.ceil(hi / yStep) * yStep;
  const decimals = Math.max(0, -Math.floor(Math.log10(yStep) + 1e-9));

  const left = Math.ceil(Math.max(g.measureText(hi.toFixed(decimals)).width,
    g.measureText(lo.toFixed(decimals)).width)) + 16;
  const plot = { x: left, y: 10, w: Math.max(10, w - left - 12), h: Math.max(10, h - 10 - 28) };
  const t0 = o.from;
  const t1 = Math.max(o.to, o.from + 1000);
  const x = (t) => plot.x + (t - t0) / (t1 - t0) * plot.w;
  const y = (v) => plot.y + plot.h - (v - lo) / (hi - lo) * plot.h;

  g.clearRect(0, 0, w, h);
  if (o.band) {
    g.fillStyle = 'rgba(76, 175, 80, 0.22)';
    g.fillRect(plot.x, y(o.band.high), plot.w, y(o.band.low) - y(o.band.high));
  }

  // The value axis: grid lines and labels.
  g.strokeStyle = grid;
  g.lineWidth = 1;
  g.fillStyle = text;
  g.textAlign = 'right';
  g.textBaseline = 'middle';
  for (let v = lo, n = 0; v <= hi + yStep / 2 && n < 100; v += yStep, n++) {
    const yy = Math.round(y(v)) + 0.5;
    g.beginPath();
    g.moveTo(plot.x, yy);
    g.lineTo(plot.x + plot.w, yy);
    g.stroke();
    g.fillText(v.toFixed(decimals), plot.x - 8, yy);
  }

  // The time axis: local clock times on round steps.
  const step = TIME_STEPS.find((s) => (t1 - t0) / s <= plot.w / 110) ?? TIME_STEPS.at(-1);
  const zone = new Date(t0).getTimezoneOffset() * 60_000;
  g.textAlign = 'center';
  g.textBaseline = 'top';
  for (let t = Math.ceil((t0 - zone) / step) * step + zone, n = 0; t <= t1 && n < 200; t += step, n++) {
    const xx = Math.round(x(t)) + 0.5;
    g.beginPath();
    g.moveTo(xx, plot.y);
    g.lineTo(xx, plot.y + plot.h);
    g.stroke();
    const d = new Date(t);
    const label = `${pad2(d.getHours())}:${pad2(d.getMinutes())}` +
      (step < 60_000 ? `:${pad2(d.getSeconds())}` : '');
    g.fillText(label, xx, plot.y + plot.h + 6);
  }
  g.strokeRect(plot.x + 0.5, plot.y + 0.5, plot.w - 1, plot.h - 1);

  if (!series.length) {
    g.textAlign = 'center';
    g.textBaseline = 'middle';
    g.fillText('no strokes yet', plot.x + plot.w / 2, plot.y + plot.h / 2);
    canvas.dataset.points = '0';
    return;
  }

  // Columns of one pixel: first, lowest, highest and last value of each.
  const columns = [];
  for (const p of series) {
    const c = Math.min(plot.w - 1, Math.max(0, Math.floor(x(p.t) - plot.x)));
    const col = columns.at(-1);
    if (col && col.c === c) {
      col.min = Math.min(col.min, p.v);
      col.max = Math.max(col.max, p.v);
      col.last = p.v;
      col.tLast = p.t;
    } else {
      columns.push({ c, first: p.v, min: p.v, max: p.v, last: p.v, tFirst: p.t, tLast: p.t });
    }
  }
  g.save();
  g.beginPath();
  g.rect(plot.x, plot.y, plot.w, plot.h);
  g.clip();
  g.strokeStyle = o.colour;
  g.lineWidth = 2;
  g.beginPath();
  let previous = null;
  for (const col of columns) {
    const xx = plot.x + col.c + 0.5;
    // A stop of more than a minute leaves a gap in the line.
    if (!previous || col.tFirst - previous.tLast > 60_000) g.moveTo(xx, y(col.first));
    else g.lineTo(xx, y(col.first));
    if (col.max !== col.min) {
      g.lineTo(xx, y(col.min));
      g.lineTo(xx, y(col.max));
    }
    g.lineTo(xx, y(col.last));
    previous = col;
  }
  g.stroke();
  if (o.band) {
    g.fillStyle = '#ff5252';
    for (const col of columns) {
      for (const v of [col.min, col.max]) {
        if (v > o.band.high || v < o.band.low) g.fillRect(plot.x + col.c - 2, y(v) - 2, 5, 5);
      }
    }
  }
  g.restore();
  canvas.dataset.points = String(series.length);
}

// ---- Start -------------------------------------------------------------------------------

function tick() {
  setText(document.getElementById('clock'), timeText(new Date(serverNow()).toISOString()));
}

function start() {
  const box = document.getElementById('alarms-first');
  box.checked = alarmsFirst;
  box.addEventListener('change', () => {
    alarmsFirst = box.checked;
    remember('alarmsFirst', alarmsFirst ? 'yes' : 'no');
    layoutOverview();
  });
  window.addEventListener('hashchange', route);
  window.addEventListener('resize', scheduleCharts);
  route();
  startStream();
  tick();
  setInterval(tick, 1000);
  // Offline ages and the time axis move on by themselves.
  setInterval(() => {
    refreshAges();
    scheduleCharts();
  }, 5000);
}

start();
