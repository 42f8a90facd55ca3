// render, toWav, frames and createChip against tonvert-render: the same WAV file, byte for byte, for
// MYM and PSG tunes and several settings, the same sound before its rounding, the same failures,
// and TypeError or RangeError for what the program's options refuse.
import assert from "node:assert/strict";
import { test } from "node:test";
import { inspect } from "node:util";

import { framesOf, runRenderer, tonvert, tune } from "./fixtures.js";

const { convert, createChip, frames, render, toWav, TonvertError } = tonvert;

// The options and the program's arguments for the same settings.
const settingCases = [
  [undefined, []],
  [{ chip: "ym" }, ["--chip", "ym"]],
  [{ clock: 2000000, stereo: "acb" }, ["--clock", "2000000", "--stereo", "acb"]],
  [{ sampleRate: 8000, stereo: "mono", frameRate: 1000 }, ["--rate", "8000", "--stereo", "mono", "--frame-rate", "1000"]],
  [{ chip: "ym", clock: 100000, sampleRate: 192000, frameRate: 25 }, ["--chip", "ym", "--clock", "100000", "--rate", "192000", "--frame-rate", "25"]],
  [{ clock: 1789772.5, sampleRate: 48000, frameRate: 59.94 }, ["--clock", "1789772.5", "--rate", "48000", "--frame-rate", "59.94"]],
];

// PSG files as they are found: tonvert's own, one with the signature alone, one whose data opens
// without a marker and holds other devices' writes, a pause of 0xFE and an end of 0xFD.
const several = tune("several_blocks").mym;
const psgCases = [
  ["tonvert's PSG file", convert(several)],
  ["the signature alone", Uint8Array.of(0x50, 0x53, 0x47, 0x1a, 0xff, 0, 0x40, 7, 0x3e, 8, 15, 0xfe, 3, 0xff, 13, 0xff)],
  [
    "writes before the first marker, another device's, a pause and an end",
    Uint8Array.of(...[0x50, 0x53, 0x47, 0x1a], ...new Array(12).fill(0), 1, 2, 7, 0x36, 9, 0x10, 11, 9,
      0x20, 0x55, 13, 10, 0xff, 0xfe, 2, 0xff, 14, 1, 2, 0x80, 0xfd, 0xff, 0xff),
  ],
];

test("toWav writes the program's file for MYM and PSG tunes and each setting", () => {
  const sources = [
    ["several_blocks", several],
    ["one_frame", tune("one_frame").mym],
    ["no_frames", tune("no_frames").mym],
    ["with_a_byte_more", tune("with_a_byte_more").mym],
    ["header_only", tune("header_only").mym], // cut short: the rest reads as 1 bits
    ["cut_in_half", tune("cut_in_half").mym],
    ...psgCases,
  ];
  for (const [name, bytes] of sources) {
    for (const [options, args] of settingCases) {
      const expected = runRenderer(bytes, args);
      assert.ok(expected.wav, `${name}: the program failed: ${expected.message}`);
      const wav = toWav(bytes, options);
      assert.ok(wav instanceof Uint8Array);
      assert.ok(Buffer.from(wav).equals(Buffer.from(expected.wav)), `${name}, ${args.join(" ")}`);
    }
  }
});

test("toWav makes the longest tune's file in pieces, telling of its progress", () => {
  const { mym } = tune("longest");
  const expected = runRenderer(mym).wav;
  const told = [];
  const wav = toWav(mym.buffer.slice(mym.byteOffset, mym.byteOffset + mym.length), {
    onProgress: (done, total) => told.push([done, total]),
  });
  assert.equal(wav.length, expected.length);
  assert.ok(Buffer.from(wav).equals(Buffer.from(expected)));
  // It came out of the module in pieces of at most 64 KiB, each of them told.
  assert.ok(told.length >= wav.length / 65536);
  assert.deepEqual(told.at(-1), [wav.length, wav.length]);
  told.forEach(([done, total], k) => {
    const piece = done - (k === 0 ? 0 : told[k - 1][0]);
    assert.ok(total === wav.length && piece > 0 && piece <= 65536, `piece ${k}: ${piece} bytes`);
  });
});

