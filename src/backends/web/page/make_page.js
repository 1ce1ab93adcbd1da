// Puts korvela.html together at build time: the page's HTML with the
// program's JavaScript, the zip writer and its licence, the program's
// WebAssembly gzip-compressed and base64-encoded, and before it the view's
// own small WebAssembly and the lesson's first screen (from the program,
// run under node by FIRST_FRAME.js), all in the one file.
//
//   node make_page.js SHELL.html PROGRAM.js PROGRAM.wasm VIEW.wasm FIRST_FRAME.js FFLATE_DIR OUT.html
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { execFileSync } = require('node:child_process');

const [shellFile, programFile, wasmFile, viewFile, firstFrameTool, fflateDir, outFile] = process.argv.slice(2);

// A script's text as it may stand between <script> and </script>.
function script(text, what) {
  if (/<\/script/i.test(text)) throw new Error(`${what} holds "</script": it cannot be inlined as it is`);
  return `<script>${text}</script>`;
}

const licence = fs.readFileSync(`${fflateDir}/LICENSE`, 'utf8').replace(/\*\//g, '* /');
const { version } = JSON.parse(fs.readFileSync(`${fflateDir}/package.json`, 'utf8'));
const zipWriter = `/* fflate ${version} (npm), the zip writer of "Download all":\n${licence}*/\n` +
  fs.readFileSync(`${fflateDir}/umd/index.js`, 'utf8');
// Compressed as tightly as gzip goes: the browser inflates it once per load.
const wasm = zlib.gzipSync(fs.readFileSync(wasmFile), { level: 9 }).toString('base64');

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

const shell = fs.readFileSync(shellFile, 'utf8');
if (!shell.includes('{{{ SCRIPT }}}')) throw new Error(`${shellFile} has no {{{ SCRIPT }}} to put the scripts at`);
const own = (name) => fs.readFileSync(path.join(__dirname, name), 'utf8');
// Text in the page that the browser does not run as it reads it.
const text = (id, body, what) => script(body, what).replace('<script>', `<script type="text/plain" id="${id}">`);
// First the view and the first screen, shown at once (screen_fit.js,
// first_frame.js); then the program's WebAssembly, and its compile started
// at once (wasm_start.js), so that the browser compiles it while the rest
// is read and run.  The zip writer is only needed for "Download all": it
// stays text (page.js runs it when first asked).
const scripts = [
  text('view-wasm', fs.readFileSync(viewFile).toString('base64'), 'the view\'s WebAssembly'),
  text('first-frame', firstFrame(), 'the first screen'),
  // One script, so that the browser does not stop between the two to draw.
  script(`${own('screen_fit.js')}\n${own('first_frame.js')}`, 'screen_fit.js and first_frame.js'),
  text('program-wasm', wasm, 'the program\'s WebAssembly'),
  script(own('wasm_start.js'), 'wasm_start.js'),
  script(fs.readFileSync(programFile, 'utf8'), programFile),
  text('zip-writer', zipWriter, 'the zip writer'),
].join('\n');
fs.writeFileSync(`${outFile}.tmp`, shell.replace('{{{ SCRIPT }}}', () => scripts));
fs.renameSync(`${outFile}.tmp`, outFile);
