#!/usr/bin/env node
// The plant overview page in a real headless Chromium, fed by the real service, a real
// Mosquitto broker and three real monitors on the simulated board, in virtual time:
//   - each tile shows what the broker carried in its bodymaker's latest state;
//   - a monitor entering Over Spec turns its tile red within a second of the state message that
//     first carries "Over Spec" (both instants on this machine's clock);
//   - a monitor killed outright shows offline (the broker's last will);
//   - "alarms first" puts the red tile first and is remembered;
//   - the bodymaker page draws its three charts, lists its events and takes new strokes live;
//   - the page says so when the service loses the broker;
//   - nothing is written to the page's console and no script error happens, the whole time.
//
// Usage: node overview_test.mjs --monitor OVERTRAVEL --service OVERTRAVEL_PLANT --shots DIR
//        [--chromium PATH] (default $CHROMIUM, else /usr/bin/chromium)
// Exit: 0 passed, 1 failed, 77 skipped (Chromium cannot start or puppeteer-core is missing).

import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';

const SKIP = 77;

// ---- Arguments and outcome ---------------------------------------------------------------

function parseArgs(argv) {
  const args = { chromium: process.env.CHROMIUM || '/usr/bin/chromium' };
  for (let i = 0; i < argv.length; i += 2) {
    const key = argv[i].replace(/^--/, '');
    if (!['monitor', 'service', 'shots', 'chromium'].includes(key) || argv[i + 1] === undefined) {
      usage(`unknown or incomplete argument: ${argv[i]}`);
    }
    args[key] = argv[i + 1];
  }
  for (const key of ['monitor', 'service', 'shots']) if (!args[key]) usage(`--${key} is missing`);
  return args;
}

function usage(why) {
  console.error(`overview_test: ${why}`);
  console.error('usage: node overview_test.mjs --monitor PATH --service PATH --shots DIR [--chromium PATH]');
  process.exit(2);
}

class Failure extends Error {}
function check(ok, message) {
  if (!ok) throw new Failure(message);
}

const started = Date.now();
function note(text) {
  console.log(`[${((Date.now() - started) / 1000).toFixed(1).padStart(5)} s] ${text}`);
}

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Polls fn until it gives a truthy value, for at most ms; the value, or a Failure.
async function waitFor(what, ms, fn) {
  const end = Date.now() + ms;
  for (;;) {
    const value = await fn();
    if (value) return value;
    if (Date.now() > end) throw new Failure(`waited ${ms} ms for ${what}`);
    await sleep(50);
  }
}

// ---- Children: all of them end with the test ---------------------------------------------

const children = [];
// What the page said or failed at, whenever it happened: each one fails the test.
const problems = [];

function startChild(name, command, args, options = {}) {
  const log = options.log ? fs.openSync(options.log, 'w') : 'ignore';
  const child = spawn(command, args, {
    env: { ...process.env, ...options.env },
    stdio: ['ignore', options.pipe ? 'pipe' : log, log],
  });
  child.label = name;
  child.exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  child.on('error', () => {});  // a program that cannot start exits 255 too: its log says why
  child.gone = false;
  child.exited.then(() => { child.gone = true; });
  children.push(child);
  return child;
}

// How it ended: { code, signal }, or { late: true } when it would not end.
async function stopChild(child, signal = 'SIGTERM') {
  if (!child.gone) {
    child.kill(signal);
    const ended = await Promise.race([child.exited.then(() => true), sleep(3000).then(() => false)]);
    if (!ended) {
      child.kill('SIGKILL');
      await Promise.race([child.exited, sleep(2000)]);
      return { late: true };
    }
  }
  return child.exited;
}

async function stopAll() {
  await Promise.all(children.map((c) => stopChild(c)));
}

