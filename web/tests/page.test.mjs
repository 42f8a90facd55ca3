// The page in Debian's Chromium, headless, driven by puppeteer-core: what each row and link gives
// against the native programs' output, the ZIP, the failures' messages, the clocks' mistakes and
// the common chips' buttons, the players and their WAV files, the keyboard, axe's findings, and
// what the page asks for over the network. Screenshots of it are left for a person to look at.
// The build hands the test its places:
//   TONVERT_WEB_ROOT    the built page, served from 127.0.0.1
//   TONVERT_PROGRAM     the native tonvert program
//   TONVERT_RENDER_PROGRAM the native tonvert-render program
//   TONVERT_PACK_PROGRAM the native tonvert-pack program
//   TONVERT_MAKE_TUNES  make_page_tunes, which writes the tunes
//   TONVERT_PAGE_TOOLS  the folder whose node_modules hold puppeteer-core, axe-core and fflate
//   TONVERT_SCREENSHOTS the folder the screenshots go to
//   TONVERT_VERSION     the project's version, which the page shows as the package's
//   CHROMIUM            the browser, /usr/bin/chromium unless given
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const require = createRequire(path.join(process.env.TONVERT_PAGE_TOOLS, 'package.json'));
const puppeteer = require('puppeteer-core');
const { unzipSync } = require('fflate');
const axeSource = fs.readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

const webRoot = process.env.TONVERT_WEB_ROOT;
const program = process.env.TONVERT_PROGRAM;
const renderer = process.env.TONVERT_RENDER_PROGRAM;
const packProgram = process.env.TONVERT_PACK_PROGRAM;
const screenshots = process.env.TONVERT_SCREENSHOTS;
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'tonvert-page-'));
const tunes = path.join(scratch, 'tunes');
const downloads = path.join(scratch, 'downloads');

// What the program writes for the file, with the clocks or without.
function programOutput(file, clocks = []) {
  const out = path.join(scratch, 'expected.psg');
  execFileSync(program, [path.join(tunes, file), out, ...clocks.map(String)]);
  return fs.readFileSync(out);
}

// What tonvert-render writes for the PSG file's bytes with its arguments.
function rendererOutput(psg, args = []) {
  const source = path.join(scratch, 'played.psg');
  const out = path.join(scratch, 'expected.wav');
  fs.writeFileSync(source, psg);
  execFileSync(renderer, [source, out, ...args]);
  return fs.readFileSync(out);
}

// What tonvert-pack writes for the file, a PSG file in the tunes' folder or the bytes of one.
function packOutput(file) {
  let source;
  if (typeof file === 'string') {
    source = path.join(tunes, file);
  } else {
    source = path.join(scratch, 'to-pack.psg');
    fs.writeFileSync(source, file);
  }
  const out = path.join(scratch, 'expected.mym');
  execFileSync(packProgram, ['--quiet', source, out]);
  return fs.readFileSync(out);
}

// The common chips' buttons under each clock field, as they read.
const commonClocks = ['ZX Spectrum 128 1,773,400', 'Atari ST 2,000,000', 'Amstrad CPC and Oric 1,000,000',
                      'MSX 1,789,772', 'Vectrex 1,500,000'];

// A size as a row shows it.
function sizeText(bytes) {
  if (bytes < 1000) {
    return `${bytes} B`;
  }
  return bytes < 1e6 ? `${(bytes / 1e3).toFixed(1)} kB` : `${(bytes / 1e6).toFixed(2)} MB`;
}

// --- The server: the built page, from 127.0.0.1 alone, every request remembered ----------------

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.txt': 'text/plain; charset=utf-8',
};
const served = [];
const server = createServer((request, response) => {
  served.push(request.url);
  const url = new URL(request.url, 'http://127.0.0.1');
  const file = path.join(webRoot, path.normalize(decodeURIComponent(url.pathname)).replace(/\/$/, '/index.html'));
  if (!file.startsWith(webRoot + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    response.writeHead(404).end();
    return;
  }
  response.writeHead(200, { 'Content-Type': types[path.extname(file)] ?? 'application/octet-stream' });
  response.end(fs.readFileSync(file));
});

let browser;
let origin;

before(async () => {
  fs.mkdirSync(tunes);
  fs.mkdirSync(downloads);
  execFileSync(process.env.TONVERT_MAKE_TUNES, [tunes]);
  // A file shorter than the 2-byte header, a tune of no frames, and copies under names that make the same PSG name or
  // have no extension at all.
  fs.writeFileSync(path.join(tunes, 'one-byte.mym'), Uint8Array.of(0x10));
  fs.writeFileSync(path.join(tunes, 'empty.mym'), Uint8Array.of(0, 0));
  fs.copyFileSync(path.join(tunes, 'typical.mym'), path.join(tunes, 'typical.MYM.bak'));
  fs.copyFileSync(path.join(tunes, 'typical.mym'), path.join(tunes, 'Typical.data'));
  fs.copyFileSync(path.join(tunes, 'random.mym'), path.join(tunes, 'random'));
  // PSG files, which the page packs: one that the program wrote, and one of 66300 empty frames (65
  // counts of 1020), more than a MYM file holds.
  fs.writeFileSync(path.join(tunes, 'typical.psg'), programOutput('typical.mym'));
  const header = [0x50, 0x53, 0x47, 0x1a, ...new Array(12).fill(0)];
  const counts = new Array(65).fill([0xfe, 0xff]).flat();
  fs.writeFileSync(path.join(tunes, 'long.psg'), Uint8Array.from([...header, ...counts]));

  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  origin = `http://127.0.0.1:${server.address().port}`;
  // Sound may start without a gesture, since a test's key presses are not always taken for one.
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
                '--disable-component-update', '--disable-sync', '--autoplay-policy=no-user-gesture-required'];
  if (process.getuid?.() === 0) {
    args.push('--no-sandbox');
  }
  browser = await puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args,
    userDataDir: path.join(scratch, 'profile'),
  });
});

