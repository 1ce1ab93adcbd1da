// Shared by the SCORM tests: lessons run by the headless program as in a
// learning platform, and the page's adapter (scorm.js, with the platform's
// parts it stands on) run under node against a platform's run-time
// (scorm-again), held to the standard by strict_api.js.
'use strict';
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const vm = require('node:vm');

const HEADLESS_RUN = process.env.KORVELA_HEADLESS_RUN;
const REPO = path.join(__dirname, '..', '..');
// In the order the page has them.
const ADAPTER = ['platform_page.js', 'runtime_search.js', 'scorm.js', 'policy.js']
  .map((file) => path.join(REPO, 'src', 'backends', 'web', 'page', file));
const RUNTIME = {
  '1.2': require.resolve('scorm-again/scorm12'),
  '2004': require.resolve('scorm-again/scorm2004'),
};
const EXAMPLE_TEXTS = path.join(REPO, 'examples', 'week-texts.txt');

function solution(text) {
  return execFileSync(HEADLESS_RUN, ['--solve', String(text)], { encoding: 'utf8' }).trim().split('\n');
}

const signIn = (name, section) => ['S', ...name, 'Enter', ...section, 'Enter', 'Z'];
// Text `text` chosen at the menu and put in order.
const done = (text) => [...String(text), 'Enter', ...solution(text), 'Enter'];
// The stop key once the menu is back (not in the pauses before it, which
// would leave the text in hand undone); the menu's line entry takes it
// when Enter ends the line.
const stop = ['@1 MENU OF TEXTS', 'F10', 'Enter'];

// The lesson in a platform, by the headless program: every progress it
// told (in order, each with the score file's bytes) and its score files.
function platformRun(keys, texts) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'korvela-platform-'));
  try {
    const script = path.join(dir, 'keys.txt');
    fs.writeFileSync(script, keys.map((k) => (k === ' ' ? 'Space' : k) + '\n').join(''));
    execFileSync(HEADLESS_RUN, ['--platform', ...(texts ? ['--texts', texts] : []), script, dir]);
    const told = JSON.parse(fs.readFileSync(path.join(dir, 'platform.json'), 'utf8'))
      .map((p) => ({ ...p, file: Buffer.from(p.file, 'base64') }));
    const scores = {};
    for (const name of fs.readdirSync(path.join(dir, 'scores'))) scores[name] = fs.readFileSync(path.join(dir, 'scores', name));
    return { told, scores };
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

const plain = (value) => JSON.parse(JSON.stringify(value));

// A window as a browser has it, with only what scorm.js touches.
function pageWindow(extra) {
  const element = () => ({ hidden: false, textContent: '', focus() {} });
  const elements = {};
  const listeners = {};
  const w = vm.createContext({
    TextDecoder, TextEncoder, Date, console,
    document: {
      getElementById: (id) => (elements[id] = elements[id] || element()),
      querySelectorAll: () => [],
      addEventListener() {},
    },
    addEventListener: (type, f) => (listeners[type] = listeners[type] || []).push(f),
    ...extra,
  });
  w.window = w;
  w.elements = elements;
  w.fire = (type) => (listeners[type] || []).forEach((f) => f({}));
  return w;
}

// The platform's window: the run-time, strict, under the name its version
// gives it.
function platformWindow(version) {
  const w = vm.createContext({ console, setTimeout, clearTimeout, setInterval, clearInterval });
  w.window = w;
  vm.runInContext(fs.readFileSync(RUNTIME[version], 'utf8'), w);
  vm.runInContext(fs.readFileSync(path.join(__dirname, 'strict_api.js'), 'utf8'), w);
  const runtime = version === '1.2'
    ? new w.Scorm12API({ logLevel: 5, autocommit: false })
    : new w.Scorm2004API({ logLevel: 5, autocommit: false });
  w.runtime = runtime;
  w[version === '1.2' ? 'API' : 'API_1484_11'] = w.korvelaStrictApi(runtime, version);
  // Copied out of the window's own arrays, so node's assertions compare them.
  const log = w[version === '1.2' ? 'API' : 'API_1484_11'].korvelaLog;
  w.log = { get calls() { return plain(log.calls); }, get breaches() { return plain(log.breaches); } };
  return w;
}

function loadAdapter(page) {
  for (const file of ADAPTER) vm.runInContext(fs.readFileSync(file, 'utf8'), page);
  return vm.runInContext('korvelaScorm', page);
}

// What the program does with the page's adapter, replayed: begin as it
// starts, each progress as the platform storage hands it on (a save's file
// first), and the end.
function replay(adapter, told, { end = true } = {}) {
  const answers = [];
  answers.push(adapter.begin());
  for (const p of told) {
    if (p.text === 0) answers.push(adapter.keep(new Uint8Array(p.file)));
    answers.push(adapter.progress({ ...p, file: new Uint8Array(p.file) }));
  }
  if (end) adapter.ended();
  return answers;
}

module.exports = {
  HEADLESS_RUN, EXAMPLE_TEXTS, plain, solution, signIn, done, stop, platformRun, pageWindow, platformWindow, loadAdapter, replay,
};
