// The package's contract for TypeScript: the types and promises of what tonvert.js exports.
import type { ChipSettings, CreateChip } from "./chip.js";
export type { Chip, ChipKind, ChipSettings, CreateChip, StereoLayout } from "./chip.js";

/**
 * tonvert for JavaScript: converts MYM chip-music register logs for the AY-3-8910 family of sound
 * chips to PSG files, byte for byte as the tonvert program does, decodes them frame by frame or
 * many frames at a time, renders MYM and PSG tunes as sound and as WAV files, byte for byte as
 * tonvert-render does, and packs PSG and MYM files into small MYM files, as the tonvert-pack
 * program does.
 * The work is done by a WebAssembly module that the package loads when it is imported; nothing
 * else is loaded, and there is nothing to set up.
 */

/** The library's version, as "major.minor.patch": that of the module, tonvert_version_string(). */
export declare const version: string;

/** Why a conversion, a decoding, a rendering or a packing failed. */
export type TonvertErrorCode =
  | "READ_FAILED"
  | "CORRUPT"
  | "WRITE_FAILED"
  | "OUT_OF_MEMORY"
  | "INVALID_ARGUMENT"
  | "TOO_MANY_FRAMES";

/**
 * A failure of the conversion, the decoding or the packing: READ_FAILED when the source is shorter
 * than its header (2 bytes for a MYM file, 16 for a PSG file, 4 for one with the signature alone),
 * CORRUPT when a MYM file copies frames from before the tune's first, OUT_OF_MEMORY when the
 * module's memory cannot grow to hold the tune, TOO_MANY_FRAMES when a PSG file to pack has more
 * than the 65535 frames a MYM file holds. `message` is the line the tonvert program prints
 * for the same failure, which the module gives (the C interface's tonvert_status_message): a short
 * English sentence, for a person rather than for a program, which should look at `code`.
 * Rendering adds READ_FAILED for a MYM tune whose frames end before its header's count, or a PSG
 * file shorter than its signature, CORRUPT for a file that is neither, and INVALID_ARGUMENT for a
 * tune whose WAV file would pass the 4 GiB a RIFF file holds.
 */
export declare class TonvertError extends Error {
  constructor(code: TonvertErrorCode);
  readonly name: "TonvertError";
  readonly code: TonvertErrorCode;
}

/** A MYM file's bytes. */
export type MymBytes = Uint8Array | ArrayBuffer;

/**
 * The clocks of the chip the tune was made for and of the chip the output is for, in any one unit,
 * both or neither. Every tone, noise and envelope period is multiplied by freqTo / freqFrom,
 * truncated and held to what its registers hold; a ratio that is 0, negative, infinite or not a
 * number, or a product beyond 2^31, sets the period to 0, as the program does.
 */
export type ConvertOptions =
  | { freqFrom: number; freqTo: number }
  | { freqFrom?: undefined; freqTo?: undefined };

/**
 * The PSG file of the MYM tune `mym`: byte for byte what the tonvert program writes for the same
 * bytes and clocks. A MYM file cut short is no error: the rest of its stream reads as 1 bits.
 * @throws {TonvertError} READ_FAILED, CORRUPT or OUT_OF_MEMORY.
 * @throws {TypeError} when `mym` is neither a Uint8Array nor an ArrayBuffer, `options` is not an
 * object, or the clocks are not two numbers.
 */
export declare function convert(mym: MymBytes, options?: ConvertOptions): Uint8Array;

/**
 * A tune being decoded, which gives its frames once, each the 14 register values R0..R13, in one
 * of two ways that may be mixed, each going on where the other left off:
 * - iterating it gives each frame as a new Uint8Array, which nothing changes afterwards (its
 *   buffer holds other frames of the tune, up to 1024, each in bytes of its own). Simple, but a
 *   new array a frame costs more than decoding the frame;
 * - readFrames copies as many frames as fit into an array of the caller's, which can be used
 *   again for every call: the cheapest way to read a whole tune or many frames at a time.
 *
 * The frames are decoded a block of 128 at a time, as they are asked for: a block's failure, a
 * TonvertError, is thrown before any of its frames are given, and again on every later step or
 * call. A corrupt tune throws when its first frame is asked for.
 */