after(async () => {
  await browser?.close();
  server.close();
  fs.rmSync(scratch, { recursive: true, force: true });
});

// --- Driving the page ---------------------------------------------------------------------------

// A new tab on the page at this size, recording what would show a fault: console errors, uncaught
// exceptions, and requests to anywhere but the page's own origin.
async function openPage(width, height) {
  const page = await browser.newPage();
  await page.setViewport({ width, height });
  const problems = { console: [], requests: [] };
  page.on('console', (message) => {
    if (message.type() === 'error') {
      problems.console.push(message.text());
    }
  });
  page.on('pageerror', (error) => problems.console.push(error.message));
  page.on('request', (request) => {
    if (new URL(request.url()).origin !== origin) {
      problems.requests.push(request.url());
    }
  });
  const session = await page.createCDPSession();
  await session.send('Browser.setDownloadBehavior', {
    behavior: 'allow', downloadPath: downloads, eventsEnabled: true,
  });
  page.setDefaultTimeout(10000);
  // What the page sends to the speakers also goes to an AnalyserNode, so that a test hears it.
  await page.evaluateOnNewDocument(() => {
    const connect = AudioNode.prototype.connect;
    window.analysers = [];
    AudioNode.prototype.connect = function (target, ...rest) {
      if (target instanceof AudioDestinationNode) {
        const analyser = new AnalyserNode(this.context, { fftSize: 2048 });
        connect.call(this, analyser);
        window.analysers.push(analyser);
      }
      return connect.call(this, target, ...rest);
    };
  });
  await page.goto(`${origin}/`, { waitUntil: 'load' });
  // The script has run once it has marked the clock fields as valid or not.
  await page.waitForSelector('#freq_from[aria-invalid]').catch((error) => {
    throw new Error(`the page's script did not run: ${error.message}; ${problems.console.join('; ')}`);
  });
  return { page, session, problems };
}

// What axe finds wrong in the page as it is now: nothing.
async function assertAccessible(page) {
  if (!(await page.evaluate(() => 'axe' in window))) {
    await page.evaluate(axeSource);
  }
  const { violations } = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  assert.deepEqual(violations.map((v) => `${v.id}: ${v.nodes.map((n) => n.target).join(' ')}`), []);
}

// Closes the tab after checking it with axe and what it recorded.
async function closePage({ page, problems }) {
  await assertAccessible(page);
  assert.deepEqual(problems.console, []);
  assert.deepEqual(problems.requests, []);
  await page.close();
}

// Waits until the list has taken every change made so far.
async function settled(page) {
  await page.waitForSelector('#tunes[aria-busy="false"]');
}

async function chooseFiles(page, names) {
  const input = await page.$('#files');
  await input.uploadFile(...names.map((name) => path.join(tunes, name)));
  await page.waitForFunction((count) => document.querySelectorAll('#tunes > li').length >= count,
                             {}, names.length);
  await settled(page);
}

// What each row shows, in order.
function rows(page) {
  return page.$$eval('#tunes > li', (items) => items.map((item) => {
    const text = (selector) => item.querySelector(selector).textContent.trim();
    // What a person sees of it: nothing where it is hidden.
    const shownText = (selector) => (item.querySelector(selector).checkVisibility() ? text(selector) : null);
    const link = item.querySelector('.outcome a[download]');
    const canvas = item.querySelector('.picture:not([hidden]) canvas');
    return {
      name: text('.name'),
      frames: shownText('.frames'),
      duration: shownText('.duration'),
      mym: text('.mym-size'),
      psg: text('.psg-size'),
      download: link?.getAttribute('download') ?? null,
      blob: link ? link.href.startsWith('blob:') : null,
      message: link ? null : text('.outcome'),
      warning: item.querySelector('.warning').hidden ? null : text('.warning'),
      picture: canvas?.getAttribute('aria-label') ?? null,
    };
  }));
}

