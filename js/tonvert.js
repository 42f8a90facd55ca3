// tonvert for JavaScript: converts MYM chip-music register logs to PSG files, decodes them frame
// by frame or many frames at once, renders MYM and PSG tunes as sound and WAV files, and packs PSG
// and MYM files into small MYM files, with the library's C interface compiled to WebAssembly
// (tonvert.wasm, beside this file). The module does the work; this file moves bytes in and out of
// its memory and turns its statuses into errors.
import { chipLayout, chipMaker, moduleImports, PIECE_SAMPLES, putSettings, settingsOf } from "./chip.js";

const wasmUrl = new URL("./tonvert.wasm", import.meta.url);
// From a file, as Node loads a package, the module is read from disk; a browser or a worker
// fetches it from where this file came from.
async function fetchModule() {
  const response = await fetch(wasmUrl);
  if (!response.ok) throw new Error(`tonvert: ${wasmUrl} could not be loaded: ${response.status}`);
  return response.arrayBuffer();
}
const wasmBytes =
  wasmUrl.protocol === "file:"
    ? await (await import("node:fs/promises")).readFile(wasmUrl)
    : await fetchModule();
// toWav's way of taking the WAV file's bytes as the module passes them on, while it runs.
let takeBytes = () => 0;
const { module: compiled, instance } = await WebAssembly.instantiate(
  wasmBytes,
  moduleImports((at, count) => takeBytes(at, count)),
);
const wasm = instance.exports;

// The C interface's statuses that its calls here return, by number, which is fixed for good.
const OK = 0;
const END = 1;
const READ_FAILED = 2;
const codes = new Map([
  [2, "READ_FAILED"],
  [3, "CORRUPT"],
  [4, "WRITE_FAILED"],
  [5, "OUT_OF_MEMORY"],
  [6, "INVALID_ARGUMENT"],
]);
const statusOf = new Map([...codes].map(([status, code]) => [code, status]));

// The text of the NUL-terminated string at `at` in the module's memory.
function textAt(at) {
  const text = memory().subarray(at);
  return new TextDecoder().decode(text.subarray(0, text.indexOf(0)));
}

const REGISTERS = 14;
const BLOCK_FRAMES = 128;
const DECODER_SIZE = 2048;
const BLOCK_SIZE = BLOCK_FRAMES * REGISTERS;
// A decoder's piece of the module's memory: the decoder, the count of frames it gave last, room for
// a block's frames, then the tune.
const COUNT_AT = DECODER_SIZE;
const FRAMES_AT = COUNT_AT + 8;
const TUNE_AT = FRAMES_AT + BLOCK_SIZE;
// The decoded frames are kept in ArrayBuffers of 8 blocks each: making an ArrayBuffer costs enough,
// beside decoding a block, that one for every block would slow decoding down (bench/NOTES.md).
const STORE_SIZE = 8 * BLOCK_SIZE;
// A PSG file: a 16-byte header, a record of at most 29 bytes a frame and a closing marker.
const psgCapacity = (frameCount) => 16 + 29 * frameCount + 1;

// The one failure that is the package's own, not a status of the module: tonvert-pack's line.
const TOO_MANY_FRAMES = "TOO_MANY_FRAMES";
const tooManyFramesLine = "More than 65535 frames, which is more than a MYM file can hold.";

/**
 * A conversion, decoding, rendering or packing that failed: `code` says why, `message` is the
 * program's line.
 */
export class TonvertError extends Error {
  constructor(code) {
    // The module's line for a code that is none of these is that of a value that is no status.
    super(
      code === TOO_MANY_FRAMES
        ? tooManyFramesLine
        : textAt(wasm.tonvert_status_message(statusOf.get(code) ?? -1)),
    );
    this.name = "TonvertError";
    this.code = code;
  }
}

const failureOf = (status) => new TonvertError(codes.get(status));

