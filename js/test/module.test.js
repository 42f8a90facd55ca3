// The module's memory, under the package: pieces taken and given back in a random order stay
// apart and aligned, a piece the memory cannot grow to hold is refused without harm, and pieces
// given back join again, so that the whole memory can be taken at once after any of it.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { test } from "node:test";

import { packageDir } from "./fixtures.js";

const module = new WebAssembly.Module(readFileSync(join(packageDir, "tonvert.wasm")));
const largest = 256 * 2 ** 20; // the module's memory at most

function instance() {
  // Its one import takes a WAV file's bytes, which these tests make none of.
  const { exports } = new WebAssembly.Instance(module, { env: { tonvert_wasm_take_bytes: () => 0 } });
  const bytes = () => new Uint8Array(exports.memory.buffer);
  return {
    allocate: exports.tonvert_wasm_allocate,
    release: exports.tonvert_wasm_release,
    bytes,
    holds: (at, size, fill) => Buffer.from(bytes().buffer, at, size).equals(Buffer.alloc(size, fill)),
  };
}

// A generator of the same numbers on every run.
function randomNumbers(seed) {
  let state = seed;
  return (below) => {
    state = (state * 1103515245 + 12345) % 2 ** 31;
    return state % below;
  };
}

test("pieces taken and given back at random stay apart, aligned and as written", () => {
  const { allocate, release, bytes, holds } = instance();
  const random = randomNumbers(1);
  const live = new Map(); // where -> [size, the byte it was filled with]
  for (let step = 0; step < 3000; step += 1) {
    if (live.size > 0 && random(3) === 0) {
      const [at, [size, fill]] = [...live][random(live.size)];
      assert.ok(holds(at, size, fill), `piece at ${at}`);
      release(at);
      live.delete(at);
    } else {
      const size = random(4) === 0 ? random(300000) : random(3000);
      const at = allocate(size);
      assert.notEqual(at, 0, `${size} bytes at step ${step}`);
      assert.equal(at % 8, 0);
      for (const [other, [otherSize]] of live) {
        assert.ok(at + size <= other || other + otherSize <= at, `${at} overlaps ${other}`);
      }
      const fill = step % 251;
      bytes().fill(fill, at, at + size);
      live.set(at, [size, fill]);
    }
  }
  for (const [at, [size, fill]] of live) {
    assert.ok(holds(at, size, fill), `piece at ${at}`);
    release(at);
  }
  // Everything given back is one piece again: nearly the whole memory fits in it.
  const whole = allocate(largest - 2 ** 20);
  assert.notEqual(whole, 0);
  release(whole);
});

test("a piece larger than the memory can grow to is refused, and the memory still serves", () => {
  const { allocate, release, bytes, holds } = instance();
  const kept = allocate(1000);
  bytes().fill(7, kept, kept + 1000);
  for (const size of [largest, 2 ** 31 - 1, 2 ** 32 - 1]) {
    assert.equal(allocate(size), 0, `${size} bytes`);
  }
  assert.ok(holds(kept, 1000, 7));
  const next = allocate(largest / 2);
  assert.notEqual(next, 0);
  release(next);
  release(kept);
  release(0); // nothing
});