// Downloads what the link at `selector` holds, as a person would: focused, then Enter. Returns the
// name the browser saved it under and its bytes.
async function download({ page, session }, selector, seconds = 10) {
  const done = new Promise((resolve, reject) => {
    let name;
    const begin = (event) => {
      name = event.suggestedFilename;
    };
    const progress = (event) => {
      if (event.state === 'completed' || event.state === 'canceled') {
        session.off('Browser.downloadWillBegin', begin);
        session.off('Browser.downloadProgress', progress);
        event.state === 'completed' ? resolve(name) : reject(new Error(`${selector}: download canceled`));
      }
    };
    session.on('Browser.downloadWillBegin', begin);
    session.on('Browser.downloadProgress', progress);
    setTimeout(() => reject(new Error(`${selector}: no download within ${seconds} s`)), seconds * 1000).unref();
  });
  await page.focus(selector);
  await page.keyboard.press('Enter');
  const name = await done;
  const file = path.join(downloads, name);
  const bytes = fs.readFileSync(file);
  fs.rmSync(file);
  return { name, bytes };
}

// Types into a field as a person would, replacing what it held.
async function typeInto(page, name, text) {
  await page.click(`input[name="${name}"]`, { clickCount: 3 });
  await page.keyboard.press('Backspace');
  if (text !== '') {
    await page.keyboard.type(text);
  }
}

async function setClocks(page, from, to) {
  await typeInto(page, 'freq_from', from);
  await typeInto(page, 'freq_to', to);
  await settled(page);
}

// A screenshot of the whole page at the window's width, so that a person can look at every row.
async function screenshot(page, name) {
  await page.evaluate(() => document.activeElement?.blur());
  await page.screenshot({ path: path.join(screenshots, name), fullPage: true });
}

// How many pixels of the canvas differ from its corner's, which is background.
function paintedPixels(page, index) {
  return page.$$eval('#tunes canvas', (canvases, i) => {
    const canvas = canvases[i];
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let painted = 0;
    for (let at = 0; at < data.length; at += 4) {
      painted += data[at] !== data[0] || data[at + 1] !== data[1] || data[at + 2] !== data[2] ? 1 : 0;
    }
    return painted;
  }, index);
}

// --- The tests ----------------------------------------------------------------------------------

