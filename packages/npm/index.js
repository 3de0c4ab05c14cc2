// require('grafolin'): every export of Grafolin.dll under its plain name,
// bound through koffi to the module of this process's architecture (the
// package holds both), with segmentTable() and extremesOf() beside them.
'use strict';
const path = require('path');
const { loadGrafolin, segmentTable, extremesOf } = require('./bindings.js');

const folders = { ia32: 'win32-ia32', x64: 'win32-x64' };
if (process.platform !== 'win32' || !folders[process.arch]) {
  throw new Error(`grafolin: Grafolin.dll serves 32-bit x86 and x64 Windows, not ${process.platform} ${process.arch}`);
}
const dllPath = path.join(__dirname, folders[process.arch], 'Grafolin.dll');

module.exports = { ...loadGrafolin(dllPath), segmentTable, extremesOf, dllPath };
