// Puts korvela.html together at build time: the page's HTML with the
// program's JavaScript and WebAssembly, each gzip-compressed and
// base64-encoded, and before them the view's own small WebAssembly and the
// lesson's first screen (from the program, run under node by
// FIRST_FRAME.js), all in the one file.
//
//   node make_page.js SHELL.html PROGRAM.js PROGRAM.wasm VIEW.wasm FIRST_FRAME.js OUT.html
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { execFileSync } = require('node:child_process');

const [shellFile, programFile, wasmFile, viewFile, firstFrameTool, outFile] = process.argv.slice(2);

// A script's text as it may stand between <script> and </script>.
function script(text, what) {
  if (/<\/script/i.test(text)) throw new Error(`${what} holds "</script": it cannot be inlined as it is`);
  return `<script>${text}</script>`;
}

// Compressed as tightly as gzip goes: the browser inflates them once per load.
const packed = (file) => zlib.gzipSync(fs.readFileSync(file), { level: 9 }).toString('base64');

// The first screen as first_frame.js reads it: the two colours, then the
// pixels eight a byte as runs of zero bytes and of bytes as they are.  (Node's
// own fetch cannot load the tool's .wasm from a path: it is left out.)
function firstFrame() {
  const [colours, ...rows] = execFileSync(process.execPath, ['--no-experimental-fetch', firstFrameTool], { encoding: 'utf8' }).trim().split('\n');
  if (!/^[0-9a-f]{16}$/.test(colours) || rows.length !== 200 || rows.some((row) => !/^[01]{640}$/.test(row))) {
    throw new Error(`${firstFrameTool} did not give a first screen`);
  }
  const bits = Buffer.alloc(640 * 200 / 8);
  rows.join('').split('').forEach((bit, i) => { if (bit === '1') bits[i >> 3] |= 0x80 >> (i & 7); });
  const packed = [...Buffer.from(colours, 'hex')];
  for (let at = 0; at < bits.length;) {
    let zeros = 0, given = 0;
    while (zeros < 255 && at + zeros < bits.length && bits[at + zeros] === 0) ++zeros;
    while (given < 255 && at + zeros + given < bits.length && bits[at + zeros + given] !== 0) ++given;
    packed.push(zeros, given, ...bits.subarray(at + zeros, at + zeros + given));
    at += zeros + given;
  }
  return Buffer.from(packed).toString('base64');
}

// The view's module as screen_fit.js instantiates it: only these imports.
function viewModule() {
  const bytes = fs.readFileSync(viewFile);
  const imports = WebAssembly.Module.imports(new WebAssembly.Module(bytes)).map((i) => `${i.module}.${i.name}`);
  const given = ['env.emscripten_notify_memory_growth', 'wasi_snapshot_preview1.proc_exit'];
  const unknown = imports.filter((name) => !given.includes(name));
  if (unknown.length) throw new Error(`${viewFile} imports ${unknown.join(', ')}, which screen_fit.js does not give it`);
  return bytes.toString('base64');
}

const shell = fs.readFileSync(shellFile, 'utf8');
for (const place of ['{{{ FIRST SCREEN }}}', '{{{ SCRIPT }}}']) {
  if (!shell.includes(place)) throw new Error(`${shellFile} has no ${place} to put scripts at`);
}
const own = (name) => fs.readFileSync(path.join(__dirname, '../../src/backends/web/page', name), 'utf8');
// Text in the page that the browser does not run as it reads it.
const text = (id, body, what) => script(body, what).replace('<script>', `<script type="text/plain" id="${id}">`);
// Right after the stage, before the rest of the page is read: the view and
// the first screen, shown at once (screen_fit.js, first_frame.js).  At the
// end of the page, as text the parser only reads: the program's WebAssembly
// and its script, both compressed; wasm_start.js starts them once the first
// frame is drawn.
const firstScreen = [
  text('view-wasm', viewModule(), 'the view\'s WebAssembly'),
  text('first-frame', firstFrame(), 'the first screen'),
  // One script, so that the browser does not stop between the two to draw.
  script(`${own('screen_fit.js')}\n${own('first_frame.js')}`, 'screen_fit.js and first_frame.js'),
].join('\n');
const scripts = [
  text('program-wasm', packed(wasmFile), 'the program\'s WebAssembly'),
  text('program', packed(programFile), programFile),
  script(own('wasm_start.js'), 'wasm_start.js'),
].join('\n');
fs.writeFileSync(`${outFile}.tmp`, shell.replace('{{{ FIRST SCREEN }}}', () => firstScreen).replace('{{{ SCRIPT }}}', () => scripts));
fs.renameSync(`${outFile}.tmp`, outFile);
