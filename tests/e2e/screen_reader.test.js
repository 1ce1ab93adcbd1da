// A blind student's whole lesson with a real screen reader: Orca with its
// default settings, in a desktop of its own (Xvfb, a session bus, the
// accessibility bus), and chromium in a real window with its renderer's
// accessibility on.  Every message Orca sends to speech-dispatcher reaches an
// output module of this test's own, a "voice" that writes it down and takes
// as long to say it as a voice would (a quarter of the time of the model below, to
// keep the test short), so what a key or the screen reader's own talk cuts
// off is cut off as for a student.  Keys come by xdotool, as typed, and
// never an Orca command: the lesson is to have the keys as the page opens.
//
// The model of a voice: 15 characters a second and 0.3 s for each message.
'use strict';
const assert = require('node:assert/strict');
const { spawn, spawnSync, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { pathToFileURL } = require('node:url');
const { test, after } = require('node:test');
const { PAGE, solution } = require('./browser_page');

const VOICE_SCALE = 0.25;
const modelSeconds = (text) => 0.3 + text.length / 15;

const tools = ['Xvfb', 'dbus-daemon', 'orca', 'speech-dispatcher', 'xdotool', 'chromium'];
const busLauncher = '/usr/libexec/at-spi-bus-launcher';
const genericModule = '/usr/lib/speech-dispatcher-modules/sd_generic';

// Why the screen reader cannot run here, or null.
function cannotRun() {
  for (const tool of tools) {
    if (spawnSync('sh', ['-c', `command -v ${tool}`]).status !== 0) return `${tool} is not installed`;
  }
  for (const file of [busLauncher, genericModule]) if (!fs.existsSync(file)) return `${file} is missing`;
  if (spawnSync('/usr/bin/python3', ['-c', 'import speechd']).status !== 0) return 'python3-speechd is not installed';
  return null;
}

const started = [];  // process group ids, each a process this test started
let tmp = null;
after(() => {
  for (const pid of started.reverse()) {
    try { process.kill(-pid, 'SIGTERM'); } catch (e) { /* gone already */ }
  }
  if (tmp) {
    const speechd = path.join(tmp, 'run', 'speech-dispatcher', 'pid', 'speech-dispatcher.pid');
    try { process.kill(Number(fs.readFileSync(speechd, 'utf8')), 'SIGTERM'); } catch (e) { /* none started */ }
    const stamp = Date.now();
    while (Date.now() - stamp < 1000) { /* a moment for them to go before their files */ }
    if (!process.env.KORVELA_KEEP_SCREEN_READER) fs.rmSync(tmp, { recursive: true, force: true });
  }
});

function start(command, args, env, logName) {
  const log = fs.openSync(path.join(tmp, logName), 'w');
  const child = spawn(command, args, { env, detached: true, stdio: ['ignore', log, log] });
  fs.closeSync(log);
  started.push(child.pid);
  return child;
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
async function until(what, check, seconds) {
  const stop = Date.now() + seconds * 1000;
  for (;;) {
    const found = check();
    if (found) return found;
    if (Date.now() > stop) throw new Error(`waited ${seconds} s for ${what}`);
    await sleep(100);
  }
}

// The desktop, the screen reader and its voice.
async function desktop() {
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'korvela-screen-reader-'));
  const home = path.join(tmp, 'home');
  const env = {
    PATH: process.env.PATH, LANG: 'C.UTF-8', HOME: home, XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_DATA_HOME: path.join(home, '.local', 'share'), XDG_CACHE_HOME: path.join(home, '.cache'),
    XDG_RUNTIME_DIR: path.join(tmp, 'run'),
  };
  for (const dir of [env.XDG_DATA_HOME, env.XDG_CACHE_HOME, path.join(env.XDG_CONFIG_HOME, 'speech-dispatcher', 'modules')]) {
    fs.mkdirSync(dir, { recursive: true });
  }
  fs.mkdirSync(env.XDG_RUNTIME_DIR, { mode: 0o700 });

  // The voice: each message as a line of JSON when it begins, and another
  // when it has been said (none when the next message cut it off).
  const speech = path.join(tmp, 'speech.jsonl');
  const voice = path.join(tmp, 'voice.py');
  fs.writeFileSync(speech, '');
  fs.writeFileSync(voice, `import json, sys, time
text = sys.stdin.read()
def note(entry):
    with open(${JSON.stringify(speech)}, 'a') as log:
        log.write(json.dumps(entry) + '\\n')
note({'say': text, 'at': time.time()})
time.sleep(${VOICE_SCALE} * (0.3 + len(text) / 15))
note({'done': time.time()})
`);
  const config = path.join(env.XDG_CONFIG_HOME, 'speech-dispatcher');
  fs.writeFileSync(path.join(config, 'speechd.conf'), [
    `LogDir "${path.join(tmp, 'speechd-log')}"`, 'LogLevel 2',
    'AudioOutputMethod "libao"', 'AddModule "voice" "sd_generic" "voice.conf"', 'DefaultModule voice', 'LanguageDefaultModule "en" "voice"', '',
  ].join('\n'));
  fs.mkdirSync(path.join(tmp, 'speechd-log'));
  fs.writeFileSync(path.join(config, 'modules', 'voice.conf'), [
    `GenericExecuteSynth "printf %s \\'$DATA\\' | exec /usr/bin/python3 ${voice}"`,
    'AddVoice "en" "MALE1" "en"', 'GenericLanguage "en" "en" "utf-8"',
    'GenericMaxChunkLength 100000', 'GenericDelimiters "|"', '',
  ].join('\n'));

  // An X server on a display of its own.
  const displayFile = path.join(tmp, 'display');
  const display = fs.openSync(displayFile, 'w');
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x900x24', '-nolisten', 'tcp'],
    { env, detached: true, stdio: ['ignore', 'ignore', 'ignore', display] });
  fs.closeSync(display);
  started.push(xvfb.pid);
  env.DISPLAY = ':' + await until('the X server', () => fs.readFileSync(displayFile, 'utf8').trim(), 30);

  const bus = execFileSync('dbus-daemon', ['--session', '--fork', '--print-address=1', '--print-pid=1'],
    { env, encoding: 'utf8' }).trim().split('\n');
  started.push(Number(bus[1]));
  env.DBUS_SESSION_BUS_ADDRESS = bus[0];
  start(busLauncher, ['--launch-immediately', '--a11y=1', '--screen-reader=1'], env, 'at-spi.log');
  Object.assign(env, { NO_AT_BRIDGE: '0', GTK_MODULES: 'gail:atk-bridge', ACCESSIBILITY_ENABLED: '1' });

  // Orca, with its default settings.  It will not start beside another
  // Orca of this user, which it looks for with pgrep: this one is alone on
  // its own buses, so its pgrep finds none.
  const stub = path.join(tmp, 'bin');
  fs.mkdirSync(stub);
  fs.writeFileSync(path.join(stub, 'pgrep'), '#!/bin/sh\nexit 1\n', { mode: 0o755 });
  start('orca', [], { ...env, PATH: `${stub}:${env.PATH}` }, 'orca.log');
  return { env, speech };
}

