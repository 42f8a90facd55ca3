// convert against the tonvert program: the same PSG file for every test tune and pair of clocks,
// the same line for every failure, and TypeError for what the program cannot be given.
import assert from "node:assert/strict";
import { test } from "node:test";
import { inspect } from "node:util";

import { runProgram, tonvert, tune, tunes } from "./fixtures.js";

const { convert, TonvertError } = tonvert;

// No clocks; clocks in use; then the edges of the ratio rule.
const clockCases = [
  undefined,
  {},
  { freqFrom: 1773400, freqTo: 2000000 }, // ZX Spectrum to Atari ST
  { freqFrom: 2000000, freqTo: 1000000 }, // halved
  { freqFrom: 1773400, freqTo: 1773400 }, // exactly 1
  { freqFrom: 1, freqTo: 1e6 }, // products held at the registers' top
  { freqFrom: 1, freqTo: 2 ** 40 }, // products beyond 2^31
  { freqFrom: 0, freqTo: 2000000 }, // Infinity
  { freqFrom: 0, freqTo: 0 }, // NaN
  { freqFrom: -0, freqTo: 1 }, // -Infinity
  { freqFrom: -1773400, freqTo: 2000000 }, // one negative
  { freqFrom: -2, freqTo: -1 }, // both negative: 0.5
  { freqFrom: Infinity, freqTo: 2000000 }, // 0
  { freqFrom: 1773400, freqTo: Infinity },
  { freqFrom: -Infinity, freqTo: Infinity },
  { freqFrom: NaN, freqTo: 2000000 },
  { freqFrom: 0.1, freqTo: 0.30000000000000004 }, // a ratio that is not what decimals suggest
];

test("converts every tune as the program does, with and without clocks", () => {
  for (const { name, mym, corrupt } of tunes) {
    if (corrupt) continue;
    for (const clocks of clockCases) {
      const expected = runProgram(mym, clocks?.freqFrom === undefined ? undefined : clocks);
      assert.ok(expected.psg, `${name}: the program failed: ${expected.message}`);
      assert.deepEqual(convert(mym, clocks), expected.psg, `${name}, ${JSON.stringify(clocks)}`);
    }
  }
});

test("takes an ArrayBuffer, and a view into a larger buffer, and changes neither", () => {
  const { mym } = tune("several_blocks");
  const expected = convert(mym);
  const buffer = mym.buffer.slice(mym.byteOffset, mym.byteOffset + mym.length);
  assert.deepEqual(convert(buffer), expected);
  const padded = new Uint8Array(mym.length + 10).fill(0xff);
  padded.set(mym, 5);
  const view = padded.subarray(5, 5 + mym.length);
  assert.deepEqual(convert(view), expected);
  assert.deepEqual(view, new Uint8Array(mym));
  assert.equal(padded[4], 0xff);
});

// Each failure's code and the program's own line for it.
test("fails as the program does", () => {
  const cases = [
    { what: "an empty source", mym: new Uint8Array(0), code: "READ_FAILED" },
    { what: "a source shorter than its header", mym: Uint8Array.of(5), code: "READ_FAILED" },
    { what: "a corrupt tune", mym: tune("corrupt").mym, code: "CORRUPT" },
  ];
  for (const { what, mym, code } of cases) {
    const { message } = runProgram(mym);
    assert.throws(
      () => convert(mym),
      (error) =>
        error instanceof TonvertError &&
        error instanceof Error &&
        error.name === "TonvertError" &&
        error.code === code &&
        error.message === message,
      what,
    );
  }
});

// A TonvertError made for a code says what the program says for that failure; one made for a
// code that is none still says something, rather than nothing as success would.
test("a TonvertError made for a code has the program's line for it", () => {
  const cases = [
    { code: "READ_FAILED", mym: new Uint8Array(0) },
    { code: "CORRUPT", mym: tune("corrupt").mym },
  ];
  for (const { code, mym } of cases) {
    assert.equal(new TonvertError(code).message, runProgram(mym).message, code);
  }
  const lines = new Set(cases.map(({ code }) => new TonvertError(code).message));
  const unknown = new TonvertError("NO_SUCH_CODE").message;
  assert.ok(unknown.length > 0 && !lines.has(unknown), unknown);
});

test("a tune larger than the module's memory can hold is out of memory, and no harm done", () => {
  const huge = new Uint8Array(300 * 2 ** 20);
  huge[0] = 0xff;
  huge[1] = 0xff;
  assert.throws(
    () => convert(huge),
    (error) =>
      error instanceof TonvertError &&
      error.code === "OUT_OF_MEMORY" &&
      error.message === "Out of memory.",
  );
  const { mym } = tune("several_blocks");
  assert.deepEqual(convert(mym), runProgram(mym).psg);
});

test("wrong argument types and one clock alone are TypeErrors", () => {
  const { mym } = tune("one_frame");
  const cases = [
    [undefined],
    ["MYM"],
    [[0, 0, 0]],
    [new Int8Array(4)],
    [new DataView(new ArrayBuffer(4))],
    [mym, null],
    [mym, 2],
    [mym, "1773400 2000000"],
    [mym, { freqFrom: 1773400 }],
    [mym, { freqTo: 2000000 }],
    [mym, { freqFrom: 1773400, freqTo: undefined }],
    [mym, { freqFrom: "1773400", freqTo: "2000000" }],
    [mym, { freqFrom: 1773400n, freqTo: 2000000n }],
  ];
  for (const args of cases) {
    assert.throws(() => convert(...args), TypeError, inspect(args));
  }
});
