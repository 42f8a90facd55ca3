// tonvert for JavaScript: converts MYM chip-music register logs to PSG files, decodes them frame
// by frame, and packs PSG and MYM files into small MYM files, with the library's C interface
// compiled to WebAssembly (tonvert.wasm, beside this file). The module does the work; this file
// moves bytes in and out of its memory and turns its statuses into errors.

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
const { instance } = await WebAssembly.instantiate(wasmBytes);
const wasm = instance.exports;

// The C interface's statuses that its calls here return, by number, which is fixed for good.
const OK = 0;
const END = 1;
const codes = new Map([
  [2, "READ_FAILED"],
  [3, "CORRUPT"],
  [5, "OUT_OF_MEMORY"],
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
// The decoded frames are kept in ArrayBuffers of 8 blocks each: making an ArrayBuffer costs enough,
// beside decoding a block, that one for every block would slow decoding down (bench/NOTES.md).
const STORE_SIZE = 8 * BLOCK_SIZE;
// A PSG file: a 16-byte header, a record of at most 29 bytes a frame and a closing marker.
const psgCapacity = (frameCount) => 16 + 29 * frameCount + 1;

// The one failure that is the package's own, not a status of the module: tonvert-pack's line.
const TOO_MANY_FRAMES = "TOO_MANY_FRAMES";
const tooManyFramesLine = "More than 65535 frames, which is more than a MYM file can hold.";

/** A conversion or decoding that failed: `code` says why, `message` is the program's line. */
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
    new DataView(wasm.memory.buffer).setUint32(at, capacity, true);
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

// The frames of the tune whose decoder is at `at` in the module's memory, followed by room for a
// block's frames and the tune's bytes, which are given back once the tune ends or fails. One pass,
// a block of 128 frames at a time; each frame is a view of its own 14 bytes of the store that its
// block was copied to, which costs less than a copy of its own (bench/NOTES.md).
function framesOf(tune, at) {
  let store = null; // the ArrayBuffer that the block decoded last was copied to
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
  const decodeBlock = () => {
    const frames = at + DECODER_SIZE;
    const given = wasm.tonvert_wasm_next_frames(at, frames, BLOCK_FRAMES);
    if (store === null || blockEnd + BLOCK_SIZE > STORE_SIZE) {
      store = new ArrayBuffer(STORE_SIZE);
      storeBytes = new Uint8Array(store);
      blockEnd = 0;
    }
    storeBytes.set(memory().subarray(frames, frames + given * REGISTERS), blockEnd);
    next = blockEnd;
    blockEnd += given * REGISTERS;
    if (given < BLOCK_FRAMES) {
      // The tune has ended, or failed before any frame of the block: the next call says which.
      const status = wasm.tonvert_mym_next_frame(at, frames);
      release();
      if (status !== END) failure = failureOf(status);
    }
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
          if (at !== 0) decodeBlock();
          if (failure !== null) throw failure;
          if (next === blockEnd) return { value: undefined, done: true };
        }
        const frame = new Uint8Array(store, next, REGISTERS);
        next += REGISTERS;
        return { value: frame, done: false };
      },
    },
  };
}

// A tune being decoded: its frame count, whether it is truncated, and its frames.
class Tune {
  #frameCount;
  #frames;

  constructor(at, frameCount) {
    this.#frameCount = frameCount;
    this.#frames = framesOf(this, at);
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
}

/**
 * Opens the MYM tune `mym` for decoding frame by frame: a tune with its `frameCount`, which
 * iterates over its frames' 14 register values and says whether it is `truncated`.
 */
export function decode(mym) {
  const bytes = bytesOf(mym);
  const at = allocate(DECODER_SIZE + BLOCK_SIZE + bytes.length);
  const mymAt = at + DECODER_SIZE + BLOCK_SIZE;
  memory().set(bytes, mymAt);
  const status = wasm.tonvert_mym_open_memory(at, mymAt, bytes.length);
  if (status !== OK) {
    wasm.tonvert_wasm_release(at);
    throw failureOf(status);
  }
  return new Tune(at, wasm.tonvert_mym_frame_count(at));
}

// A packed file takes at most 2 header bytes and, for each block of 128 frames, 14 sections of a
// flag and 128 new values: 14 + 128 x (14 x 2 + the registers' 88 bits) bits.
const packedCapacity = (frameCount) => 2 + Math.ceil((Math.ceil(frameCount / 128) * 14862) / 8);
const MAX_FRAMES = 65535;

/**
 * The MYM file that the packer makes of `tune`, the bytes of a PSG file (one that opens with the
 * PSG signature) or of a MYM file: the smallest that its search finds, portable to every player.
 */
export function pack(tune) {
  const bytes = bytesOf(tune, "the tune");
  // The frame count and the packed file's size, then the tune.
  const at = allocate(8 + bytes.length);
  let mym = 0;
  try {
    const tuneAt = at + 8;
    memory().set(bytes, tuneAt);
    let status = wasm.tonvert_wasm_pack_frames(tuneAt, bytes.length, at);
    if (status !== OK) throw failureOf(status);
    const frameCount = new DataView(wasm.memory.buffer).getUint32(at, true);
    if (frameCount > MAX_FRAMES) throw new TonvertError(TOO_MANY_FRAMES);
    const capacity = packedCapacity(frameCount);
    mym = allocate(capacity);
    new DataView(wasm.memory.buffer).setUint32(at + 4, capacity, true);
    status = wasm.tonvert_wasm_pack(tuneAt, bytes.length, frameCount, mym, at + 4);
    if (status !== OK) throw failureOf(status);
    const size = new DataView(wasm.memory.buffer).getUint32(at + 4, true);
    return memory().slice(mym, mym + size);
  } finally {
    wasm.tonvert_wasm_release(mym);
    wasm.tonvert_wasm_release(at);
  }
}

/** The library's version, as "major.minor.patch". */
export const version = textAt(wasm.tonvert_version_string());
