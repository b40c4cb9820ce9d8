'use strict';
// Looks up the time zone at the centre of every cell of a longitude/latitude grid and writes
// one line of JSON ({cols, rows, zones}) followed by one little-endian 16-bit zone index per
// cell, rows from north to south, cells from west to east.
// Usage: node tzgrid.js <tz-lookup module> <cols> <rows> <output file>
const fs = require('fs');
const path = require('path');

const [, , tzModule, colsArg, rowsArg, outFile] = process.argv;
const cols = parseInt(colsArg, 10);
const rows = parseInt(rowsArg, 10);
if (!tzModule || !outFile || !(cols > 0) || !(rows > 0)) {
  console.error('usage: node tzgrid.js <tz-lookup module> <cols> <rows> <output file>');
  process.exit(2);
}
const lookup = require(path.resolve(tzModule));

const names = [];
const index = new Map();
const cells = new Uint16Array(cols * rows);
for (let j = 0; j < rows; j++) {
  const lat = 90 - (j + 0.5) * 180 / rows;
  for (let i = 0; i < cols; i++) {
    const lon = -180 + (i + 0.5) * 360 / cols;
    const name = lookup(lat, lon);
    let k = index.get(name);
    if (k === undefined) {
      k = names.length;
      names.push(name);
      index.set(name, k);
    }
    cells[j * cols + i] = k;
  }
}

const header = Buffer.from(JSON.stringify({cols, rows, zones: names}) + '\n');
const body = Buffer.from(cells.buffer, cells.byteOffset, cells.byteLength);
if (new Uint8Array(new Uint16Array([1]).buffer)[0] !== 1) body.swap16();
const tmp = outFile + '.part';
fs.writeFileSync(tmp, Buffer.concat([header, body]));
fs.renameSync(tmp, outFile);