test("render gives the WAV file's samples before their dithered rounding", () => {
  for (const [options] of settingCases.slice(0, 4)) {
    const sound = render(several, options);
    const wav = toWav(several, options);
    const pcm = new Int16Array(wav.buffer, wav.byteOffset + 44, (wav.length - 44) / 2);
    assert.equal(sound.length, pcm.length);
    let loudest = 0;
    for (let k = 0; k < sound.length; ++k) {
      // The dither adds less than one step either way before the rounding takes at most half.
      assert.ok(Math.abs(sound[k] * 32767 - pcm[k]) < 1.5, `${JSON.stringify(options)}: sample ${k}`);
      loudest = Math.max(loudest, Math.abs(sound[k]));
    }
    assert.ok(loudest > 0.05 && loudest <= 1, `${loudest}`);
  }
});

test("render's length is the frames' samples, floor(frames x rate / frame rate) pairs", () => {
  const cases = [
    [tune("several_blocks").mym, 1000, {}],
    [tune("one_frame").mym, 1, { sampleRate: 44100, frameRate: 60 }],
    [tune("one_block").mym, 128, { sampleRate: 8000, frameRate: 1000 }],
    [tune("one_block_and_one_frame").mym, 129, { sampleRate: 44100, frameRate: 59.94 }],
    [tune("no_frames").mym, 0, {}],
    [psgCases[1][1], 14, { sampleRate: 48000, frameRate: 50 }],
  ];
  for (const [bytes, frameCount, options] of cases) {
    const rate = options.sampleRate ?? 44100;
    const frameRate = options.frameRate ?? 50;
    assert.equal(render(bytes, options).length, 2 * Math.floor((frameCount * rate) / frameRate));
  }
});

test("frames gives the tune's frames as the PSG reader and the MYM decoder do", () => {
  const psg = convert(several);
  const expected = framesOf(psg);
  const all = frames(psg);
  assert.equal(all.length, expected.length * 14);
  expected.forEach((frame, f) => assert.deepEqual(all.subarray(14 * f, 14 * f + 14), frame, `frame ${f}`));
  assert.deepEqual(frames(several), all);
  // The signature alone: a frame, a pause of 0xFE 3, 12 frames with no writes and R13 left
  // unwritten, and a frame that writes 0xFF to R13, the same shape as 0x0F.
  const bare = frames(psgCases[1][1]);
  const first = [0x40, 0, 0, 0, 0, 0, 0, 0x3e, 15, 0, 0, 0, 0, 0xff];
  assert.equal(bare.length, 14 * 14);
  assert.deepEqual([...bare.subarray(0, 14)], first);
  assert.deepEqual([...bare.subarray(12 * 14, 13 * 14)], first);
  assert.deepEqual([...bare.subarray(13 * 14)], [...first.slice(0, 13), 0x0f]);
});

test("a chip written a frame at a time sounds as render does, in pieces of any size", () => {
  const options = { chip: "ym", clock: 2000000, sampleRate: 48000, stereo: "acb" };
  const sound = render(several, { ...options, frameRate: 50 });
  const registers = frames(several);
  const chip = createChip(options);
  const pieces = [1, 127, 128, 5000, 0, 3];
  const made = new Float32Array(sound.length);
  let at = 0;
  for (let f = 0; f < registers.length / 14; ++f) {
    chip.write(registers.subarray(14 * f, 14 * f + 14));
    // 960 samples a frame, in pieces of changing sizes.
    for (let left = 960, k = f; left > 0; ++k) {
      const count = Math.min(left, pieces[k % pieces.length]);
      const samples = chip.render(count);
      assert.equal(samples.length, 2 * count);
      made.set(samples, at);
      at += 2 * count;
      left -= count;
    }
  }
  assert.equal(at, sound.length);
  assert.deepEqual(made, sound);
});

