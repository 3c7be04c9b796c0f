// Calls plumb from JavaScript through its exported interface tables, in the
// WebAssembly module of the library (plumb.js, built with emscripten; see
// docs/javascript.md).
//
// A table is data in the module's memory: word 0 points at its name, words 1
// to 10 are reserved, word 11 + k holds entry k, which in WebAssembly is the
// index of a function in the module's table of functions. Words are 4 bytes.
// The entry numbers are the places of the entries in the lists of
// plumb/abi.h (PLUMB_ENTRIES_Vector: Norm is 11, ToText 31, ...).
//
//     node examples/tables.js build-wasm/examples/plumb.js
const path = require('path');
const createPlumb = require(path.resolve(process.argv[2] || 'plumb.js'));

createPlumb().then((plumb) => {
  const functions = plumb.asm.__indirect_function_table;
  const table = (iface) => plumb['_MI_' + iface];
  const word = (address, k) => plumb.HEAPU32[(address >> 2) + k];
  const entry = (iface, k) => functions.get(word(table(iface), 11 + k));
  const text = (address) => {
    let s = '';
    for (let c; (c = plumb.HEAPU8[address]) !== 0; ++address) s += String.fromCharCode(c);
    return s;
  };
  // Values live in the module's memory: a vector of floats or doubles, and
  // a text result, which the platform allocated and plumb_free frees.
  const floats = (values) => {
    const at = plumb._malloc(4 * values.length);
    plumb.HEAPF32.set(values, at >> 2);
    return at;
  };
  const doubles = (values) => {
    const at = plumb._malloc(8 * values.length);
    plumb.HEAPF64.set(values, at >> 3);
    return at;
  };
  const toText = (iface, k, value) => {
    const t = entry(iface, k)(value);
    const s = text(t);
    plumb._plumb_free(t);
    return s;
  };

  // LR3.Norm (entry 11), computed in double, correctly rounded.
  const v = doubles([3, 4, 12]);
  console.log(`${text(word(table('LR3'), 0))}: Norm(3, 4, 12) = ${entry('LR3', 11)(v)}`);

  // R3Extras.Cross (entry 1): the single-precision cross product.
  const a = floats([1, 2, 3]), b = floats([-2, 0.5, 4]), c = floats([0, 0, 0]);
  entry('R3Extras', 1)(a, b, c);
  console.log(`${text(word(table('R3Extras'), 0))}: Cross = ${toText('R3', 31, c)}`);

  // LR3x3Extras.Rotation (entry 0): half a radian about the z axis, scale 1,
  // printed by LR3x3.ToText (entry 15) in the shortest text that reads back.
  const axis = doubles([0, 0, 1]), m = doubles(new Array(9).fill(0));
  entry('LR3x3Extras', 0)(0.5, axis, 1.0, m);
  console.log(`${text(word(table('LR3x3Extras'), 0))}: Rotation(0.5, z) = ${toText('LR3x3', 15, m)}`);

  for (const p of [v, a, b, c, axis, m]) plumb._free(p);
});
