// The npm package on the worst-case tune, as bench/run measures it beside the C interface: convert
// with its copies into and out of the module, with and without a pair of clocks, and decode to the
// last frame, iterated and by readFrames into one array of 128 frames used again for every call;
// and render on the typical tune at 44,100 Hz, beside the chip's own rendering. Prints the median
// milliseconds of each, and render's stereo samples a second, as JSON.
//   node bench/wasm_perftest.mjs PACKAGE_FOLDER TUNE.mym RUNS TYPICAL.mym
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

const [packageDir, tunePath, runs = "50", typicalPath] = process.argv.slice(2);
const { convert, decode, render } = await import(pathToFileURL(join(packageDir, "tonvert.js")).href);
const mym = new Uint8Array(readFileSync(tunePath));
const typical = new Uint8Array(readFileSync(typicalPath));

function median(run, count = Number(runs)) {
  for (let k = 0; k < 10; k += 1) run(); // until the engine has compiled it at its best
  const times = [];
  for (let k = 0; k < count; k += 1) {
    const start = process.hrtime.bigint();
    run();
    times.push(Number(process.hrtime.bigint() - start) / 1e6);
  }
  times.sort((a, b) => a - b);
  return times[times.length >> 1];
}

let sink = 0;
const frames = new Uint8Array(128 * 14);
const figures = {
  convert_ms: median(() => (sink += convert(mym).length)),
  convert_clocks_ms: median(() => (sink += convert(mym, { freqFrom: 1773400, freqTo: 2000000 }).length)),
  decode_ms: median(() => {
    for (const frame of decode(mym)) sink += frame[0];
  }),
  read_frames_ms: median(() => {
    const tune = decode(mym);
    while (tune.readFrames(frames) > 0) sink += frames[0];
  }),
};
// Five minutes of sound a run, so fewer runs.
let samples = 0;
figures.render_typical_ms = median(() => {
  const sound = render(typical);
  samples = sound.length / 2;
  sink += sound[samples];
}, 9);
figures.render_samples_per_second = samples / (figures.render_typical_ms / 1000);
if (sink < 0) throw new Error("unreachable: keeps the work from being optimised away");
console.log(JSON.stringify(figures));