// The module's memory, seen anew after it grew, which leaves the old view empty.
let memoryBytes = new Uint8Array(wasm.memory.buffer);
function memory() {
  if (memoryBytes.byteLength === 0) memoryBytes = new Uint8Array(wasm.memory.buffer);
  return memoryBytes;
}

// `size` bytes of the module's memory, aligned to 8. A size past what 32 bits address, which the
// module's memory never reaches, is refused here, before it is cut to 32 bits on its way in.
function allocate(size) {
  const at = size < 2 ** 31 ? wasm.tonvert_wasm_allocate(size) : 0;
  if (at === 0) throw new TonvertError("OUT_OF_MEMORY");
  return at;
}

function bytesOf(mym, what = "the MYM tune") {
  if (mym instanceof Uint8Array) return mym;
  if (mym instanceof ArrayBuffer) return new Uint8Array(mym);
  throw new TypeError(`tonvert: ${what} must be a Uint8Array or an ArrayBuffer`);
}

// The frame count in the header, little-endian; 0 for a source shorter than its header.
function frameCountOf(bytes) {
  return bytes.length >= 2 ? bytes[0] | (bytes[1] << 8) : 0;
}

// freqTo / freqFrom as the program computes it from its two clocks; 1, which leaves the tune as it
// is, without them.
function ratioOf(options) {
  if (options === undefined) return 1;
  if (typeof options !== "object" || options === null) {
    throw new TypeError("tonvert: the options must be an object");
  }
  const { freqFrom, freqTo } = options;
  if (freqFrom === undefined && freqTo === undefined) return 1;
  if (typeof freqFrom !== "number" || typeof freqTo !== "number") {
    throw new TypeError("tonvert: freqFrom and freqTo must be numbers, both or neither");
  }
  return freqTo / freqFrom;
}

/**
 * The PSG file of the MYM tune `mym`, byte for byte what the tonvert program writes, moved from a
 * chip clocked at `freqFrom` to one at `freqTo` when both are given.
 */
export function convert(mym, options) {
  const bytes = bytesOf(mym);
  const ratio = ratioOf(options);
  const capacity = psgCapacity(frameCountOf(bytes));
  // The PSG file's size, the PSG file, then the MYM tune.
  const at = allocate(8 + capacity + bytes.length);
  try {
    const psg = at + 8;
    const mymAt = psg + capacity;
    memory().set(bytes, mymAt);
    const status = wasm.tonvert_wasm_convert(mymAt, bytes.length, psg, at, ratio);
    if (status !== OK) throw failureOf(status);
    const size = new DataView(wasm.memory.buffer).getUint32(at, true);
    return memory().slice(psg, psg + size);
  } finally {
    wasm.tonvert_wasm_release(at);
  }
}

// A tune left before its end gives its memory back once it is collected.
const unfinished = new FinalizationRegistry((at) => wasm.tonvert_wasm_release(at));

