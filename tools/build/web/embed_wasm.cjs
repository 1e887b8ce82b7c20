// Writes the module as a script that carries it as base64: a page opened from
// disk may load scripts but not fetch files.
//
//   node embed_wasm.cjs DEMO.wasm OUT.js
'use strict';
const fs = require('node:fs');
const [input, output] = process.argv.slice(2);
const text = `window.demoWasmBase64 = '${fs.readFileSync(input).toString('base64')}';\n`;
fs.writeFileSync(`${output}.part`, text);
fs.renameSync(`${output}.part`, output);
