// Puts korvela.html together at build time: the page's HTML with the
// program's JavaScript, the zip writer and its licence, and the program's
// WebAssembly gzip-compressed and base64-encoded, all in the one file.
//
//   node make_page.js SHELL.html PROGRAM.js PROGRAM.wasm FFLATE_DIR OUT.html
'use strict';
const fs = require('node:fs');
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
// The zip writer is only needed for "Download all": it stays text that the
// browser does not compile (page.js runs it when first asked), so the first
// frame does not wait for it.
const scripts = [
  script(`var korvelaWasmGzip = "${wasm}";`, 'the program'),
  script(fs.readFileSync(programFile, 'utf8'), programFile),
  script(zipWriter, 'the zip writer').replace('<script>', '<script type="text/plain" id="zip-writer">'),
].join('\n');
fs.writeFileSync(`${outFile}.tmp`, shell.replace('{{{ SCRIPT }}}', () => scripts));
fs.renameSync(`${outFile}.tmp`, outFile);