// The frames of the tune whose decoder is at `at` in the module's memory, followed by the count of
// the frames it gave last, room for a block's frames and the tune's bytes, which are given back
// once the tune ends or fails. One pass, by iteration and readFrames alike, each going on where
// the other left off. Iteration takes a block of 128 frames at a time from the module and hands
// each frame out as a view of its own 14 bytes of the store that its block was copied to, which
// costs less than a copy of its own (bench/NOTES.md); readFrames hands out what iteration took and
// did not give, then copies the module's frames straight into the caller's array.
function framesOf(tune, at, frameCount) {
  let left = frameCount; // frames the module has not given yet
  let store = null; // the ArrayBuffer that the block taken last by iteration was copied to
  let storeBytes = null;
  let blockEnd = 0; // where that block's frames end in it
  let next = 0; // the byte of the next frame in it
  let failure = null;
  let truncated = false; // once the decoder is given back
  const release = () => {
    truncated = wasm.tonvert_mym_truncated(at) !== 0;
    unfinished.unregister(tune);
    wasm.tonvert_wasm_release(at);
    at = 0;
  };
  // Copies up to `capacity` next frames, at most a block's, to `destination` from byte `offset` on,
  // and returns their number, 0 once the tune has failed. The decoder is given back with the last
  // frame, or the failure.
  const take = (capacity, destination, offset) => {
    const frames = at + FRAMES_AT;
    const status = wasm.tonvert_mym_read_frames(at, frames, capacity, at + COUNT_AT);
    if (status !== OK) {
      release();
      if (status !== END) failure = failureOf(status);
      return 0;
    }
    const bytes = memory();
    const given = bytes[at + COUNT_AT] | (bytes[at + COUNT_AT + 1] << 8); // at most a block
    destination.set(bytes.subarray(frames, frames + given * REGISTERS), offset);
    left -= given;
    if (left === 0) release();
    return given;
  };
  const takeBlock = () => {
    if (store === null || blockEnd + BLOCK_SIZE > STORE_SIZE) {
      store = new ArrayBuffer(STORE_SIZE);
      storeBytes = new Uint8Array(store);
      blockEnd = 0;
    }
    next = blockEnd;
    blockEnd += take(BLOCK_FRAMES, storeBytes, blockEnd) * REGISTERS;
  };
  unfinished.register(tune, at, tune);
  return {
    truncated: () => (at === 0 ? truncated : wasm.tonvert_mym_truncated(at) !== 0),
    iterator: {
      [Symbol.iterator]() {
        return this;
      },
      next() {
        if (next === blockEnd) {
          if (at !== 0) takeBlock();
          if (failure !== null) throw failure;
          if (next === blockEnd) return { value: undefined, done: true };
        }
        const frame = new Uint8Array(store, next, REGISTERS);
        next += REGISTERS;
        return { value: frame, done: false };
      },
    },
    read(target) {
      if (!(target instanceof Uint8Array)) {
        throw new TypeError("tonvert: readFrames takes a Uint8Array");
      }
      if (target.length < REGISTERS) {
        throw new RangeError("tonvert: readFrames takes room for a frame, 14 bytes, at least");
      }
      const room = target.length - (target.length % REGISTERS);
      const stored = Math.min(blockEnd - next, room);
      if (stored > 0) target.set(storeBytes.subarray(next, next + stored));
      next += stored;
      let filled = stored;
      while (filled < room && at !== 0) {
        const given = take(Math.min((room - filled) / REGISTERS, BLOCK_FRAMES), target, filled);
        if (given === 0) break;
        filled += given * REGISTERS;
      }
      if (filled === 0 && failure !== null) throw failure;
      return filled / REGISTERS;
    },
  };
}

// A tune being decoded: its frame count, whether it is truncated, and its frames, by iteration or
// into the caller's array.
class Tune {
  #frameCount;
  #frames;

  constructor(at, frameCount) {
    this.#frameCount = frameCount;
    this.#frames = framesOf(this, at, frameCount);
  }

  get frameCount() {
    return this.#frameCount;
  }

  get truncated() {
    return this.#frames.truncated();
  }

  [Symbol.iterator]() {
    return this.#frames.iterator;
  }

  readFrames(target) {
    return this.#frames.read(target);
  }
}

/**
 * Opens the MYM tune `mym` for decoding frame by frame: a tune with its `frameCount`, which
 * iterates over its frames' 14 register values and says whether it is `truncated`.
 */
export function decode(mym) {
  const bytes = bytesOf(mym);
  const at = allocate(TUNE_AT + bytes.length);
  const mymAt = at + TUNE_AT;
  memory().set(bytes, mymAt);
  const status = wasm.tonvert_mym_open_memory(at, mymAt, bytes.length);
  if (status !== OK) {
    wasm.tonvert_wasm_release(at);
    throw failureOf(status);
  }
  return new Tune(at, wasm.tonvert_mym_frame_count(at));
}

/** The library's version, as "major.minor.patch". */
export const version = textAt(wasm.tonvert_version_string());

/** The compiled module, for instantiateChip in an AudioWorklet, which cannot fetch it. */
export const wasmModule = compiled;

