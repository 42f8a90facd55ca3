// readFrames against the tonvert program and against iteration: the same frames into targets of
// every kind of size, the two ways mixed on one tune, the failures at the same frame, truncation,
// and the arguments it refuses without taking a frame.
import assert from "node:assert/strict";
import { test } from "node:test";
import { inspect } from "node:util";

import { framesOf, runProgram, tonvert, tune, tunes } from "./fixtures.js";

const { decode, TonvertError } = tonvert;

// Every frame of `decoded` by readFrames into targets of `size` bytes, each checked to hold its
// frames at its front and its bytes beyond them untouched; then the calls past the end.
function readAll(decoded, size) {
  const frames = [];
  for (;;) {
    const target = new Uint8Array(size).fill(0xa5);
    const given = decoded.readFrames(target);
    assert.ok(Number.isInteger(given) && given * 14 <= size, `${given} frames into ${size} bytes`);
    if (given === 0) break;
    for (let k = 0; k < given; k += 1) frames.push(target.slice(14 * k, 14 * k + 14));
    assert.ok(target.subarray(14 * given).every((byte) => byte === 0xa5), "bytes past the frames");
    // Only the last call of a tune may give fewer frames than fit.
    if (given < Math.floor(size / 14)) {
      assert.equal(frames.length, decoded.frameCount);
    }
  }
  assert.equal(decoded.readFrames(new Uint8Array(size)), 0, "a second call past the end");
  return frames;
}

test("gives every tune's frames as the program writes them, into targets of any size", () => {
  // One frame, a frame and some bytes, a block, more than a block and not whole, more than a tune.
  const sizes = [14, 27, 14 * 128, 14 * 300 + 5, 14 * 70000];
  for (const { name, mym, corrupt, truncated } of tunes) {
    if (corrupt) continue;
    const expected = framesOf(runProgram(mym).psg);
    for (const size of sizes) {
      const decoded = decode(mym);
      assert.deepEqual(readAll(decoded, size), expected, `${name}, ${size} bytes`);
      assert.equal(decoded.truncated, truncated, `${name}, ${size} bytes`);
      assert.deepEqual([...decoded], [], `${name}: iteration after readFrames has ended`);
    }
  }
});

test("fills a view of a larger buffer in its own bytes alone", () => {
  const { mym } = tune("several_blocks");
  const expected = framesOf(runProgram(mym).psg);
  const buffer = new Uint8Array(14 * 200 + 20).fill(7);
  const decoded = decode(mym);
  assert.equal(decoded.readFrames(buffer.subarray(10, 10 + 14 * 200)), 200);
  assert.deepEqual(buffer.subarray(0, 10), new Uint8Array(10).fill(7));
  assert.deepEqual(buffer.subarray(10 + 14 * 200), new Uint8Array(10).fill(7));
  const frames = expected.slice(0, 200).flatMap((frame) => [...frame]);
  assert.deepEqual(buffer.subarray(10, 10 + 14 * 200), Uint8Array.from(frames));
});

test("goes on where iteration left off, and iteration where it left off", () => {
  for (const name of ["several_blocks", "longest_cut_short", "one_block_and_one_frame"]) {
    const { mym } = tune(name);
    const expected = framesOf(runProgram(mym).psg);
    const decoded = decode(mym);
    const iterator = decoded[Symbol.iterator]();
    const got = [];
    const iterated = []; // the arrays iteration gave, which later reading must leave alone
    // Steps of each way in turn, of lengths that cross blocks at many points.
    for (let step = 0; got.length < expected.length; step += 1) {
      for (let k = 0; k < (step * 37) % 150; k += 1) {
        const { value, done } = iterator.next();
        if (done) break;
        got.push(value);
        iterated.push([value, value.slice()]);
      }
      const target = new Uint8Array(14 * ((step * 53) % 200 + 1));
      const given = decoded.readFrames(target);
      for (let k = 0; k < given; k += 1) got.push(target.slice(14 * k, 14 * k + 14));
    }
    assert.deepEqual(got, expected, name);
    for (const [frame, copy] of iterated) assert.deepEqual(frame, copy, `${name}: a frame changed`);
    assert.equal(iterator.next().done, true, name);
    assert.equal(decoded.readFrames(new Uint8Array(14)), 0, name);
  }
});

test("is truncated from the block that needs a bit beyond the end, as iteration is", () => {
  const { mym } = tune("longest_cut_short");
  const decoded = decode(mym);
  const frame = new Uint8Array(14);
  let frames = 0;
  while (!decoded.truncated) {
    assert.equal(decoded.readFrames(frame), 1);
    frames += 1;
  }
  assert.equal((frames - 1) % 128, 0);
  assert.ok(frames > 128 && frames < decoded.frameCount / 2, `truncated at frame ${frames}`);
  const rest = new Uint8Array(14 * decoded.frameCount);
  assert.equal(decoded.readFrames(rest), decoded.frameCount - frames);
  assert.equal(decoded.truncated, true);
});

test("a corrupt tune fails on its first frame, and from then on, whichever way it is read", () => {
  const corruptTunes = tunes.filter(({ corrupt }) => corrupt);
  assert.ok(corruptTunes.some(({ name }) => name === "corrupt"));
  for (const { name, mym } of corruptTunes) {
    const { message } = runProgram(mym);
    const failure = (error) =>
      error instanceof TonvertError && error.code === "CORRUPT" && error.message === message;
    const read = decode(mym);
    assert.throws(() => read.readFrames(new Uint8Array(14 * 128)), failure, name);
    assert.throws(() => read.readFrames(new Uint8Array(14)), failure, name);
    assert.throws(() => read[Symbol.iterator]().next(), failure, name);
    const iterated = decode(mym);
    assert.throws(() => iterated[Symbol.iterator]().next(), failure, name);
    assert.throws(() => iterated.readFrames(new Uint8Array(14)), failure, name);
  }
});

test("refuses a target of the wrong type or under a frame, and takes no frame then", () => {
  const { mym } = tune("several_blocks");
  const expected = framesOf(runProgram(mym).psg);
  const decoded = decode(mym);
  const wrongTypes = [
    undefined,
    null,
    14,
    "registers",
    new Array(14).fill(0),
    new ArrayBuffer(14),
    new Uint8ClampedArray(14),
    new Int8Array(14),
    new Uint16Array(14),
    new DataView(new ArrayBuffer(14)),
  ];
  for (const target of wrongTypes) {
    assert.throws(() => decoded.readFrames(target), TypeError, inspect(target));
  }
  for (const size of [0, 1, 13]) {
    assert.throws(() => decoded.readFrames(new Uint8Array(size)), RangeError, `${size} bytes`);
  }
  const frame = new Uint8Array(14);
  assert.equal(decoded.readFrames(frame), 1);
  assert.deepEqual(frame, expected[0]);
  // A Node Buffer is a Uint8Array, and is taken as one.
  const buffer = Buffer.alloc(14);
  assert.equal(decoded.readFrames(buffer), 1);
  assert.deepEqual(new Uint8Array(buffer), expected[1]);
});