describe('the page', () => {
  const files = ['example.mym', 'typical.mym', 'cut.mym', 'random', 'corrupt.mym', 'one-byte.mym',
                 'empty.mym', 'typical.MYM.bak', 'Typical.data'];

  test('gives each file a row, a picture and a link to the program\'s bytes, and all in one ZIP', async () => {
    const tab = await openPage(1280, 800);
    assert.equal(await tab.page.$eval('#version', (span) => span.textContent), process.env.TONVERT_VERSION);
    await chooseFiles(tab.page, files);
    const shown = await rows(tab.page);
    const size = (file) => fs.statSync(path.join(tunes, file)).size;
    // Name, frames, duration, the PSG's name, or the failure's message. A file that fails shows no
    // frame count nor duration, whatever its header says.
    const expected = [
      ['example.mym', '1,200', '0:24.00', 'example.psg', null],
      ['typical.mym', '3,000', '1:00.00', 'typical.psg', null],
      ['cut.mym', '3,000', '1:00.00', 'cut.psg', null],
      ['random', '2,000', '0:40.00', 'random.psg', null],
      ['corrupt.mym', null, null, null, 'Corrupt source file.'],
      ['one-byte.mym', null, null, null, 'File read error.'],
      ['empty.mym', '0', '0:00.00', 'empty.psg', null],
      // Only the last extension goes; a name that another row has in other letters is made
      // unique, as Windows and macOS see names.
      ['typical.MYM.bak', '3,000', '1:00.00', 'typical.MYM.psg', null],
      ['Typical.data', '3,000', '1:00.00', 'Typical (2).psg', null],
    ];
    assert.deepEqual(shown.map((row) => [row.name, row.frames, row.duration, row.download, row.message]),
                     expected);
    assert.deepEqual(shown.map((row) => row.mym), files.map((file) => sizeText(size(file))));
    assert.match(await tab.page.$eval('#results', (section) => section.innerText),
                 /Durations.* assume 50 frames a\s+second/);
    assert.ok(shown.every((row) => row.blob !== false));

    // Only the cut file is truncated, and it says so.
    assert.deepEqual(shown.map((row) => row.warning !== null), files.map((file) => file === 'cut.mym'));
    assert.match(shown[2].warning, /ends before its tune does/);

    // Every converted tune has its picture, with its text; the failures and the empty tune have none.
    assert.deepEqual(shown.map((row) => row.picture !== null),
                     expected.map((row) => row[4] === null && row[1] !== '0'));
    assert.match(shown[0].picture, /^The tune's notes over 0:24\.00; channel A: notes from \S+ to \S+/);
    for (const index of [0, 1, 2, 3]) {
      assert.ok(await paintedPixels(tab.page, index) > 1000, `the picture of ${files[index]} is drawn`);
    }

    // The bytes behind each link are the program's, under the link's name.
    const links = await tab.page.$$('#tunes .outcome a[download]');
    const converted = expected.map((row, i) => [files[i], row[3]]).filter(([, name]) => name);
    assert.equal(links.length, converted.length);
    const zipExpected = {};
    for (const [file, name] of converted) {
      const saved = await download(tab, `#tunes > li:nth-child(${files.indexOf(file) + 1}) .outcome a`);
      assert.equal(saved.name, name);
      assert.ok(saved.bytes.equals(programOutput(file)), `${file}: the program's bytes`);
      zipExpected[name] = saved.bytes;
      assert.equal(shown[files.indexOf(file)].psg, sizeText(saved.bytes.length));
    }
    assert.deepEqual(shown.filter((row) => row.message).map((row) => row.psg), ['–', '–']);

    // The ZIP holds every PSG under its row's name.
    assert.equal(await tab.page.$eval('#status', (s) => s.textContent), '9 files: 7 converted, 2 failed.');
    const zip = await download(tab, '#zip');
    assert.match(zip.name, /\.zip$/);
    const entries = unzipSync(new Uint8Array(zip.bytes));
    assert.deepEqual(Object.keys(entries).sort(), Object.keys(zipExpected).sort());
    for (const [name, bytes] of Object.entries(zipExpected)) {
      assert.ok(Buffer.from(entries[name]).equals(bytes), `${name} in the ZIP`);
    }

    await screenshot(tab.page, 'page-1280x800.png');
    await closePage(tab);
  });

  test('converts again when the clocks change, and takes nothing but two positive numbers', async () => {
    const tab = await openPage(1280, 800);
    await chooseFiles(tab.page, ['example.mym', 'random']);
    const bytesOf = async (index) =>
      (await download(tab, `#tunes > li:nth-child(${index + 1}) .outcome a`)).bytes;

    for (const [from, to] of [['1773400', '2000000'], ['2e6', '1000000'], ['1000000.5', '.75']]) {
      await setClocks(tab.page, from, to);
      assert.equal(await tab.page.$eval('#clock_mistake', (p) => p.textContent), '');
      assert.ok((await bytesOf(0)).equals(programOutput('example.mym', [from, to])), `${from} ${to}`);
      assert.ok((await bytesOf(1)).equals(programOutput('random', [from, to])), `${from} ${to}`);
    }

    // A mistake names the field and converts nothing: no link is left, nor the ZIP.
    const wrongNumber = (chip) => `The clock of ${chip} must be a positive number of Hz.`;
    const missing = (chip) => `Give the clock of ${chip} too, or leave both empty.`;
    const mistakes = [
      // from, to, the mistake, which fields are marked
      ['abc', '2000000', wrongNumber("the tune's chip"), [true, false]],
      ['1773400', '', missing("the player's chip"), [false, true]],
      ['', '1773400', missing("the tune's chip"), [true, false]],
      ['0', '-5', `${wrongNumber("the tune's chip")} ${wrongNumber("the player's chip")}`, [true, true]],
      ['1e999', '2000000', wrongNumber("the tune's chip"), [true, false]],
      ['1773400Hz', '0x10', `${wrongNumber("the tune's chip")} ${wrongNumber("the player's chip")}`, [true, true]],
    ];
    for (const [from, to, mistake, marked] of mistakes) {
      await setClocks(tab.page, from, to);
      const state = await tab.page.evaluate(() => ({
        mistake: document.getElementById('clock_mistake').textContent,
        marked: ['freq_from', 'freq_to'].map((id) => document.getElementById(id).getAttribute('aria-invalid') === 'true'),
        described: ['freq_from', 'freq_to'].map((id) => document.getElementById(id).getAttribute('aria-describedby')),
        links: document.querySelectorAll('#tunes a[download]').length,
        status: document.getElementById('status').textContent,
        zip: !document.getElementById('zip_line').hidden,
      }));
      assert.deepEqual(state, {
        mistake,
        marked,
        described: marked.map((m) => (m ? 'clock_mistake clock_help' : 'clock_help')),
        links: 0,
        status: '2 files: 0 converted, 2 waiting for the clocks.',
        zip: false,
      }, `${from} ${to}`);
    }
    await assertAccessible(tab.page);
    await screenshot(tab.page, 'page-clock-mistake.png');

    // Enter takes the clocks at once, with no pause to wait for.
    await typeInto(tab.page, 'freq_from', '1773400');
    await typeInto(tab.page, 'freq_to', '1000000');
    await tab.page.keyboard.press('Enter');
    assert.equal(await tab.page.$eval('#tunes', (list) => list.getAttribute('aria-busy')), 'false');
    assert.ok((await bytesOf(1)).equals(programOutput('random', ['1773400', '1000000'])));

    // Both empty: the tune as it is.
    await setClocks(tab.page, '', '');
    assert.ok((await bytesOf(0)).equals(programOutput('example.mym')));
    assert.ok(await tab.page.$eval('#zip_line', (p) => !p.hidden));
    await closePage(tab);
  });

  test('offers the common chips\' clocks as buttons, which fill a field and are taken at once', async () => {
    const tab = await openPage(900, 800);
    await chooseFiles(tab.page, ['example.mym', 'cut.mym', 'corrupt.mym']);
    // Both fields' buttons are in view with nothing focused, each naming its chip and clock.
    await tab.page.evaluate(() => document.activeElement?.blur());
    const groups = await tab.page.$$eval('.common-clocks', (elements) => elements.map((group) =>
      [...group.querySelectorAll('button')].map((button) => {
        const box = button.getBoundingClientRect();
        return button.checkVisibility() && box.width > 0 && box.height > 0 ? button.textContent : null;
      })));
    assert.deepEqual(groups, [commonClocks, commonClocks]);

    // What the fields hold and the page shows, read as soon as a button has been pressed: a
    // field's change is taken with no pause, so nothing is left waiting.
    const state = () => tab.page.evaluate(() => ({
      values: ['freq_from', 'freq_to'].map((id) => document.getElementById(id).value),
      busy: document.getElementById('tunes').getAttribute('aria-busy'),
      mistake: document.getElementById('clock_mistake').textContent,
      status: document.getElementById('status').textContent,
    }));
    const noteClock = () => tab.page.$eval('.note-clock', (span) => span.textContent);
    const button = (field, index) => `#${field} ~ .common-clocks button:nth-child(${index + 1})`;
    const clockOf = (text) => text.split(' ').at(-1).replaceAll(',', '');
    const bytesOf = async (index) =>
      (await download(tab, `#tunes > li:nth-child(${index + 1}) .outcome a`)).bytes;

    // The tune's clock alone is a mistake, shown at once.
    await tab.page.click(button('freq_from', 1));
    assert.deepEqual(await state(), {
      values: ['2000000', ''],
      busy: 'false',
      mistake: 'Give the clock of the player\'s chip too, or leave both empty.',
      status: '3 files: 0 converted, 1 failed, 2 waiting for the clocks.',
    });
    // Each of the player's chips, clicked, converts every tune again with its clock, and the
    // notes are drawn on the tune's.
    for (const [index, text] of commonClocks.entries()) {
      await tab.page.click(button('freq_to', index));
      assert.deepEqual(await state(), {
        values: ['2000000', clockOf(text)],
        busy: 'false',
        mistake: '',
        status: '3 files: 2 converted, 1 failed.',
      }, text);
      assert.equal(await noteClock(), '2,000,000');
      assert.ok((await bytesOf(0)).equals(programOutput('example.mym', ['2000000', clockOf(text)])), text);
    }
    // By keyboard, Space and Enter press them as they press any button.
    await tab.page.focus(button('freq_from', 0));
    await tab.page.keyboard.press('Space');
    await tab.page.focus(button('freq_to', 1));
    await tab.page.keyboard.press('Enter');
    assert.deepEqual(await state(), {
      values: ['1773400', '2000000'],
      busy: 'false',
      mistake: '',
      status: '3 files: 2 converted, 1 failed.',
    });
    assert.equal(await noteClock(), '1,773,400');
    assert.ok((await bytesOf(1)).equals(programOutput('cut.mym', ['1773400', '2000000'])));

    // The README's picture of the page is this one.
    await screenshot(tab.page, 'page-900x800.png');
    await closePage(tab);
  });

  test('packs PSG files into MYM files as tonvert-pack does, with the clocks too', async () => {
    const tab = await openPage(1280, 800);
    await chooseFiles(tab.page, ['typical.psg', 'long.psg', 'example.mym']);
    const shown = await rows(tab.page);
    assert.deepEqual(shown.map((row) => [row.name, row.frames, row.download, row.message]), [
      ['typical.psg', '3,000', 'typical.mym', null],
      ['long.psg', null, null, 'More than 65535 frames, which is more than a MYM file can hold.'],
      ['example.mym', '1,200', 'example.psg', null],
    ]);
    // A PSG row's PSG is its file, and its MYM what it packs to; it draws its notes as a MYM row
    // does.
    const packed = packOutput('typical.psg');
    assert.deepEqual([shown[0].psg, shown[0].mym], [sizeText(fs.statSync(path.join(tunes, 'typical.psg')).size),
                                                    sizeText(packed.length)]);
    assert.ok(shown[0].picture !== null && await paintedPixels(tab.page, 0) > 1000);
    const saved = await download(tab, '#tunes > li:nth-child(1) .outcome a');
    assert.equal(saved.name, 'typical.mym');
    assert.ok(saved.bytes.equals(packed), "tonvert-pack's bytes");

    // A PSG row plays what it packs to, as a MYM row plays its PSG file; a row that cannot be
    // packed has no player.
    const player = (index) => `#tunes > li:nth-child(${index + 1}) .player`;
    assert.deepEqual(await tab.page.$$eval('#tunes .player', (players) => players.map((element) => element.checkVisibility())),
                     [true, false, true]);
    const wav = await download(tab, `${player(0)} .wav`);
    assert.equal(wav.name, 'typical.wav');
    assert.ok(wav.bytes.equals(rendererOutput(packed)), "tonvert-render's bytes of the packed file");
    await tab.page.click(`${player(0)} .play`);
    await tab.page.waitForFunction((selector) => Number(document.querySelector(selector).value) >= 25,
                                   {}, `${player(0)} .position`);
    await tab.page.click(`${player(0)} .play`);
    assert.equal(await tab.page.$eval(`${player(0)} .play`, (button) => button.textContent), 'Play');

    // With clocks, the frames move to the other chip before they are packed, and are heard on it.
    await setClocks(tab.page, '1773400', '2000000');
    const moved = await download(tab, '#tunes > li:nth-child(1) .outcome a');
    const movedPsg = programOutput('typical.mym', ['1773400', '2000000']);
    assert.ok(moved.bytes.equals(packOutput(movedPsg)), 'the moved frames, packed');
    const movedWav = await download(tab, `${player(0)} .wav`);
    assert.ok(movedWav.bytes.equals(rendererOutput(movedPsg, ['--clock', '2000000'])),
              'the moved frames, heard on the chip they moved to');

    // The ZIP holds what each row converts to.
    const zip = await download(tab, '#zip');
    const entries = unzipSync(new Uint8Array(zip.bytes));
    assert.deepEqual(Object.keys(entries).sort(), ['example.psg', 'typical.mym']);
    assert.ok(Buffer.from(entries['typical.mym']).equals(moved.bytes));
    assert.ok(Buffer.from(entries['example.psg']).equals(programOutput('example.mym', ['1773400', '2000000'])));
    await closePage(tab);
  });

  test('works by keyboard alone, takes dropped files and fits a phone', async () => {
    const tab = await openPage(390, 844);
    // Tab reaches the file picker, both clocks and the common chips' buttons under each, and after
    // files came, every link and the button.
    const base64 = (file) => fs.readFileSync(path.join(tunes, file)).toString('base64');
    await tab.page.evaluate((mym, psg) => {
      const bytes = (text) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
      const transfer = new DataTransfer();
      transfer.items.add(new File([bytes(mym)], 'dropped.mym'));
      transfer.items.add(new File([bytes(mym)], 'dropped again.mym'));
      transfer.items.add(new File([bytes(psg)], 'converted already.psg'));
      const target = document.querySelector('header');
      target.dispatchEvent(new DragEvent('dragenter', { dataTransfer: transfer, bubbles: true }));
      target.dispatchEvent(new DragEvent('dragover', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      target.dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
    }, base64('typical.mym'), base64('typical.psg'));
    await tab.page.waitForFunction(() => document.querySelectorAll('#tunes > li').length === 3);
    await settled(tab.page);
    assert.deepEqual((await rows(tab.page)).map((row) => [row.download, row.frames, row.message]), [
      ['dropped.psg', '3,000', null],
      ['dropped again.psg', '3,000', null],
      ['converted already.mym', '3,000', null],
    ]);

    const player = (name) => [`Play ${name}`, `Position in ${name}`, 'Chip', 'Clock', 'Download WAV'];
    const order = ['files', 'freq_from', ...commonClocks, 'freq_to', ...commonClocks, 'zip', 'clear',
                   'dropped.psg', ...player('dropped.mym'), 'dropped again.psg', ...player('dropped again.mym'),
                   'converted already.mym', ...player('converted already.psg')];
    const reached = [];
    await tab.page.evaluate(() => document.activeElement?.blur());
    for (let i = 0; i <= order.length; ++i) {
      await tab.page.keyboard.press('Tab');
      reached.push(await tab.page.evaluate(() => {
        const element = document.activeElement;
        const label = element.getAttribute('aria-label') ?? element.labels?.[0]?.firstChild.textContent.trim();
        return element.id || element.getAttribute('download') || label || element.textContent;
      }));
    }
    assert.deepEqual(reached.slice(0, order.length), order);

    // The page is no wider than the phone.
    assert.equal(await tab.page.evaluate(() => document.documentElement.scrollWidth), 390);
    const saved = await download(tab, '#tunes > li:nth-child(2) .outcome a');
    assert.ok(saved.bytes.equals(programOutput('typical.mym')));
    await screenshot(tab.page, 'page-390x844.png');
    await tab.page.emulateMediaFeatures([{ name: 'prefers-color-scheme', value: 'dark' }]);
    await screenshot(tab.page, 'page-390x844-dark.png');

    // Clearing the list takes the reader back to the file picker.
    await tab.page.focus('#clear');
    await tab.page.keyboard.press('Enter');
    assert.deepEqual(await tab.page.evaluate(() => ({
      rows: document.querySelectorAll('#tunes > li').length,
      shown: !document.getElementById('results').hidden,
      focus: document.activeElement.id,
    })), { rows: 0, shown: false, focus: 'files' });
    await closePage(tab);
  });

  test('plays one row at a time, heard, with its position shown and moved by keyboard', async () => {
    const tab = await openPage(1280, 800);
    await chooseFiles(tab.page, ['example.mym', 'typical.mym']);
    const player = (index) => `#tunes > li:nth-child(${index + 1}) .player`;
    const state = (index) => tab.page.$eval(player(index), (element) => {
      const position = element.querySelector('.position');
      const playhead = element.closest('li').querySelector('.playhead');
      return {
        button: element.querySelector('.play').getAttribute('aria-label'),
        frame: Number(position.value),
        spoken: position.getAttribute('aria-valuetext'),
        time: element.querySelector('.time').textContent,
        playhead: playhead.hidden ? null : parseFloat(playhead.style.left),
      };
    });
    const reaches = (index, frame) => tab.page.waitForFunction((selector, least) =>
      Number(document.querySelector(selector).value) >= least, {}, `${player(index)} .position`, frame);
    // The loudest sample the analysers hold now.
    const loudness = () => tab.page.evaluate(() => {
      const samples = new Float32Array(2048);
      let loudest = 0;
      for (const analyser of window.analysers) {
        analyser.getFloatTimeDomainData(samples);
        loudest = samples.reduce((most, sample) => Math.max(most, Math.abs(sample)), loudest);
      }
      return loudest;
    });

    assert.deepEqual(await state(0), {
      button: 'Play example.mym', frame: 0, spoken: '0:00 of 0:24', time: '0:00 / 0:24', playhead: null,
    });
    await tab.page.focus(`${player(0)} .play`);
    await tab.page.keyboard.press('Enter');
    await reaches(0, 25);
    await tab.page.waitForFunction(() => window.analysers.length > 0);
    let loudest = 0;
    for (let tries = 0; tries < 50 && loudest < 0.01; ++tries) {
      loudest = Math.max(loudest, await loudness());
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    assert.ok(loudest >= 0.01, `the output's loudest sample: ${loudest}`);
    const playing = await state(0);
    assert.equal(playing.button, 'Pause example.mym');
    assert.ok(playing.playhead > 34, `the playhead at ${playing.playhead} px`);
    await screenshot(tab.page, 'page-playing-1280x800.png');

    // The other row's Play pauses the first, which stays where it was.
    await tab.page.click(`${player(1)} .play`);
    await tab.page.waitForFunction((selector) => document.querySelector(selector).textContent === 'Play',
                                   {}, `${player(0)} .play`);
    const paused = await state(0);
    await reaches(1, 25);
    assert.equal(paused.button, 'Play example.mym');
    assert.equal((await state(0)).frame, paused.frame);
    assert.equal((await state(1)).button, 'Pause typical.mym');

    // Paused, the position stays; moved by keyboard, a second, ten, either end.
    await tab.page.click(`${player(1)} .play`);
    const stopped = (await state(1)).frame;
    await new Promise((resolve) => setTimeout(resolve, 300));
    assert.equal((await state(1)).frame, stopped);
    await tab.page.focus(`${player(1)} .position`);
    await tab.page.keyboard.press('Home');
    assert.equal((await state(1)).frame, 0);
    await tab.page.keyboard.press('ArrowRight');
    await tab.page.keyboard.press('PageUp');
    const moved = await state(1);
    const expectedPlayhead = await tab.page.$eval('#tunes > li:nth-child(2) canvas',
      (canvas) => 34 + (550 / 3000) * (canvas.clientWidth - 38));
    assert.ok(Math.abs(moved.playhead - expectedPlayhead) < 0.01, `the playhead at ${moved.playhead} px`);
    assert.deepEqual({ ...moved, playhead: undefined }, {
      button: 'Play typical.mym', frame: 550, spoken: '0:11 of 1:00', time: '0:11 / 1:00', playhead: undefined,
    });
    await tab.page.keyboard.press('ArrowLeft');
    assert.equal((await state(1)).frame, 500);
    // Played from there.
    await tab.page.click(`${player(1)} .play`);
    await reaches(1, 520);
    // To the end, where it stops.
    await tab.page.focus(`${player(1)} .position`);
    await tab.page.keyboard.press('End');
    await tab.page.waitForFunction((selector) => document.querySelector(selector).textContent === 'Play',
                                   {}, `${player(1)} .play`);
    assert.equal((await state(1)).frame, 3000);
    await closePage(tab);
  });

  test('makes each row\'s WAV file as tonvert-render does, on the chip and clock it plays', async () => {
    const tab = await openPage(1280, 800);
    await chooseFiles(tab.page, ['example.mym', 'typical.mym']);
    const player = (index) => `#tunes > li:nth-child(${index + 1}) .player`;
    // The clock chosen beside the button, on either chip.
    await tab.page.select(`${player(1)} select.chip`, 'ym');
    await tab.page.select(`${player(1)} select.clock`, '2000000');
    const ym = await download(tab, `${player(1)} .wav`);
    assert.equal(ym.name, 'typical.wav');
    assert.ok(ym.bytes.equals(rendererOutput(programOutput('typical.mym'), ['--chip', 'ym', '--clock', '2000000'])));
    const spectrum = await download(tab, `${player(0)} .wav`);
    assert.ok(spectrum.bytes.equals(rendererOutput(programOutput('example.mym'))));
    // Once made, the link holds the file.
    assert.ok(await tab.page.$eval(`${player(0)} a.wav-link`, (link) => link.href.startsWith('blob:')));

    // The clocks given: the tune moved to the player's chip, and played on its clock.
    await setClocks(tab.page, '1773400', '1000000');
    assert.deepEqual(await tab.page.$eval(player(0), (element) => ({
      choice: element.querySelector('select.clock').checkVisibility(),
      said: element.querySelector('.played-clock').textContent,
      link: element.querySelector('a.wav-link'),
    })), { choice: false, said: 'on the player\'s chip, 1,000,000 Hz', link: null });
    const moved = await download(tab, `${player(0)} .wav`);
    assert.ok(moved.bytes.equals(rendererOutput(programOutput('example.mym', ['1773400', '1000000']), ['--clock', '1000000'])));
    const movedYm = await download(tab, `${player(1)} .wav`);
    assert.ok(movedYm.bytes.equals(rendererOutput(programOutput('typical.mym', ['1773400', '1000000']),
                                                  ['--chip', 'ym', '--clock', '1000000'])));

    // A player's clock the chip cannot take is said, and nothing is made or played.
    await setClocks(tab.page, '1773400', '50000');
    assert.deepEqual(await tab.page.$eval(player(0), (element) => ({
      mistake: element.querySelector('.player-mistake').textContent,
      wav: element.querySelector('.wav').disabled,
      play: element.querySelector('.play').disabled,
    })), {
      mistake: 'The chip plays clocks from 100,000 to 8,000,000 Hz: 50,000 Hz cannot be heard.',
      wav: true,
      play: true,
    });
    await screenshot(tab.page, 'page-player-mistake.png');
    await closePage(tab);
  });

  test('converts and draws the largest tune there is', async (t) => {
    const tab = await openPage(1280, 800);
    // From the file's choice to the list's update done, timed in the page.
    await tab.page.evaluate(() => {
      document.getElementById('files').addEventListener('change', () => {
        window.started = performance.now();
      }, { once: true });
      new MutationObserver((changes, observer) => {
        if (document.getElementById('tunes').getAttribute('aria-busy') === 'false') {
          window.took = performance.now() - window.started;
          observer.disconnect();
        }
      }).observe(document.getElementById('tunes'), { attributes: true, attributeFilter: ['aria-busy'] });
    });
    await chooseFiles(tab.page, ['worst.mym']);
    const took = await tab.page.evaluate(() => window.took);
    t.diagnostic(`the worst case (65535 frames) converted and drawn in ${took.toFixed(0)} ms`);
    const [row] = await rows(tab.page);
    assert.equal(row.frames, '65,535');
    assert.equal(row.duration, '21:50.70');
    assert.match(row.picture, /channel C: notes from/);
    assert.ok(await paintedPixels(tab.page, 0) > 10000);
    const saved = await download(tab, '#tunes .outcome a');
    assert.ok(saved.bytes.equals(programOutput('worst.mym')));

    // Its WAV file, 230 MB, is made in a worker: the page goes on drawing, with the progress shown.
    await tab.page.evaluate(() => {
      window.progress = new Set();
      window.longestGap = 0;
      let last = performance.now();
      const watch = (now) => {
        window.longestGap = Math.max(window.longestGap, now - last);
        last = now;
        const bar = document.querySelector('.wav-progress');
        if (!bar.hidden) {
          window.progress.add(bar.value);
        }
        window.watching = requestAnimationFrame(watch);
      };
      window.watching = requestAnimationFrame(watch);
    });
    const wav = await download(tab, '#tunes .player .wav', 120);
    const { steps, gap } = await tab.page.evaluate(() => {
      cancelAnimationFrame(window.watching);
      return { steps: window.progress.size, gap: window.longestGap };
    });
    t.diagnostic(`its WAV file made with ${steps} steps of progress shown, the page's longest pause ${gap.toFixed(0)} ms`);
    assert.ok(steps >= 3, `${steps} steps of progress`);
    assert.ok(gap < 1000, `the page paused for ${gap} ms`);
    assert.ok(wav.bytes.equals(rendererOutput(programOutput('worst.mym'))));
    await closePage(tab);
  });
});
