// The package's contract for TypeScript: the types and promises of what tonvert.js exports.
/**
 * tonvert for JavaScript: converts MYM chip-music register logs for the AY-3-8910 family of sound
 * chips to PSG files, byte for byte as the tonvert program does, decodes them frame by frame, and
 * packs PSG and MYM files into small MYM files, as the tonvert-pack program does.
 * The work is done by a WebAssembly module that the package loads when it is imported; nothing
 * else is loaded, and there is nothing to set up.
 */

/** The library's version, as "major.minor.patch": that of the module, tonvert_version_string(). */
export declare const version: string;

/** Why a conversion, a decoding or a packing failed. */
export type TonvertErrorCode = "READ_FAILED" | "CORRUPT" | "OUT_OF_MEMORY" | "TOO_MANY_FRAMES";

/**
 * A failure of the conversion, the decoding or the packing: READ_FAILED when the source is shorter
 * than its header (2 bytes for a MYM file, 16 for a PSG file, 4 for one with the signature alone),
 * CORRUPT when a MYM file copies frames from before the tune's first, OUT_OF_MEMORY when the
 * module's memory cannot grow to hold the tune, TOO_MANY_FRAMES when a PSG file to pack has more
 * than the 65535 frames a MYM file holds. `message` is the line the tonvert program prints
 * for the same failure, which the module gives (the C interface's tonvert_status_message): a short
 * English sentence, for a person rather than for a program, which should look at `code`.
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
 * A tune being decoded, which iterates over its frames once: each frame is a new Uint8Array of the
 * 14 register values R0..R13, which nothing changes afterwards (its buffer holds other frames of
 * the tune, up to 1024, each in bytes of its own). The frames are decoded a block of 128 at a
 * time, as they are asked for: a block's failure, a TonvertError, is thrown before any of its
 * frames, and again on every later step. A corrupt tune throws when its first frame is asked for.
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
}

/**
 * Opens the MYM tune `mym` to be decoded frame by frame. Its bytes are copied: `mym` may change
 * afterwards.
 * @throws {TonvertError} READ_FAILED when `mym` is shorter than its 2-byte header; OUT_OF_MEMORY.
 * @throws {TypeError} when `mym` is neither a Uint8Array nor an ArrayBuffer.
 */
export declare function decode(mym: MymBytes): Tune;

/** The bytes of a PSG file or a MYM file. */
export type TuneBytes = Uint8Array | ArrayBuffer;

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