/** A chip of the module, for sound made a block at a time. */
export const createChip = chipMaker(wasm);

// A PSG file opens with "PSG" and 0x1A; any other file is taken for a MYM tune.
const isPsg = (bytes) => bytes.length >= 4 && bytes[0] === 0x50 && bytes[1] === 0x53 && bytes[2] === 0x47 && bytes[3] === 0x1a;

// The frame count that tonvert_wasm_tune_open counts a PSG file's frames up to: SIZE_MAX, all.
const ALL_FRAMES = 0xffffffff;

// Calls `work` with the tune opened in the module's memory, a PSG file's frames counted as far as
// one past `mostFrames`, and the start of `extra` bytes of room after the tune's state; gives the
// memory back afterwards. Throws the opening's failure.
function withTune(tune, extra, work, mostFrames = ALL_FRAMES) {
  const bytes = bytesOf(tune, "the tune");
  const tuneSize = (wasm.tonvert_wasm_tune_size() + 7) & ~7;
  const at = allocate(tuneSize + extra + bytes.length);
  try {
    const room = at + tuneSize;
    const bytesAt = room + extra;
    memory().set(bytes, bytesAt);
    const status = wasm.tonvert_wasm_tune_open(at, bytesAt, bytes.length, isPsg(bytes) ? 1 : 0, mostFrames);
    if (status !== OK) throw failureOf(status);
    return work(at, room);
  } finally {
    wasm.tonvert_wasm_release(at);
  }
}

// withTune with room for a chip first, its settings put in, and `extra` bytes more after it.
function withTuneAndChip(tune, settings, extra, work) {
  return withTune(tune, chipLayout.size + extra, (tuneAt, chip) => {
    putSettings(wasm.memory.buffer, chip + chipLayout.settings, settings);
    return work(tuneAt, chip, chip + chipLayout.size);
  });
}

// The stereo sample that frame `frame` starts at, as the C interface's WAV rendering places it.
const frameStart = (frame, settings) => Math.floor((frame * settings.sampleRate) / settings.frameRate);

/**
 * The sound of the MYM or PSG tune `tune` as tonvert-render renders it, before its rounding to 16
 * bits: stereo samples, left first.
 */
export function render(tune, options) {
  const settings = settingsOf(options, true);
  const frameRoom = BLOCK_FRAMES * REGISTERS;
  return withTuneAndChip(tune, settings, frameRoom + 8, (tuneAt, chip, frames) => {
    const statusAt = frames + frameRoom;
    const frameCount = wasm.tonvert_wasm_tune_frame_count(tuneAt);
    const samples = new Float32Array(2 * frameStart(frameCount, settings));
    wasm.tonvert_chip_open(chip, chip + chipLayout.settings);
    const piece = new Float32Array(wasm.memory.buffer, chip + chipLayout.samples, 2 * PIECE_SAMPLES);
    let given = 0;
    let next = 0;
    for (let frame = 0, start = 0; frame < frameCount; ++frame) {
      if (next === given) {
        given = wasm.tonvert_wasm_tune_frames(tuneAt, frames, BLOCK_FRAMES, statusAt);
        next = 0;
        if (given === 0) {
          const status = new DataView(wasm.memory.buffer).getInt32(statusAt, true);
          throw failureOf(status === END ? READ_FAILED : status);
        }
      }
      wasm.tonvert_chip_write(chip, frames + next * REGISTERS);
      ++next;
      const end = frameStart(frame + 1, settings);
      while (start < end) {
        const count = Math.min(PIECE_SAMPLES, end - start);
        wasm.tonvert_chip_render(chip, chip + chipLayout.samples, count);
        samples.set(count === PIECE_SAMPLES ? piece : piece.subarray(0, 2 * count), 2 * start);
        start += count;
      }
    }
    return samples;
  });
}

// The WAV file's bytes leave the module in pieces of this size.
const WAV_PIECE = 65536;

