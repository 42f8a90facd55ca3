// What the package's tests share: the package as built, the tunes that make_test_tunes wrote, and
// the tonvert program of the same build, whose output the package must match byte for byte. The
// build says where they are (js/CMakeLists.txt).
import { spawnSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

export function setting(name) {
  const value = process.env[name];
  if (!value) throw new Error(`${name} is not set: run the tests through ctest`);
  return value;
}

export const packageDir = setting("TONVERT_PACKAGE");
export const tarball = setting("TONVERT_TARBALL");
export const tsc = setting("TONVERT_TSC");
const program = setting("TONVERT_PROGRAM");
const renderer = setting("TONVERT_RENDER_PROGRAM");
const packProgram = setting("TONVERT_PACK_PROGRAM");
const tunesDir = setting("TONVERT_TUNES");

export const tonvert = await import(pathToFileURL(join(packageDir, "tonvert.js")).href);

/** The test tunes: name, bytes, and whether the C interface finds them corrupt or truncated. */
export const tunes = JSON.parse(readFileSync(join(tunesDir, "tunes.json"), "utf8")).map(
  (tune) => ({ ...tune, mym: readFileSync(join(tunesDir, `${tune.name}.mym`)) }),
);
export const tune = (name) => tunes.find((t) => t.name === name);

/**
 * What this machine's chip rendered of a few test tunes, frame by frame as render renders them:
 * the tune's name, the package's options for the same settings, and the samples' bits.
 */
export const nativeRenderings = JSON.parse(readFileSync(join(tunesDir, "renderings.json"), "utf8")).map(
  (rendering) => {
    const bytes = readFileSync(join(tunesDir, rendering.samples));
    return { ...rendering, bits: new Uint32Array(bytes.buffer, bytes.byteOffset, bytes.length / 4) };
  },
);

// A clock as the program's argument, which it reads as strtod does: the shortest text that reads
// back as the same number, which is what String gives, but for -0.
const clockArgument = (clock) => (Object.is(clock, -0) ? "-0" : String(clock));

/**
 * What the tonvert program does with `mym` and the clocks, if any: its PSG file, or the line it
 * prints on failure.
 */
export function runProgram(mym, clocks) {
  const folder = mkdtempSync(join(tmpdir(), "tonvert-js-"));
  try {
    const source = join(folder, "in.mym");
    const destination = join(folder, "out.psg");
    writeFileSync(source, mym);
    const args = [source, destination];
    if (clocks) args.push(clockArgument(clocks.freqFrom), clockArgument(clocks.freqTo));
    const run = spawnSync(program, args, { encoding: "buffer" });
    if (run.status === 0) return { psg: new Uint8Array(readFileSync(destination)) };
    return { message: run.stdout.toString().trim() };
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

/**
 * What the tonvert-pack program does with `tune`, a PSG or MYM file: its MYM file, or the message
 * it prints on failure, without its program name and file.
 */
export function runPackProgram(tune) {
  const folder = mkdtempSync(join(tmpdir(), "tonvert-js-"));
  try {
    const source = join(folder, "in");
    const destination = join(folder, "out.mym");
    writeFileSync(source, tune);
    const run = spawnSync(packProgram, ["--quiet", source, destination], { encoding: "buffer" });
    if (run.status === 0) return { mym: new Uint8Array(readFileSync(destination)) };
    return { message: run.stderr.toString().trim().replace(`tonvert-pack: ${source}: `, "") };
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}

/** The frames a PSG file holds, each its 14 register values; R13 is 0xFF where it is left out. */
export function framesOf(psg) {
  const frames = [];
  let at = 16;
  while (at < psg.length - 1) {
    const frame = new Uint8Array(14).fill(0xff);
    for (at += 1; at < psg.length && psg[at] !== 0xff; at += 2) frame[psg[at]] = psg[at + 1];
    frames.push(frame);
  }
  return frames;
}

/**
 * What the tonvert-render program does with the tune `bytes` and its arguments `args`: its WAV
 * file, or the line it prints on failure.
 */
export function runRenderer(bytes, args = []) {
  const folder = mkdtempSync(join(tmpdir(), "tonvert-js-"));
  try {
    const source = join(folder, "tune");
    const destination = join(folder, "out.wav");
    writeFileSync(source, bytes);
    const run = spawnSync(renderer, [source, destination, ...args], { encoding: "buffer" });
    if (run.status === 0) return { wav: new Uint8Array(readFileSync(destination)) };
    return { message: run.stderr.toString().trim() };
  } finally {
    rmSync(folder, { recursive: true, force: true });
  }
}
