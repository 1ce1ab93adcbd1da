// Puts korvela.html together at build time: the page's HTML with the
// lesson's first screen (from the program, run under node by
// FIRST_FRAME.js) as an image, the view's own small WebAssembly, and the
// program's JavaScript and WebAssembly, each gzip-compressed, all in the one
// file.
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

// The first screen as the page shows it before the program runs: a PNG of
// 640x400 pixels in its two colours, each screen row twice (the screen's
// 8:5 shape, so that the browser can fit it to the stage).  (Node's own
// fetch cannot load the tool's .wasm from a path: it is left out.)
function firstFrame() {
  const [colours, ...rows] = execFileSync(process.execPath, ['--no-experimental-fetch', firstFrameTool], { encoding: 'utf8' }).trim().split('\n');
  if (!/^[0-9a-f]{16}$/.test(colours) || rows.length !== 200 || rows.some((row) => !/^[01]{640}$/.test(row))) {
    throw new Error(`${firstFrameTool} did not give a first screen`);
  }
  // Each line: its filter (0: as it is; 2: as the line above, which is the
  // same row again), then the pixels eight a byte, the first in the highest bit.
  const lines = [];
  for (const row of rows) {
    const bits = Buffer.alloc(1 + 640 / 8);
    for (let x = 0; x < 640; ++x) if (row[x] === '1') bits[1 + (x >> 3)] |= 0x80 >> (x & 7);
    lines.push(bits, Buffer.alloc(1 + 640 / 8, 0).fill(2, 0, 1));
  }
  const chunk = (type, body) => {
    const head = Buffer.alloc(4), crc = Buffer.alloc(4), typed = Buffer.concat([Buffer.from(type, 'latin1'), body]);
    head.writeUInt32BE(body.length);
    crc.writeUInt32BE(zlib.crc32(typed));
    return Buffer.concat([head, typed, crc]);
  };
  const header = Buffer.alloc(13);
  header.writeUInt32BE(640, 0);
  header.writeUInt32BE(400, 4);
  header[8] = 1;  // one bit a pixel, of a palette (colour type 3)
  header[9] = 3;
  const [r0, g0, b0, , r1, g1, b1] = Buffer.from(colours, 'hex');
  return Buffer.concat([Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', header),
                        chunk('PLTE', Buffer.from([r0, g0, b0, r1, g1, b1])),
                        chunk('IDAT', zlib.deflateSync(Buffer.concat(lines), { level: 9 })), chunk('IEND', Buffer.alloc(0))])
    .toString('base64');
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
// Right after the stage: the first screen, which first_frame.js puts on
// the stage, fitted to it by the browser without smoothing.  At the end of
// the page, as text the parser only reads: the view's own WebAssembly, and
// the program's WebAssembly and script, both compressed; wasm_start.js
// starts the program once the first frame is drawn.
const firstScreen = [
  `<img id="first-screen" alt="" src="data:image/png;base64,${firstFrame()}" style="position: absolute; inset: 0; ` +
    'width: 100%; height: 100%; object-fit: contain; image-rendering: pixelated; pointer-events: none">',
  script(own('first_frame.js'), 'first_frame.js'),
].join('\n');
const scripts = [
  text('view-wasm', viewModule(), 'the view\'s WebAssembly'),
  text('program-wasm', packed(wasmFile), 'the program\'s WebAssembly'),
  text('program', packed(programFile), programFile),
  script(own('wasm_start.js'), 'wasm_start.js'),
].join('\n');
fs.writeFileSync(`${outFile}.tmp`, shell.replace('{{{ FIRST SCREEN }}}', () => firstScreen).replace('{{{ SCRIPT }}}', () => scripts));
fs.renameSync(`${outFile}.tmp`, outFile);