// Should the test itself be ended, its children go with it.
process.on('exit', () => {
  for (const c of children) if (!c.gone) c.kill('SIGKILL');
});
for (const signal of ['SIGINT', 'SIGTERM', 'SIGHUP']) {
  process.on(signal, () => process.exit(1));
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

function canConnect(port) {
  return new Promise((resolve) => {
    const socket = net.connect(port, '127.0.0.1');
    socket.on('connect', () => { socket.destroy(); resolve(true); });
    socket.on('error', () => resolve(false));
  });
}

function which(name, fallbacks) {
  for (const p of fallbacks) if (fs.existsSync(p)) return p;
  for (const dir of (process.env.PATH || '').split(':')) {
    const p = path.join(dir, name);
    if (dir && fs.existsSync(p)) return p;
  }
  return null;
}

// ---- The broker and what it carried ------------------------------------------------------

async function startBroker(scratch) {
  const program = which('mosquitto', ['/usr/sbin/mosquitto']);
  check(program, 'no mosquitto (scripts/install-deps.sh installs it)');
  for (let attempt = 1; ; attempt++) {
    const port = await freePort();
    const conf = path.join(scratch, 'mosquitto.conf');
    // As root Mosquitto would drop to its own user, which cannot read the scratch folder.
    fs.writeFileSync(conf, `listener ${port} 127.0.0.1\nallow_anonymous true\npersistence false\n` +
      (process.getuid() === 0 ? 'user root\n' : ''));
    const log = path.join(scratch, 'mosquitto.log');
    const broker = startChild('mosquitto', program, ['-c', conf], { log });
    const up = await waitFor('the broker', 5000, async () => broker.gone || await canConnect(port))
      .catch(() => false);
    if (up && !broker.gone) return { port, broker };
    await stopChild(broker);
    // The port went to someone else between the look and the listen: another one.
    check(attempt < 5, `mosquitto would not start:\n${fs.readFileSync(log, 'utf8')}`);
  }
}

// Every message on overtravel/#, with the instant this process read it.
class Carried {
  constructor(port, scratch) {
    this.messages = [];
    this.ready = false;
    const sub = which('mosquitto_sub', ['/usr/bin/mosquitto_sub']);
    check(sub, 'no mosquitto_sub (scripts/install-deps.sh installs it)');
    // stdio buffers a pipe: line buffering hands over each message as it comes.
    const stdbuf = which('stdbuf', ['/usr/bin/stdbuf']);
    const args = ['-h', '127.0.0.1', '-p', String(port), '-v', '-t', 'overtravel/#', '-t', 'webtest/ready'];
    this.child = stdbuf
      ? startChild('mosquitto_sub', stdbuf, ['-oL', sub, ...args], { pipe: true, log: path.join(scratch, 'sub.err') })
      : startChild('mosquitto_sub', sub, args, { pipe: true, log: path.join(scratch, 'sub.err') });
    let partial = '';
    this.child.stdout.setEncoding('utf8');
    this.child.stdout.on('data', (chunk) => {
      const at = Date.now();
      const lines = (partial + chunk).split('\n');
      partial = lines.pop();
      for (const line of lines) this.take(line, at);
    });
    this.port = port;
  }

  take(line, at) {
    const space = line.indexOf(' ');
    const topic = line.slice(0, space);
    if (topic === 'webtest/ready') {
      this.ready = true;
      return;
    }
    const [, plant, lineName, name, kind] = topic.split('/');
    let payload = null;
    try {
      payload = JSON.parse(line.slice(space + 1));
    } catch {
      return;
    }
    this.messages.push({ at, key: `${plant}/${lineName}/${name}`, kind, payload });
  }

  // Subscribed for sure: a message of its own came back through the broker.
  async waitReady() {
    const pub = which('mosquitto_pub', ['/usr/bin/mosquitto_pub']);
    check(pub, 'no mosquitto_pub');
    await waitFor('mosquitto_sub to subscribe', 5000, () => {
      if (this.ready) return true;
      spawnSync(pub, ['-h', '127.0.0.1', '-p', String(this.port), '-t', 'webtest/ready', '-m', 'x'],
        { timeout: 2000 });
      return this.ready;
    });
  }

  latest(key, kind) {
    for (let i = this.messages.length - 1; i >= 0; i--) {
      const m = this.messages[i];
      if (m.key === key && m.kind === kind) return m;
    }
    return null;
  }

  publish(topic, payload) {
    const pub = which('mosquitto_pub', ['/usr/bin/mosquitto_pub']);
    const r = spawnSync(pub, ['-h', '127.0.0.1', '-p', String(this.port), '-q', '1', '-t', topic, '-m', payload],
      { timeout: 5000, encoding: 'utf8' });
    check(r.status === 0, `mosquitto_pub ${topic}: ${r.stderr || r.error}`);
  }

  first(key, kind, test) {
    return this.messages.find((m) => m.key === key && m.kind === kind && test(m.payload)) || null;
  }
}

// ---- The monitors and the service --------------------------------------------------------

// Published by the test itself: a bodymaker with nothing but a status and a blank state.
const ODD = 'North/L2/<img src=x onerror=alert(1)>';

// All in virtual time at twenty times real time: fast enough to see a scenario through in
// seconds, slow enough that the page sees each state (a monitor publishes its state at most
// once a real second) and that three monitors leave the machine to Chromium. BM1 and BM3 play a
// day of steady strokes, which the test never waits out (BM1 is killed on the way); BM2 plays
// 45 s of the over-limit scenario, which ends on its plateau over the top limit: it goes
// over the limit while the page watches, and says goodbye with its banner still red.
const MONITORS = [
  { key: 'North/L1/BM1', scenario: 'steady', seed: 1, seconds: 86400 },
  { key: 'North/L1/BM2', scenario: 'over-limit', seed: 2, seconds: 45 },
  { key: 'North/L2/BM3', scenario: 'steady', seed: 3, seconds: 86400 },
];

function startMonitor(args, scratch, brokerPort, m) {
  const root = path.join(scratch, m.key.replaceAll('/', '-'));
  const daq = path.join(root, 'Program Files', 'Measurement Computing', 'DAQ');
  fs.mkdirSync(daq, { recursive: true });
  fs.writeFileSync(path.join(daq, 'CB.CFG'),
    `board = simulator\nscenario = ${m.scenario}\nseed = ${m.seed}\nsensitivity = 2.6\n`);
  const [plant, line, name] = m.key.split('/');
  fs.writeFileSync(path.join(daq, 'monitor.cfg'),
    `[plant]\nhost = 127.0.0.1\nport = ${brokerPort}\nunencrypted = yes\n` +
    `plant = ${plant}\nline = ${line}\nbodymaker = ${name}\n`);
  m.child = startChild(m.key, args.monitor, ['--run-for', String(m.seconds), '--pace', '20'],
    { env: { OVERTRAVEL_ROOT: root }, log: path.join(root, 'monitor.log') });
  m.log = path.join(root, 'monitor.log');
}

async function startService(args, scratch, brokerPort) {
  const data = path.join(scratch, 'plant-data');
  fs.mkdirSync(data);
  const log = path.join(scratch, 'service.log');
  for (let attempt = 1; ; attempt++) {
    const port = await freePort();
    const service = startChild('overtravel-plant', args.service, [
      '--broker_host', '127.0.0.1', '--broker_port', String(brokerPort), '--broker_unencrypted', 'yes',
      '--listen', `127.0.0.1:${port}`, '--data', data,
    ], { log });
    const up = await waitFor('the service', 10000, async () => {
      if (service.gone) return 'gone';
      try {
        const r = await fetch(`http://127.0.0.1:${port}/api/bodymakers`, { signal: AbortSignal.timeout(1000) });
        return r.ok ? 'up' : false;
      } catch {
        return false;
      }
    }).catch(() => 'late');
    if (up === 'up') return { service, url: `http://127.0.0.1:${port}/` };
    await stopChild(service);
    check(attempt < 3 && up === 'gone',
      `overtravel-plant did not serve (${up}):\n${fs.readFileSync(log, 'utf8')}`);
  }
}

// ---- What the page shows -----------------------------------------------------------------

// The tile of plant/line/name as the page shows it, or null.
function readTile(page, key) {
  return page.evaluate((key) => {
    const [plant, line, name] = key.split('/');
    const tile = [...document.querySelectorAll('#overview .tile')].find((t) =>
      t.dataset.plant === plant && t.dataset.line === line && t.dataset.name === name);
    if (!tile) return null;
    const text = (cls) => tile.querySelector(cls)?.textContent ?? null;
    return {
      id: tile.dataset.id, online: tile.dataset.online, banner: tile.dataset.banner,
      overtravel: text('.overtravel'), unit: text('.overtravel-unit'), speed: text('.speed'),
      state: text('.state'), shiftStrokes: text('.shift-strokes'), goodShare: text('.good-share'),
      lastSeen: text('.last-seen'), lastAlarm: text('.last-alarm'), name: text('.name'),
      markup: !!tile.querySelector('img'),
    };
  }, key);
}

// What the tile must show for this state message (the monitors here show thou).
function expectedTile(state) {
  const shift = state.counters?.shift;
  const banners = state.banners || [];
  return {
    overtravel: state.lastOvertravel === null ? '—' : String(Math.floor(state.lastOvertravel + 0.5)),
    unit: state.unitShown,
    speed: state.lastSpeed === null ? '—' : String(state.lastSpeed),
    state: state.state,
    shiftStrokes: String(shift.strokes),
    goodShare: shift.strokes ? `${(100 * shift.inSpec / shift.strokes).toFixed(1)} %` : '—',
    banner: banners.some((b) => ['Over Spec', 'Under Spec', 'Double Dome'].includes(b)) ? 'red'
      : banners.includes('In Spec') ? 'green' : 'none',
  };
}

function differences(shown, expected) {
  return Object.keys(expected).filter((k) => shown[k] !== expected[k])
    .map((k) => `${k}: page "${shown[k]}", broker "${expected[k]}"`);
}

// ---- The test ----------------------------------------------------------------------------

async function run(args, puppeteer, scratch) {
  const { port: brokerPort, broker } = await startBroker(scratch);
  note(`mosquitto on 127.0.0.1:${brokerPort}`);
  const carried = new Carried(brokerPort, scratch);
  await carried.waitReady();
  const { service, url } = await startService(args, scratch, brokerPort);
  note(`overtravel-plant serves ${url}`);

  const [bm1, bm2, bm3] = MONITORS;
  startMonitor(args, scratch, brokerPort, bm1);
  startMonitor(args, scratch, brokerPort, bm3);

  let browser;
  try {
    browser = await puppeteer.launch({
      executablePath: args.chromium,
      headless: true,
      // As root Chromium runs only without its sandbox.
      args: [...(process.getuid() === 0 ? ['--no-sandbox'] : []), '--no-first-run', '--disable-gpu'],
      timeout: 20000,
    });
  } catch (e) {
    return { skip: `Chromium (${args.chromium}) cannot start: ${e.message.split('\n')[0]}` };
  }
  let closing = false;
  try {
    const page = await browser.newPage();
    page.setDefaultTimeout(10000);
    page.on('console', (m) => {
      if (['error', 'warn', 'assert'].includes(m.type())) {
        problems.push(`console ${m.type()}: ${m.text()} (${m.location()?.url ?? ''})`);
      }
    });
    page.on('pageerror', (e) => problems.push(`page error: ${e.message}`));
    page.on('requestfailed', (r) => {
      if (!closing) problems.push(`request failed: ${r.url()} ${r.failure()?.errorText ?? ''}`);
    });
    page.on('response', (r) => {
      if (r.status() >= 400) problems.push(`HTTP ${r.status()}: ${r.url()}`);
    });
    await page.setViewport({ width: 1920, height: 1080 });
    // Records, on the page's clock, when each tile first turned red.
    await page.evaluateOnNewDocument(() => {
      window.redAt = {};
      const look = () => {
        for (const t of document.querySelectorAll('#overview .tile[data-banner="red"]')) {
          const key = `${t.dataset.plant}/${t.dataset.line}/${t.dataset.name}`;
          if (!(key in window.redAt)) window.redAt[key] = Date.now();
        }
      };
      new MutationObserver(look).observe(document, {
        subtree: true, childList: true, attributes: true, attributeFilter: ['data-banner'],
      });
    });
    await page.goto(url, { waitUntil: 'load' });

    // Unit conversion and banner colour, on the page's own functions.
    const formats = await page.evaluate(() => [
      lengthText(41.26, 'thou'), lengthText(41.5, 'thou'), lengthText(41.26, 'mm'),
      lengthText(41.26, 'inch'), lengthText(null, 'mm'),
      bannerColour({ banners: ['In Spec'] }), bannerColour({ banners: ['In Spec', 'Double Dome'] }),
      bannerColour({ banners: [] }), bannerColour(null),
    ]);
    check(JSON.stringify(formats) ===
      JSON.stringify(['41', '42', '1.05', '0.041', '—', 'green', 'red', 'none', 'none']),
    `lengths and banners formatted wrongly: ${JSON.stringify(formats)}`);

    await waitFor('the tiles of BM1 and BM3', 15000,
      async () => await readTile(page, bm1.key) && await readTile(page, bm3.key));

    // A bodymaker that said little, under a name of markup: a tile of blanks, the name as text.
    const now = new Date().toISOString();
    carried.publish(`overtravel/${ODD}/status`, JSON.stringify({ status: 'online', time: now }));
    carried.publish(`overtravel/${ODD}/state`, JSON.stringify({
      time: now, units: { overtravel: 'thou', speed: 'cans/min', restVolts: 'V' }, unitShown: 'mm',
      state: 'NOT MEASURING', detail: 'the board is missing', banners: [], sensorGap: null,
      restVolts: null, protection: { enabled: false, armed: null }, alarmOutput: null,
      lastOvertravel: null, lastSpeed: null, limits: { top: 30, low: 10 }, counters: null,
    }));
    const odd = await waitFor('the tile of the bodymaker with a markup name', 5000,
      async () => (await readTile(page, ODD))?.state === 'NOT MEASURING' && readTile(page, ODD));
    const blanks = { overtravel: '—', unit: 'mm', speed: '—', shiftStrokes: '—', goodShare: '—', banner: 'none' };
    const wrong = differences(odd, blanks);
    check(!wrong.length, `the tile without values: ${wrong.join('; ')}`);
    check(odd.name === ODD.split('/')[2] && !odd.markup, `the markup name shows as "${odd.name}"`);

    note('BM1 and BM3 are on the page; BM2 starts now, over the limit soon');
    check(!(await readTile(page, bm2.key)), 'BM2 has a tile before its monitor started');
    startMonitor(args, scratch, brokerPort, bm2);

    // Over Spec: the tile follows the state message within a second.
    const overSpec = await waitFor('a state message of BM2 with "Over Spec"', 40000,
      () => carried.first(bm2.key, 'state', (s) => (s.banners || []).includes('Over Spec')));
    const redAt = await waitFor('the tile of BM2 to turn red', 3000,
      () => page.evaluate((key) => window.redAt[key], bm2.key));
    const lag = redAt - overSpec.at;
    note(`BM2's tile turned red ${lag} ms after the broker carried its first Over Spec state`);
    check(lag <= 1000, `BM2's tile turned red ${lag} ms after the Over Spec state: more than a second`);
    // Both paths start at the broker; the page may be a little ahead of mosquitto_sub's pipe,
    // but not by much, or it turned red on something else than the state.
    check(lag >= -250, `BM2's tile turned red ${-lag} ms before any state carried Over Spec`);

    // Each tile against its latest state: the page follows at once, the state changes at most
    // once a second, so a moment comes when they agree.
    for (const m of MONITORS) {
      let last = [];
      await waitFor(`${m.key}'s tile to show its latest state`, 5000, async () => {
        const state = carried.latest(m.key, 'state');
        const shown = await readTile(page, m.key);
        if (!state || !shown) return false;
        last = differences(shown, expectedTile(state.payload));
        return last.length === 0 && state.payload.counters.shift.strokes > 0;
      }).catch((e) => {
        throw new Failure(`${e.message}: ${last.join('; ') || 'no state yet'}`);
      });
    }
    note('the three tiles show what the broker carried');
    const red = await readTile(page, bm2.key);
    const bm3Id = (await readTile(page, bm3.key)).id;
    check(red.lastAlarm === 'Over Spec', `BM2's last alarm shows "${red.lastAlarm}"`);

    // Killed outright: the broker's last will says offline.
    await stopChild(bm1.child, 'SIGKILL');
    note('BM1 killed (SIGKILL)');
    await waitFor('the broker to carry BM1\'s last will', 5000,
      () => carried.latest(bm1.key, 'status')?.payload.status === 'offline');
    const offline = await waitFor('BM1\'s tile to show offline', 5000, async () => {
      const t = await readTile(page, bm1.key);
      return t && t.online === 'false' ? t : null;
    });
    check(/^last seen /.test(offline.lastSeen), `BM1 offline shows "${offline.lastSeen}"`);
    check((await readTile(page, bm3.key)).online === 'true', 'BM3 went offline with BM1');
    note('BM1 shows offline');

    // Alarms first: BM2 (red) moves to the top, and the choice outlives a reload.
    const firstTile = () => page.$eval('#overview .tile', (t) => t.dataset.name);
    check(await firstTile() === 'BM1', `the first tile is ${await firstTile()}, not BM1 by name`);
    await page.click('#alarms-first');
    await waitFor('BM2 first with alarms first', 2000, async () => await firstTile() === 'BM2');
    await page.reload({ waitUntil: 'load' });
    await waitFor('BM2 first after a reload', 5000,
      async () => await page.$('#overview .tile') && await firstTile() === 'BM2');
    check(await page.$eval('#alarms-first', (b) => b.checked), 'alarms first was forgotten');

    const shots = [];
    const shoot = async (name, fullPage = false) => {
      const file = path.resolve(args.shots, name);
      await page.screenshot({ path: file, fullPage });
      shots.push(file);
    };
    await shoot('overview-1920x1080.png');
    await page.setViewport({ width: 800, height: 1280 });
    await shoot('overview-800x1280.png');

    // The bodymaker page of one without strokes or events: empty charts, and no error.
    await page.setViewport({ width: 1920, height: 1080 });
    await page.goto(`${url}#/bodymaker/${odd.id}`, { waitUntil: 'load' });
    await waitFor('the empty bodymaker page', 5000, () => page.evaluate(() =>
      !document.getElementById('events-empty').hidden &&
      document.getElementById('overtravel-chart').width > 0));
    const none = await page.evaluate(() => ['overtravel-chart', 'speed-chart', 'rest-chart']
      .map((id) => document.getElementById(id).dataset.points));
    check(none.every((n) => n === '0'), `charts of a bodymaker without strokes: ${none}`);

    // The bodymaker page of BM2, whose run has ended: a click on its tile opens it.
    await page.goto(url, { waitUntil: 'load' });
    const bm2Tile = `#overview .tile[data-id="${red.id}"] .banner`;
    await page.waitForSelector(bm2Tile);
    await page.click(bm2Tile);
    await waitFor('the page of BM2', 3000,
      async () => await page.evaluate(() => location.hash) === `#/bodymaker/${red.id}`);
    const points = () => page.evaluate(() => ['overtravel-chart', 'speed-chart', 'rest-chart']
      .map((id) => Number(document.getElementById(id).dataset.points)));
    const drawn = await waitFor('the three charts of BM2', 10000, async () => {
      const p = await points();
      return p.every((n) => n > 0) ? p : null;
    });
    note(`BM2's charts drew ${drawn.join(', ')} points`);
    const events = await page.$$eval('#events tr', (rows) => rows.map((r) => r.textContent));
    check(events.some((t) => t.includes('Over Spec')), `BM2's events show no Over Spec: ${events.length} rows`);
    const csv = await page.$eval('#csv-link', (a) => a.href);
    const answer = await fetch(csv, { signal: AbortSignal.timeout(5000) });
    check(answer.ok, `the CSV link ${csv} answers ${answer.status}`);
    await answer.arrayBuffer();
    await shoot('bodymaker.png', true);

    // BM3's page, its monitor still running: its strokes come onto the chart as they come.
    await page.goto(`${url}#/bodymaker/${bm3Id}`, { waitUntil: 'load' });
    const first = await waitFor('the charts of BM3', 10000, async () => {
      const p = await points();
      return p[0] > 0 ? p : null;
    });
    await waitFor('new strokes on BM3\'s overtravel chart', 5000,
      async () => (await points())[0] > first[0]);
    await page.setViewport({ width: 800, height: 1280 });
    await waitFor('the charts drawn again at 800 pixels', 3000, () => page.evaluate(() =>
      document.getElementById('overtravel-chart').width <= 800 * devicePixelRatio));
    await shoot('bodymaker-800x1280.png');
    for (const f of shots) console.log(`screenshot: ${f}`);

    // The service loses the broker: the page says its tiles are no longer live.
    await page.setViewport({ width: 1920, height: 1080 });
    await page.goto(url, { waitUntil: 'load' });
    await waitFor('the page live', 5000, async () => await page.$eval('#link', (l) => l.textContent) === 'live');
    await stopChild(broker);
    const lost = await waitFor('the page to say the broker is gone', 5000, async () => {
      const text = await page.$eval('#link', (l) => l.textContent);
      return text.startsWith('no broker: ') ? text : null;
    });
    note(`the broker stopped: the page says "${lost}"`);

    check(!service.gone, 'overtravel-plant ended during the test');
  } finally {
    closing = true;
    await browser.close().catch(() => {});
  }
  // A service stopped as a service manager stops it ends cleanly (and, built with the
  // sanitizers, without a report).
  const end = await stopChild(service);
  check(end.code === 0, `overtravel-plant ended with ${JSON.stringify(end)} on SIGTERM`);
  return {};
}

async function main() {
  const args = parseArgs(process.argv.slice(2));
  for (const key of ['monitor', 'service']) {
    if (!fs.existsSync(args[key])) {
      console.error(`overview_test: FAIL: no ${key} program at ${args[key]}`);
      return 1;
    }
  }
  fs.mkdirSync(args.shots, { recursive: true });
  let puppeteer;
  try {
    puppeteer = (await import('puppeteer-core')).default;
  } catch (e) {
    console.log(`overview_test: SKIP: puppeteer-core is not installed (npm ci in tests/web): ${e.message}`);
    return SKIP;
  }
  if (!fs.existsSync(args.chromium)) {
    console.log(`overview_test: SKIP: no Chromium at ${args.chromium}`);
    return SKIP;
  }

  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'overtravel-web-'));
  let outcome;
  try {
    // A bound on the whole: whatever hangs, the children are ended and the test fails.
    let timer;
    outcome = await Promise.race([
      run(args, puppeteer, scratch),
      new Promise((resolve, reject) => {
        timer = setTimeout(() => reject(new Failure('the test took more than 150 s')), 150000);
      }),
    ]).finally(() => clearTimeout(timer));
  } catch (e) {
    outcome = { error: e };
  } finally {
    await stopAll();
  }
  const failed = outcome.error || (!outcome.skip && problems.length);
  if (failed) {
    // What the programs said, to see why.
    for (const f of ['service.log', 'mosquitto.log']) {
      const file = path.join(scratch, f);
      if (fs.existsSync(file)) console.log(`---- ${f} (end)\n${fs.readFileSync(file, 'utf8').slice(-3000)}`);
    }
    for (const m of MONITORS) {
      if (m.log && fs.existsSync(m.log)) console.log(`---- ${m.key} monitor.log (end)\n${fs.readFileSync(m.log, 'utf8').slice(-1500)}`);
    }
  }
  fs.rmSync(scratch, { recursive: true, force: true });
  if (outcome.skip) {
    console.log(`overview_test: SKIP: ${outcome.skip}`);
    return SKIP;
  }
  if (outcome.error) {
    const e = outcome.error;
    console.log(`overview_test: FAIL: ${e instanceof Failure ? e.message : e.stack}`);
  }
  for (const p of problems) console.log(`overview_test: FAIL: ${p}`);
  if (failed) return 1;
  note('overview_test: PASS');
  return 0;
}

process.exitCode = await main();