/**
 * The WAV file of the MYM or PSG tune `tune`, byte for byte what tonvert-render writes with the
 * same settings; `onProgress(bytesDone, bytesTotal)` is told as its bytes come.
 */
export function toWav(tune, options) {
  const settings = settingsOf(options, true);
  const onProgress = options?.onProgress;
  if (onProgress !== undefined && typeof onProgress !== "function") {
    throw new TypeError("tonvert: onProgress must be a function");
  }
  return withTuneAndChip(tune, settings, WAV_PIECE, (tuneAt, chip, piece) => {
    const frameCount = wasm.tonvert_wasm_tune_frame_count(tuneAt);
    const size = Number(wasm.tonvert_wav_size(settings.sampleRate, settings.frameRate, frameCount));
    // A file past RIFF's 4 GiB is refused by the module, which says so, before any byte.
    const wav = new Uint8Array(size);
    let done = 0;
    takeBytes = (at, count) => {
      wav.set(memory().subarray(at, at + count), done);
      done += count;
      onProgress?.(done, size);
      return 1;
    };
    try {
      const status = wasm.tonvert_wasm_render_wav(tuneAt, chip, chip + chipLayout.settings, settings.frameRate, piece);
      if (status !== OK) throw failureOf(status);
    } finally {
      takeBytes = () => 0;
    }
    return wav;
  });
}

/**
 * Every frame of the MYM or PSG tune `tune` as the renderer plays them, 14 register values each,
 * one after the other.
 */
export function frames(tune) {
  const frameRoom = BLOCK_FRAMES * REGISTERS;
  return withTune(tune, frameRoom + 8, (tuneAt, room) => {
    const frameCount = wasm.tonvert_wasm_tune_frame_count(tuneAt);
    const all = new Uint8Array(frameCount * REGISTERS);
    for (let done = 0; done < frameCount; ) {
      const asked = Math.min(BLOCK_FRAMES, frameCount - done);
      const given = wasm.tonvert_wasm_tune_frames(tuneAt, room, asked, room + frameRoom);
      all.set(memory().subarray(room, room + given * REGISTERS), done * REGISTERS);
      done += given;
      if (given < asked) {
        const status = new DataView(wasm.memory.buffer).getInt32(room + frameRoom, true);
        throw failureOf(status === END ? READ_FAILED : status);
      }
    }
    return all;
  });
}

// A packed file takes at most 2 header bytes and, for each block of 128 frames, 14 sections of a
// flag and 128 new values: 14 + 128 x (14 x 2 + the registers' 88 bits) bits.
const packedCapacity = (frameCount) => 2 + Math.ceil((Math.ceil(frameCount / 128) * 14862) / 8);
const MAX_FRAMES = 65535;
// The packer's state, TONVERT_MYM_PACKER_SIZE bytes.
const PACKER_SIZE = 16384;

/**
 * The MYM file that the packer makes of `tune`, the bytes of a PSG file (one that opens with the
 * PSG signature) or of a MYM file: the smallest that its search finds, portable to every player.
 */
export function pack(tune) {
  // The packer, then the packed file's size.
  return withTune(tune, PACKER_SIZE + 8, (tuneAt, packer) => {
    const frameCount = wasm.tonvert_wasm_tune_frame_count(tuneAt);
    if (frameCount > MAX_FRAMES) throw new TonvertError(TOO_MANY_FRAMES);
    const sizeAt = packer + PACKER_SIZE;
    const capacity = packedCapacity(frameCount);
    const mym = allocate(capacity);
    try {
      new DataView(wasm.memory.buffer).setUint32(sizeAt, capacity, true);
      const status = wasm.tonvert_wasm_pack(tuneAt, packer, mym, sizeAt);
      if (status !== OK) throw failureOf(status);
      const size = new DataView(wasm.memory.buffer).getUint32(sizeAt, true);
      return memory().slice(mym, mym + size);
    } finally {
      wasm.tonvert_wasm_release(mym);
    }
  }, MAX_FRAMES);
}
