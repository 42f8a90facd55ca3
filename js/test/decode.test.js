// decode against the tonvert program: the frames of its PSG file for every test tune, the
// C interface's truncation for each, its failures, and the tune's one pass a block at a time.
import assert from "node:assert/strict";
import { test } from "node:test";
import { inspect } from "node:util";

import { framesOf, runProgram, tonvert, tune, tunes } from "./fixtures.js";

const { convert, decode, TonvertError } = tonvert;

test("gives every tune's frames as the program writes them, and whether it was cut short", () => {
  for (const { name, mym, corrupt, truncated } of tunes) {
    if (corrupt) continue;
    const decoded = decode(mym);
    assert.equal(decoded.frameCount, mym[0] | (mym[1] << 8), name);
    assert.equal(decoded.truncated, false, `${name}: truncated before anything was decoded`);
    const frames = [...decoded];
    for (const frame of frames) {
      assert.ok(frame instanceof Uint8Array && frame.length === 14, name);
    }
    assert.deepEqual(frames, framesOf(runProgram(mym).psg), name);
    assert.equal(decoded.truncated, truncated, name);
  }
  // The cuts that the tunes hold, so that the comparison above means something.
  assert.equal(tune("cut_by_a_byte").truncated, true);
  assert.equal(tune("with_a_byte_more").truncated, false);
  assert.equal(tune("several_blocks").truncated, false);
});

test("is truncated from the block that needs a bit beyond the end, not before", () => {
  const { mym } = tune("longest_cut_short"); // cut a third of the way through
  const decoded = decode(mym);
  const iterator = decoded[Symbol.iterator]();
  let frames = 0;
  while (!decoded.truncated) {
    assert.equal(iterator.next().done, false);
    frames += 1;
  }
  // The block whose first frame came last ends past the cut, the one before did not.
  assert.equal((frames - 1) % 128, 0);
  assert.ok(frames > 128 && frames < decoded.frameCount / 2, `truncated at frame ${frames}`);
  for (const _ of iterator) frames += 1;
  assert.equal(frames, decoded.frameCount);
  assert.equal(decoded.truncated, true);
});

test("each frame is a new array that nothing changes, over one pass", () => {
  const { mym } = tune("several_blocks");
  const expected = framesOf(runProgram(mym).psg);
  const source = new Uint8Array(mym);
  const decoded = decode(source);
  source.fill(0); // decode copied the tune
  const frames = [];
  for (const frame of decoded) {
    frames.push(frame);
    frame.fill(0xaa); // the caller's to change: no other frame sees it
  }
  assert.equal(frames.length, expected.length);
  assert.equal(new Set(frames).size, frames.length);
  frames.forEach((frame) => frame.set(expected[0]));
  assert.equal(decoded[Symbol.iterator](), decoded[Symbol.iterator]());
  assert.deepEqual([...decoded], [], "a second pass");
  // Decoded again, the frames are as they were.
  assert.deepEqual([...decode(mym)], expected);
});

test("tunes decoded at once, interleaved and left unfinished, do not meet", () => {
  const names = ["one_block_and_one_frame", "several_blocks", "longest", "cut_in_half"];
  const expected = names.map((name) => framesOf(runProgram(tune(name).mym).psg));
  const iterators = names.map((name) => decode(tune(name).mym)[Symbol.iterator]());
  const got = names.map(() => []);
  const abandoned = [];
  for (let round = 0; iterators.some(Boolean); round += 1) {
    iterators.forEach((iterator, k) => {
      for (let step = 0; iterator && step < 100 + 37 * k; step += 1) {
        const { value, done } = iterator.next();
        if (done) {
          iterators[k] = null;
          break;
        }
        got[k].push(value);
      }
    });
    if (round % 10 === 0) abandoned.push(decode(tune("longest").mym)[Symbol.iterator]().next());
  }
  got.forEach((frames, k) => assert.deepEqual(frames, expected[k], names[k]));
  assert.ok(abandoned.every(({ done }) => !done));
});

test("a corrupt tune opens, then fails on its first frame, and from then on", () => {
  const { mym } = tune("corrupt");
  const { message } = runProgram(mym);
  const decoded = decode(mym);
  assert.equal(decoded.frameCount, 128);
  const corrupt = (error) =>
    error instanceof TonvertError && error.code === "CORRUPT" && error.message === message;
  assert.throws(() => [...decoded], corrupt);
  assert.throws(() => decoded[Symbol.iterator]().next(), corrupt);
  assert.equal(decoded.truncated, false);
});

test("only a source shorter than its header fails to open", () => {
  for (const mym of [new Uint8Array(0), Uint8Array.of(1)]) {
    const { message } = runProgram(mym);
    assert.throws(
      () => decode(mym),
      (error) =>
        error instanceof TonvertError && error.code === "READ_FAILED" && error.message === message,
    );
  }
  assert.equal(decode(Uint8Array.of(0, 0)).frameCount, 0);
  assert.deepEqual([...decode(new Uint8Array([1, 0]).buffer)].length, 1);
});

test("a tune larger than the module's memory can hold is out of memory", () => {
  assert.throws(
    () => decode(new Uint8Array(300 * 2 ** 20)),
    (error) => error instanceof TonvertError && error.code === "OUT_OF_MEMORY",
  );
  const { mym } = tune("several_blocks");
  assert.deepEqual(convert(mym), runProgram(mym).psg);
});

test("wrong argument types are TypeErrors", () => {
  for (const mym of [undefined, null, "MYM", [1, 0], new Uint16Array(2), { length: 2 }]) {
    assert.throws(() => decode(mym), TypeError, inspect(mym));
  }
});
