// The contract for TypeScript of tonvert/chip: the sound chip alone, for an AudioWorklet.
/**
 * tonvert's sound chip for a scope that cannot fetch tonvert.wasm, such as an AudioWorklet's: it
 * instantiates the module compiled elsewhere (tonvert's `wasmModule`, posted through the worklet's
 * port) and gives chips of it, as tonvert's own createChip does.
 */

/** The chip emulated: "ay" for the AY-3-8910 and AY-3-8912, "ym" for the YM2149. */
export type ChipKind = "ay" | "ym";

/** Where channels A, B and C are heard: left, centre and right for "abc"; "mono" all centred. */
export type StereoLayout = "abc" | "acb" | "mono";

/** A chip's settings, each with tonvert-render's default. */
export interface ChipSettings {
  /** Default "ay". */
  chip?: ChipKind;
  /** The chip's clock in Hz, from 100,000 to 8,000,000; default 1,773,400 (the ZX Spectrum 128). */
  clock?: number;
  /** Stereo samples a second, a whole number from 8,000 to 192,000; default 44,100. */
  sampleRate?: number;
  /** Default "abc". */
  stereo?: StereoLayout;
}

/**
 * A chip with its registers at 0 and its envelope started with shape 0. Its memory in the module
 * is given back once it is collected.
 */
export interface Chip {
  /**
   * Writes one frame's 14 register values, R0..R13, at the point the rendering has reached. An
   * R13 of 0xFF leaves the envelope running; any other value restarts it with that shape.
   * @throws {TypeError} when `registers` is not a Uint8Array of 14 values.
   */
  write(registers: Uint8Array): void;
  /**
   * The next `samples` stereo samples, 2 x `samples` floats in [-1, 1], left first, going on
   * exactly where the last call stopped.
   * @throws {RangeError} when `samples` is not a whole number of 0 or more.
   */
  render(samples: number): Float32Array;
}

/**
 * A chip for `settings`.
 * @throws {TypeError} when a setting is of another type than its default.
 * @throws {RangeError} when a setting is out of its range.
 */
export type CreateChip = (settings?: ChipSettings) => Chip;

/** Instantiates the module compiled from tonvert.wasm, and gives its createChip. */
export declare function instantiateChip(module: WebAssembly.Module): Promise<{ createChip: CreateChip }>;