test("failures are the program's, with its lines", () => {
  const cases = [
    ["an empty source", new Uint8Array(0), "READ_FAILED"],
    ["a MYM tune shorter than its header", Uint8Array.of(5), "READ_FAILED"],
    ["a MYM tune that copies frames from before its first", tune("corrupt").mym, "CORRUPT"],
    ["a PSG file cut inside its header", Uint8Array.of(0x50, 0x53, 0x47, 0x1a, 0), "READ_FAILED"],
  ];
  for (const [what, bytes, code] of cases) {
    const expected = runRenderer(bytes);
    assert.equal(expected.wav, undefined, `${what}: the program did not fail`);
    for (const make of [toWav, render, frames]) {
      assert.throws(() => make(bytes), (error) => {
        assert.ok(error instanceof TonvertError, `${what}: ${error}`);
        assert.equal(error.code, code, what);
        // The program's line names the file before the C interface's line.
        assert.ok(expected.message.endsWith(`: ${error.message}`), `${what}: ${expected.message}`);
        return true;
      });
    }
  }
});

test("options of another type are TypeErrors, out of range RangeErrors, as the program refuses them", () => {
  const wrongType = [
    null,
    7,
    "ay",
    { chip: 0 },
    { chip: null },
    { clock: "1773400" },
    { sampleRate: 44100n },
    { stereo: ["abc"] },
    { frameRate: "50" },
    { onProgress: "yes" },
  ];
  for (const options of wrongType) {
    for (const make of [toWav, render]) {
      if (make === render && options?.onProgress !== undefined) continue;
      assert.throws(() => make(several, options), TypeError, inspect(options));
    }
  }
  assert.throws(() => render("tune.mym"), TypeError);
  assert.throws(() => toWav([1, 0]), TypeError);

  const outOfRange = [
    [{ chip: "AY" }, ["--chip", "AY"]],
    [{ chip: "sn76489" }, ["--chip", "sn76489"]],
    [{ clock: 99999.99 }, ["--clock", "99999.99"]],
    [{ clock: 8000000.5 }, ["--clock", "8000000.5"]],
    [{ clock: NaN }, ["--clock", "nan"]],
    [{ clock: Infinity }, ["--clock", "inf"]],
    [{ sampleRate: 7999 }, ["--rate", "7999"]],
    [{ sampleRate: 192001 }, ["--rate", "192001"]],
    [{ sampleRate: 44100.5 }, ["--rate", "44100.5"]],
    [{ stereo: "cba" }, ["--stereo", "cba"]],
    [{ frameRate: 0.999 }, ["--frame-rate", "0.999"]],
    [{ frameRate: 1000.001 }, ["--frame-rate", "1000.001"]],
  ];
  for (const [options, args] of outOfRange) {
    assert.equal(runRenderer(several, args).wav, undefined, `the program takes ${args.join(" ")}`);
    for (const make of [toWav, render]) {
      assert.throws(() => make(several, options), RangeError, JSON.stringify(options));
    }
    if (options.frameRate === undefined) {
      assert.throws(() => createChip(options), RangeError, JSON.stringify(options));
    }
  }
  // The edges themselves are taken.
  for (const [options, args] of [
    [{ clock: 100000, sampleRate: 8000, frameRate: 1 }, ["--clock", "100000", "--rate", "8000", "--frame-rate", "1"]],
    [{ clock: 8000000, sampleRate: 192000, frameRate: 1000 }, ["--clock", "8000000", "--rate", "192000", "--frame-rate", "1000"]],
  ]) {
    assert.ok(Buffer.from(toWav(tune("one_frame").mym, options)).equals(Buffer.from(runRenderer(tune("one_frame").mym, args).wav)));
  }

  const chip = createChip();
  assert.throws(() => chip.write(new Uint8Array(13)), TypeError);
  assert.throws(() => chip.write([0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]), TypeError);
  assert.throws(() => chip.render(1.5), RangeError);
  assert.throws(() => chip.render(-1), RangeError);
  assert.throws(() => createChip({ sampleRate: "44100" }), TypeError);
});