export interface Tune extends Iterable<Uint8Array> {
  /** The number of frames in the tune's header: 0 to 65535. */
  readonly frameCount: number;
  /**
   * Whether the frames decoded so far needed bits beyond the end of the bytes given, which read as
   * 1 bits: true for a file cut short, or one that is no MYM file at all. Final once the last frame
   * has been read.
   */
  readonly truncated: boolean;
  /** The frames not yet read; the same iterator on every call. */
  [Symbol.iterator](): IterableIterator<Uint8Array>;
  /**
   * Puts the next frames, 14 bytes each, R0 first, into `target` from its start, as many whole
   * frames as fit (Math.floor(target.length / 14)) or as are left, and returns how many: 0 once
   * the tune has ended. Bytes of `target` past the frames given are left as they were. A call
   * that meets a failing block after some frames gives those, and the next call throws.
   * @throws {TonvertError} CORRUPT, when the next frame's block is corrupt.
   * @throws {TypeError} when `target` is not a Uint8Array.
   * @throws {RangeError} when `target` is shorter than one frame, 14 bytes.
   */
  readFrames(target: Uint8Array): number;
}

/**
 * Opens the MYM tune `mym` to be decoded frame by frame. Its bytes are copied: `mym` may change
 * afterwards.
 * @throws {TonvertError} READ_FAILED when `mym` is shorter than its 2-byte header; OUT_OF_MEMORY.
 * @throws {TypeError} when `mym` is neither a Uint8Array nor an ArrayBuffer.
 */
export declare function decode(mym: MymBytes): Tune;

/**
 * A MYM file's bytes, or a PSG file's, which open with "PSG" and 0x1A: the tune's frames are the
 * MYM decoder's or the PSG reader's, as tonvert-render takes them.
 */
export type TuneBytes = Uint8Array | ArrayBuffer;

/** A rendering's settings: a chip's, and the frames' rate in Hz, from 1 to 1000, default 50. */
export interface RenderOptions extends ChipSettings {
  frameRate?: number;
}

/** toWav's settings, and a function told of its progress. */
export interface WavOptions extends RenderOptions {
  /** Called as the file's bytes come, a piece of 64 KiB at a time, with those done and the whole. */
  onProgress?: (bytesDone: number, bytesTotal: number) => void;
}

/**
 * The sound of `tune` as tonvert-render renders it, before its rounding to 16 bits: stereo
 * samples, left first, 2 x floor(frames x sampleRate / frameRate) floats in [-1, 1]. Frame f is
 * written to the chip at sample floor(f x sampleRate / frameRate).
 * @throws {TonvertError} when the tune cannot be read (see TonvertError).
 * @throws {TypeError} when `tune` is neither a Uint8Array nor an ArrayBuffer, or an option is of
 * another type than its default.
 * @throws {RangeError} when an option is out of its range.
 */
export declare function render(tune: TuneBytes, options?: RenderOptions): Float32Array;

/**
 * The WAV file of `tune`, byte for byte what tonvert-render writes with the same settings: 16-bit
 * PCM in two channels, dithered from a fixed seed. The file is made in pieces, so the module's
 * memory holds the tune and no more: a 65,535-frame tune's 230 MB need that much memory outside
 * it.
 * @throws As render does; TypeError too when `onProgress` is not a function.
 */
export declare function toWav(tune: TuneBytes, options?: WavOptions): Uint8Array;

/**
 * Every frame of `tune` as the renderer plays it, 14 register values each, one after the other;
 * R13 is 0xFF in a frame that leaves the envelope running.
 * @throws As render does for the tune.
 */
export declare function frames(tune: TuneBytes): Uint8Array;

/** A chip of the module, for sound made a block at a time. */
export declare const createChip: CreateChip;

/** The compiled module, to be posted to an AudioWorklet, for tonvert/chip's instantiateChip. */
export declare const wasmModule: WebAssembly.Module;

/**
 * The MYM file that tonvert's packer makes of `tune`: a PSG file, when it opens with the PSG
 * signature ("PSG" and 0x1A), as recorders write them, or else a MYM file. The packed file holds
 * the same frames, each value kept to the bits its register has, and decodes to them under every
 * player that follows the format, whatever value the player starts its registers from. Each block
 * of 128 frames is searched for its fewest bits, so the file is as small as the tonvert-pack
 * program's packing of the same frames; unlike the program, it is always the packer's file, even
 * where a MYM source is as small. Its bytes are copied: `tune` may change afterwards.
 * @throws {TonvertError} READ_FAILED, CORRUPT, OUT_OF_MEMORY, or TOO_MANY_FRAMES for a PSG file of
 * more than 65535 frames.
 * @throws {TypeError} when `tune` is neither a Uint8Array nor an ArrayBuffer.
 */
export declare function pack(tune: TuneBytes): Uint8Array;