// What the voice said: { text, at, done } in order.
function said(speech) {
  const entries = [];
  for (const line of fs.readFileSync(speech, 'utf8').split('\n')) {
    if (!line) continue;
    const entry = JSON.parse(line);
    if ('say' in entry) entries.push({ text: entry.say.trim(), at: entry.at, done: false });
    else if (entries.length) entries[entries.length - 1].done = true;
  }
  return entries;
}

test('a blind student does the whole lesson with Orca, hearing every step, with no Orca command', { timeout: 600000 }, async (t) => {
  const why = cannotRun();
  if (why) {
    console.log(`# no screen reader test: ${why}`);
    t.skip(why);
    return;
  }
  const { env, speech } = await desktop();
  try {
    await until('Orca to speak', () => said(speech).length > 0, 60);
  } catch (e) {
    const reason = `Orca did not speak: ${fs.readFileSync(path.join(tmp, 'orca.log'), 'utf8').slice(-300)}`;
    console.log(`# no screen reader test: ${reason}`);
    t.skip(reason);
    return;
  }
  await sleep(1000);
  const page = path.join(tmp, 'korvela.html');
  fs.copyFileSync(PAGE, page);
  const loadMark = said(speech).length;
  start('chromium', [
    '--no-sandbox', '--ozone-platform=x11', '--force-renderer-accessibility', `--user-data-dir=${path.join(tmp, 'profile')}`,
    '--no-first-run', '--no-default-browser-check', '--disable-background-networking', '--disable-sync',
    '--disable-component-update', '--disable-features=Translate,MediaRouter', '--password-store=basic',
    '--host-resolver-rules=MAP * ~NOTFOUND', '--window-position=0,0', '--window-size=1280,900', pathToFileURL(page).href,
  ], env, 'chromium.log');
  const xdotool = (...args) => spawnSync('xdotool', args, { env, encoding: 'utf8', timeout: 10000 });
  const window = await until('chromium\'s window', () => xdotool('search', '--onlyvisible', '--class', 'chromium').stdout.trim().split('\n').pop(), 60);

  // A message said whole, from entry `from` on: its index.
  const heard = (re, from) => said(speech).findIndex((e, i) => i >= from && e.done && re.test(e.text));
  const hears = (re, from, seconds = 120) => until(`"${re.source}" to be heard`, () => {
    const at = heard(re, from);
    return at >= 0 ? at + 1 : 0;
  }, seconds).then((n) => n - 1);
  // Until the voice is quiet: the last message said whole, nothing new for a moment.
  const quiet = async () => {
    let count = -1, since = Date.now();
    for (;;) {
      const entries = said(speech);
      if (entries.length !== count) { count = entries.length; since = Date.now(); }
      if ((count === 0 || entries[count - 1].done) && Date.now() - since > 1500) return count;
      await sleep(100);
    }
  };
  // Keys as a student presses them: what was said before them, its count.
  const keys = async (...names) => {
    const from = said(speech).length;
    xdotool('windowfocus', window);  // (not --sync: a download's bubble may keep it from changing)
    for (const name of names) {
      xdotool('key', name);
      await sleep(250);
    }
    return from;
  };
  // Typing as a student who listens: each letter once its echo of the one
  // before is heard (a key that comes sooner cuts the echo off).
  const type = async (text) => {
    const from = said(speech).length;
    for (const letter of text) {
      const before = await keys(letter);
      await hears(new RegExp(`^${letter}$`), before, 30);
    }
    return from;
  };
  const texts = (from, to) => said(speech).slice(from, to).map((e) => e.text);

  // The page opens: how to leave and come back, then the title; under 15 s
  // of speech before its prompt, as the model reckons it.
  const prompt = await hears(/^PRESS S TO START THE LESSON$/, loadMark, 90);
  const before = texts(loadMark, prompt);
  const seconds = before.reduce((sum, text) => sum + modelSeconds(text), 0);
  console.log(`# before the title's prompt (${seconds.toFixed(1)} s): ${JSON.stringify(before)}`);
  assert.ok(seconds < 15, `${seconds.toFixed(1)} s of speech before the title's prompt: ${before.join(' | ')}`);
  assert.ok(before.some((text) => /Tab leaves the lesson, Shift\+Tab comes back/.test(text)), 'the first words say how to leave and come back');
  for (const text of before) assert.doesNotMatch(text, /canvas|clickable|semi|main content|score files|texts file/i);
  await quiet();

  // F2 on a screen that has not changed, twice: read again each time.
  for (let i = 0; i < 2; ++i) {
    const from = await keys('F2');
    await hears(/^PRESS S TO START THE LESSON$/, from);
    await quiet();
  }

  // The sign-in, typed letters said once each (the screen reader's echo);
  // an empty login and a section that is not one are asked again.
  let from = await keys('S');
  await hears(/^WRITE YOUR LOGIN NAME, PLEASE\.$/, from);
  await quiet();
  from = await keys('Return');
  await hears(/^WRITE YOUR LOGIN NAME, PLEASE\.$/, from);
  await quiet();
  from = await type('ANNA');
  await quiet();
  assert.deepEqual(texts(from).filter((text) => /^[AN]$/.test(text)), ['A', 'N', 'N', 'A']);
  from = await keys('Return');
  await hears(/^WRITE YOUR SECTION/, from);
  await quiet();
  await type('XQ');
  from = await keys('Return');
  await hears(/^WRITE YOUR SECTION/, from);
  await quiet();
  await type('OPB');
  from = await keys('Return');
  await hears(/^PRESS Z TO CONTINUE\.$/, from);
  await quiet();

  // The menu, once, as items; empty slots not read.
  from = await keys('Z');
  let menuEnd = await hears(/^INPUT THE NUMBER OF THE TEXT YOU WANT\.$/, from);
  let menu = texts(from, menuEnd);
  assert.ok(menu.includes('text 1, LESSON ONE, not done yet'), menu.join(' | '));
  assert.ok(menu.includes('text 13, BALLOON, not done yet'), menu.join(' | '));
  assert.ok(!menu.some((text) => /^text 1[4-9]/.test(text) || /^\d+ *\. /.test(text)), menu.join(' | '));
  await quiet();

  // Text 1, solved from speech's places; the menu is not read again before the board.
  from = await keys('1');
  assert.ok(said(speech).slice(from - 1).some((e) => e.text === '1'), 'the typed digit is said');
  from = await keys('Return');
  const board = await hears(/^choosing, line 1 of 10: /, from);
  assert.ok(!texts(from, board).some((text) => /^text \d/.test(text)), 'the menu is not read again before the board');
  await quiet();
  from = await keys('Q');
  await hears(/^choosing, line 1 of 10: /, from);  // the top: the bar stays, its place is said
  await quiet();
  from = await keys(...solution(1).map((k) => (k === 'Enter' ? 'Return' : k)));
  await hears(/^YES! YOUR ORDER IS CORRECT\.$/, from);
  from = await keys('Return');
  menuEnd = await hears(/^INPUT THE NUMBER OF THE TEXT YOU WANT\.$/, from);
  menu = texts(from, menuEnd);
  assert.ok(menu.some((text) => /^text 1, LESSON ONE, done in \d+ turns?$/.test(text)), menu.join(' | '));
  await quiet();

  // F10 (the lesson stops where the entry ends): the score summary, then
  // the teacher's menu; its "1" ends the lesson.
  from = await keys('F10', 'Return');
  const summary = await hears(/^STOPPED AFTER 1 PARAGRAPHS?$/, from);
  await hears(/^ANNA +SCORES: /, summary);
  const teachers = await hears(/^4\. SAVE SCORES$/, summary);
  await hears(/!BANNA\.QX1$/, teachers);  // where the file went
  await quiet();
  // The teacher's 4 saves again and is back at the menu's question.
  from = await keys('4', 'Return');
  await hears(/^YOUR CHOICE:$/, await hears(/^SAVING SCORES/, from));
  await quiet();
  from = await keys('1', 'Return');
  await hears(/^The lesson has ended\.$/, from);
});
