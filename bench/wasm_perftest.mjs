// The npm package on the worst-case tune, as bench/run measures it beside the C interface: convert
// with its copies into and out of the module, with and without a pair of clocks, and decode to the
// last frame, iterated and by readFrames into one array of 128 frames used again for every call.
// Prints the median milliseconds of each as JSON.
//   node bench/wasm_perftest.mjs PACKAGE_FOLDER TUNE.mym RUNS
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { pathToFileURL } from "node:url";

const [packageDir, tunePath, runs = "50"] = process.argv.slice(2);
const { convert, decode } = await import(pathToFileURL(join(packageDir, "tonvert.js")).href);
const mym = new Uint8Array(readFileSync(tunePath));

function median(run) {
  for (let k = 0; k < 10; k += 1) run(); // until the engine has compiled it at its best
  const times = [];
  for (let k = 0; k < Number(runs); k += 1) {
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
if (sink < 0) throw new Error("unreachable: keeps the work from being optimised away");
console.log(JSON.stringify(figures));
