// Puts korvela.html together at build time: the page's HTML with the
// program's JavaScript, the zip writer and its licence, and the program's
// WebAssembly gzip-compressed and base64-encoded, all in the one file.
//
//   node make_page.js SHELL.html PROGRAM.js PROGRAM.wasm FFLATE_DIR OUT.html
'use strict';
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');

const [shellFile, programFile, wasmFile, fflateDir, outFile] = process.argv.slice(2);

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

const shell = fs.readFileSync(shellFile, 'utf8');
if (!shell.includes('{{{ SCRIPT }}}')) throw new Error(`${shellFile} has no {{{ SCRIPT }}} to put the scripts at`);
const own = (name) => fs.readFileSync(path.join(__dirname, name), 'utf8');
// Text in the page that the browser does not run as it reads it.
const text = (id, body, what) => script(body, what).replace('<script>', `<script type="text/plain" id="${id}">`);
// The WebAssembly first, and its compile started at once (wasm_start.js),
// so that the browser compiles it while the rest is read and run.  The
// zip writer is only needed for "Download all": it stays text (page.js
// runs it when first asked), so the first frame does not wait for it.
const scripts = [
  text('program-wasm', wasm, 'the program\'s WebAssembly'),
  script(own('wasm_start.js'), 'wasm_start.js'),
  script(fs.readFileSync(programFile, 'utf8'), programFile),
  text('zip-writer', zipWriter, 'the zip writer'),
].join('\n');
fs.writeFileSync(`${outFile}.tmp`, shell.replace('{{{ SCRIPT }}}', () => scripts));
fs.renameSync(`${outFile}.tmp`, outFile);
