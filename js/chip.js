// The sound chip of tonvert's WebAssembly module, and the settings that the package's rendering
// shares with it. This file loads nothing itself, so that it also runs where there is no fetch,
// as in an AudioWorklet: instantiateChip takes the module compiled elsewhere.

// The C interface's numbers for the chips and the stereo layouts, which are fixed for good.
const chipKinds = new Map([
  ["ay", 0],
  ["ym", 1],
]);
const stereoLayouts = new Map([
  ["abc", 0],
  ["acb", 1],
  ["mono", 2],
]);
const CHIP_SIZE = 4096;
const REGISTERS = 14;
// tonvert_chip_settings on wasm32: kind, 4 bytes of padding, clock, sample_rate and stereo.
const SETTINGS_SIZE = 24;
// A chip renders at most this many stereo samples a call into the module's memory.
export const PIECE_SAMPLES = 4096;

// Option `name` of `options`, `fallback` when it is not given; a TypeError when it is not of the
// type of `fallback`, a RangeError when `valid` refuses it.
function option(options, name, fallback, valid, range) {
  const value = options[name];
  if (value === undefined) return fallback;
  if (typeof value !== typeof fallback) {
    throw new TypeError(`tonvert: ${name} must be a ${typeof fallback}`);
  }
  if (!valid(value)) throw new RangeError(`tonvert: ${name} must be ${range}`);
  return value;
}

const within = (lowest, highest) => (value) => Number.isFinite(value) && value >= lowest && value <= highest;

/**
 * The settings of a chip, and of a rendering when `withFrameRate`, from `options`, with the
 * defaults and ranges of the tonvert-render program.
 */
export function settingsOf(options, withFrameRate) {
  if (options === undefined) options = {};
  if (typeof options !== "object" || options === null) {
    throw new TypeError("tonvert: the options must be an object");
  }
  const settings = {
    chip: option(options, "chip", "ay", (v) => chipKinds.has(v), '"ay" or "ym"'),
    clock: option(options, "clock", 1773400, within(1e5, 8e6), "a number of Hz from 100,000 to 8,000,000"),
    sampleRate: option(options, "sampleRate", 44100, (v) => Number.isInteger(v) && within(8000, 192000)(v),
      "a whole number of Hz from 8,000 to 192,000"),
    stereo: option(options, "stereo", "abc", (v) => stereoLayouts.has(v), '"abc", "acb" or "mono"'),
  };
  if (withFrameRate) {
    settings.frameRate = option(options, "frameRate", 50, within(1, 1000), "a number of Hz from 1 to 1000");
  }
  return settings;
}

/** Puts the C interface's tonvert_chip_settings for `settings` at `at` in `buffer`. */
export function putSettings(buffer, at, settings) {
  const view = new DataView(buffer, at, SETTINGS_SIZE);
  view.setInt32(0, chipKinds.get(settings.chip), true);
  view.setFloat64(8, settings.clock, true);
  view.setUint32(16, settings.sampleRate, true);
  view.setInt32(20, stereoLayouts.get(settings.stereo), true);
}

/**
 * The bytes of the module's memory that a chip takes: its state, its settings, a frame's registers
 * and its samples, in that order, each aligned to 8.
 */
export const chipLayout = {
  settings: CHIP_SIZE,
  registers: CHIP_SIZE + SETTINGS_SIZE,
  samples: CHIP_SIZE + SETTINGS_SIZE + 16,
  size: CHIP_SIZE + SETTINGS_SIZE + 16 + 8 * PIECE_SAMPLES,
};

/** The createChip function over the instance's exports `wasm`. */
export function chipMaker(wasm) {
  const unused = new FinalizationRegistry((at) => wasm.tonvert_wasm_release(at));
  return function createChip(options) {
    const settings = settingsOf(options, false);
    const at = wasm.tonvert_wasm_allocate(chipLayout.size);
    if (at === 0) throw new RangeError("tonvert: the module's memory cannot grow to hold a chip");
    putSettings(wasm.memory.buffer, at + chipLayout.settings, settings);
    wasm.tonvert_chip_open(at, at + chipLayout.settings);
    const chip = {
      write(registers) {
        if (!(registers instanceof Uint8Array) || registers.length !== REGISTERS) {
          throw new TypeError("tonvert: a frame is a Uint8Array of 14 register values");
        }
        new Uint8Array(wasm.memory.buffer, at + chipLayout.registers, REGISTERS).set(registers);
        wasm.tonvert_chip_write(at, at + chipLayout.registers);
      },
      render(count) {
        if (!Number.isInteger(count) || count < 0) {
          throw new RangeError("tonvert: the count of samples must be a whole number");
        }
        const samples = new Float32Array(2 * count);
        for (let done = 0; done < count; done += PIECE_SAMPLES) {
          const piece = Math.min(PIECE_SAMPLES, count - done);
          wasm.tonvert_chip_render(at, at + chipLayout.samples, piece);
          samples.set(new Float32Array(wasm.memory.buffer, at + chipLayout.samples, 2 * piece), 2 * done);
        }
        return samples;
      },
    };
    unused.register(chip, at);
    return chip;
  };
}

// What the module imports: the way out of a WAV file's bytes, which only toWav uses.
export function moduleImports(takeBytes) {
  return { env: { tonvert_wasm_take_bytes: takeBytes } };
}

/**
 * Instantiates the module `module`, compiled from tonvert.wasm, and gives its createChip: for an
 * AudioWorklet, whose scope cannot fetch the module, and which is posted it through a port.
 */
export async function instantiateChip(module) {
  const instance = await WebAssembly.instantiate(module, moduleImports(() => 0));
  return { createChip: chipMaker(instance.exports) };
}
