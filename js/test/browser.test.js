// The package in a browser, as a page uses it without a bundler: Chromium, headless, loads a page
// from a server on the loopback address whose module script imports the package, converts a tune
// and has a module worker decode it, and posts what it got back to the server. The bytes must be
// the program's, and the page must ask for nothing but the package's own files and the tune.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createServer } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";

import { framesOf, packageDir, runProgram, setting, tune } from "./fixtures.js";

const chromium = setting("TONVERT_CHROMIUM");
const clocks = { freqFrom: 1773400, freqTo: 2000000 };

const page = `<!doctype html>
<title>tonvert in a browser</title>
<script type="module">
  const report = (result) => fetch("/result", { method: "POST", body: JSON.stringify(result) });
  try {
    const { convert, version } = await import("/tonvert/tonvert.js");
    const mym = new Uint8Array(await (await fetch("/tune.mym")).arrayBuffer());
    const psg = convert(mym, ${JSON.stringify(clocks)});
    // The worker says when it has imported the package, which loads its module first.
    const worker = new Worker("/worker.js", { type: "module" });
    const decoded = new Promise((resolve, reject) => {
      worker.onmessage = (event) => {
        if (event.data === "ready") worker.postMessage(mym);
        else resolve(event.data);
      };
      worker.onerror = (event) => reject(new Error(event.message));
    });
    await report({ version, psg: Array.from(psg), ...(await decoded) });
  } catch (error) {
    await report({ error: String(error) });
  }
</script>`;

const worker = `import { decode } from "/tonvert/tonvert.js";
onmessage = (event) => {
  const decoded = decode(event.data);
  postMessage({ frames: Array.from(decoded, (frame) => Array.from(frame)),
                truncated: decoded.truncated });
};
postMessage("ready");`;

// Ends every process of the group led by `pid` and waits until none is left, so that none writes
// to the browser's profile any more.
async function endGroup(pid) {
  const alive = () => {
    try {
      process.kill(-pid, 0);
      return true;
    } catch {
      return false;
    }
  };
  if (alive()) process.kill(-pid, "SIGKILL");
  while (alive()) await new Promise((resolve) => setTimeout(resolve, 20));
}

test("a page converts with the package and a worker decodes with it", async () => {
  const { mym } = tune("cut_in_half");
  const files = {
    "/": ["text/html", page],
    "/worker.js": ["text/javascript", worker],
    "/tune.mym": ["application/octet-stream", mym],
    "/tonvert/tonvert.js": ["text/javascript", readFileSync(join(packageDir, "tonvert.js"))],
    "/tonvert/chip.js": ["text/javascript", readFileSync(join(packageDir, "chip.js"))],
    "/tonvert/tonvert.wasm": ["application/wasm", readFileSync(join(packageDir, "tonvert.wasm"))],
  };
  const asked = new Set();
  let received;
  const result = new Promise((resolve) => (received = resolve));
  const server = createServer((request, response) => {
    asked.add(request.url);
    if (request.method === "POST" && request.url === "/result") {
      const chunks = [];
      request.on("data", (chunk) => chunks.push(chunk));
      request.on("end", () => {
        response.end();
        received(JSON.parse(Buffer.concat(chunks).toString()));
      });
      return;
    }
    const file = files[request.url];
    response.writeHead(file ? 200 : 404, { "content-type": file ? file[0] : "text/plain" });
    response.end(file ? file[1] : "");
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const profile = mkdtempSync(join(tmpdir(), "tonvert-chromium-"));
  // Chromium's own services stay off: this machine reaches no other host. Its sandbox cannot run
  // as root, which a user's browser never is.
  const flags = [
    "--headless",
    "--disable-gpu",
    "--no-first-run",
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    `--user-data-dir=${profile}`,
  ];
  if (process.getuid?.() === 0) flags.push("--no-sandbox");
  // In a process group of its own, so that its helper processes end with it.
  const browser = spawn(chromium, [...flags, `http://127.0.0.1:${server.address().port}/`], {
    stdio: "ignore",
    detached: true,
  });
  try {
    const timeout = new Promise((_, reject) =>
      setTimeout(
        () => reject(new Error(`no result from the page in 60 s; it asked for ${[...asked]}`)),
        60000,
      ).unref(),
    );
    const got = await Promise.race([result, timeout]);
    assert.equal(got.error, undefined);
    assert.deepEqual(new Uint8Array(got.psg), runProgram(mym, clocks).psg);
    const expected = framesOf(runProgram(mym).psg).map((frame) => Array.from(frame));
    assert.deepEqual(got.frames, expected);
    assert.equal(got.truncated, true);
    assert.match(got.version, /^\d+\.\d+\.\d+$/);
    asked.delete("/favicon.ico"); // the browser's own question
    assert.deepEqual(
      [...asked].sort(),
      [
        "/",
        "/result",
        "/tonvert/chip.js",
        "/tonvert/tonvert.js",
        "/tonvert/tonvert.wasm",
        "/tune.mym",
        "/worker.js",
      ],
    );
  } finally {
    await endGroup(browser.pid);
    server.close();
    rmSync(profile, { recursive: true, force: true });
  }
});
