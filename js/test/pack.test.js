// pack against the tonvert-pack program: the same MYM file for every test tune's PSG file, the
// tune's frames back from every MYM file, the same line for every failure, and TypeError for what
// the program cannot be given.
import assert from "node:assert/strict";
import { test } from "node:test";

import { runPackProgram, tonvert, tune, tunes } from "./fixtures.js";

const { convert, decode, pack, TonvertError } = tonvert;

const framesOf = (mym) => Array.from(decode(mym), (frame) => Array.from(frame));

test("packs every tune's PSG file as the program does, to the tune's frames", () => {
  for (const { name, mym, corrupt } of tunes) {
    if (corrupt) continue;
    const psg = convert(mym);
    const expected = runPackProgram(psg);
    assert.ok(expected.mym, `${name}: the program failed: ${expected.message}`);
    const packed = pack(psg);
    assert.deepEqual(packed, expected.mym, name);
    assert.deepEqual(framesOf(packed), framesOf(mym), name);
  }
});

test("packs every MYM file to its frames, as the program does unless it keeps the source", () => {
  for (const { name, mym, corrupt } of tunes) {
    if (corrupt) continue;
    const packed = pack(mym);
    assert.deepEqual(framesOf(packed), framesOf(mym), name);
    const expected = runPackProgram(mym);
    assert.ok(expected.mym, `${name}: the program failed: ${expected.message}`);
    // The program writes the packer's file, or the source where that is no larger.
    if (expected.mym.length < packed.length || !isSame(expected.mym, packed)) {
      assert.deepEqual(expected.mym, new Uint8Array(mym), name);
      assert.ok(mym.length <= packed.length, name);
    }
  }
});

function isSame(a, b) {
  return a.length === b.length && a.every((byte, i) => byte === b[i]);
}

test("takes an ArrayBuffer, and a view into a larger buffer, and changes neither", () => {
  const psg = convert(tune("several_blocks").mym);
  const expected = pack(psg);
  assert.deepEqual(pack(psg.buffer.slice(psg.byteOffset, psg.byteOffset + psg.length)), expected);
  const padded = new Uint8Array(psg.length + 10).fill(0xff);
  padded.set(psg, 5);
  const before = padded.slice();
  assert.deepEqual(pack(padded.subarray(5, 5 + psg.length)), expected);
  assert.deepEqual(padded, before);
});

test("fails as the program does, with its line", () => {
  // 65 counts of 1020 empty frames: 66300 frames, more than a MYM file holds.
  const tooLong = new Uint8Array([0x50, 0x53, 0x47, 0x1a, ...new Array(12).fill(0)]);
  const counts = new Uint8Array(65 * 2).map((_, i) => (i % 2 === 0 ? 0xfe : 0xff));
  const cases = [
    ["a corrupt MYM file", tune("corrupt").mym, "CORRUPT"],
    ["a source shorter than a header", new Uint8Array([1]), "READ_FAILED"],
    ["a PSG file cut in its header", new Uint8Array([0x50, 0x53, 0x47, 0x1a, 0]), "READ_FAILED"],
    ["a PSG file of 66300 frames", new Uint8Array([...tooLong, ...counts]), "TOO_MANY_FRAMES"],
  ];
  for (const [what, bytes, code] of cases) {
    const { message } = runPackProgram(bytes);
    assert.throws(
      () => pack(bytes),
      (error) => error instanceof TonvertError && error.code === code && error.message === message,
      what,
    );
  }
});

test("throws a TypeError for what is no tune's bytes", () => {
  for (const wrong of [undefined, null, "tune.psg", [0, 0], new Uint16Array(4)]) {
    assert.throws(() => pack(wrong), TypeError);
  }
});
