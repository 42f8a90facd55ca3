// The package as a user gets it: the tarball installs into an empty project with npm, offline since
// it depends on nothing, and works there from Node, in the main thread and in a worker, and its
// declarations type-check a TypeScript consumer. The module fits in 28 KiB and imports one
// function, which takes a WAV file's bytes as they are made.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { copyFileSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";

import { packageDir, runProgram, tarball, tonvert, tsc, tune } from "./fixtures.js";

const here = dirname(fileURLToPath(import.meta.url));

test("the module fits in 28 KiB and imports only the function that takes a WAV file's bytes", () => {
  const wasm = join(packageDir, "tonvert.wasm");
  assert.ok(statSync(wasm).size <= 28672, `${statSync(wasm).size} bytes`);
  const module = new WebAssembly.Module(readFileSync(wasm));
  assert.deepEqual(WebAssembly.Module.imports(module), [
    { module: "env", name: "tonvert_wasm_take_bytes", kind: "function" },
  ]);
});

test("the version is the library's, which the package is published as", () => {
  const manifest = JSON.parse(readFileSync(join(packageDir, "package.json"), "utf8"));
  assert.match(tonvert.version, /^\d+\.\d+\.\d+$/);
  assert.equal(tonvert.version, manifest.version);
  assert.ok(tarball.endsWith(`tonvert-${tonvert.version}.tgz`));
});

test("the tarball installs into an empty project, offline, and works there", () => {
  const project = mkdtempSync(join(tmpdir(), "tonvert-consumer-"));
  try {
    writeFileSync(
      join(project, "package.json"),
      JSON.stringify({ name: "consumer", private: true, type: "module" }),
    );
    const npm = (...args) => execFileSync("npm", args, { cwd: project, encoding: "utf8" });
    npm("install", "--offline", "--no-audit", "--no-fund", tarball);
    const installed = join(project, "node_modules", "tonvert");
    assert.deepEqual(readdirSync(installed).sort(), [
      "LICENSE",
      "README.md",
      "chip.d.ts",
      "chip.js",
      "package.json",
      "tonvert.d.ts",
      "tonvert.js",
      "tonvert.wasm",
    ]);
    assert.deepEqual(readdirSync(join(project, "node_modules")).sort(), [
      ".package-lock.json",
      "tonvert",
    ]);

    // A plain import, in the main thread and in a worker, converts as the program does.
    const { mym } = tune("several_blocks");
    writeFileSync(join(project, "tune.mym"), mym);
    writeFileSync(
      join(project, "worker.js"),
      `import { parentPort } from "node:worker_threads";
import { decode } from "tonvert";
parentPort.on("message", (mym) => parentPort.postMessage([...decode(mym)].length));
`,
    );
    writeFileSync(
      join(project, "main.js"),
      `import { readFileSync, writeFileSync } from "node:fs";
import { Worker } from "node:worker_threads";
import { convert, decode } from "tonvert";
const mym = readFileSync("tune.mym");
writeFileSync("main.psg", convert(mym, { freqFrom: 1773400, freqTo: 2000000 }));
const worker = new Worker(new URL("./worker.js", import.meta.url));
worker.on("message", (frames) => {
  console.log(frames === decode(mym).frameCount ? "worker decoded" : "worker went wrong");
  worker.terminate();
});
worker.postMessage(mym);
`,
    );
    const output = execFileSync("node", ["main.js"], { cwd: project, encoding: "utf8" });
    assert.equal(output.trim(), "worker decoded");
    const expected = runProgram(mym, { freqFrom: 1773400, freqTo: 2000000 }).psg;
    assert.deepEqual(new Uint8Array(readFileSync(join(project, "main.psg"))), expected);

    // The declarations, as a TypeScript user's compiler finds them through the package.
    copyFileSync(join(here, "consumer.ts"), join(project, "consumer.ts"));
    execFileSync(
      tsc,
      ["--noEmit", "--strict", "--target", "es2022", "--module", "nodenext", "consumer.ts"],
      { cwd: project, encoding: "utf8" },
    );
  } finally {
    rmSync(project, { recursive: true, force: true });
  }
});
