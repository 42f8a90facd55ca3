// The page: MYM and PSG files in, a row for each with its facts, a picture of its notes, a link
// to what it converts to, a MYM file's PSG file or a PSG file's packed MYM file, a player and its
// WAV file; the conversion, the packing and the sound are the tonvert package's, in this browser:
// the sound from an AudioWorklet, the WAV files from a worker.
import { convert, decode, frames as tuneFrames, pack, TonvertError, version, wasmModule } from './tonvert/tonvert.js';
import { zipSync } from './fflate.js';

const framesPerSecond = 50;
const registerCount = 14;
const spectrumClock = 1773400;
// Notes are drawn as on this clock when the tune's own is not given: the ZX Spectrum 128's, for
// which most MYM tunes were made.
const defaultClock = spectrumClock;
// The clocks of the chips most tunes were made for or are played on, offered under each field.
const commonClocks = [
  { name: 'ZX Spectrum 128', clock: spectrumClock },
  { name: 'Atari ST', clock: 2000000 },
  { name: 'Amstrad CPC and Oric', clock: 1000000 },
  { name: 'MSX', clock: 1789772 },
  { name: 'Vectrex', clock: 1500000 },
];
// A PSG file opens with "PSG" and 0x1A, and a file that does is taken for one, as tonvert-pack and
// the package's pack take it (the same bytes could open a MYM tune of 21,328 frames).
const psgSignature = [0x50, 0x53, 0x47, 0x1a];
const channelNames = ['A', 'B', 'C'];

const form = document.getElementById('settings');
const fileInput = document.getElementById('files');
const clockFields = [form.elements.freq_from, form.elements.freq_to];
const clockMistake = document.getElementById('clock_mistake');
const results = document.getElementById('results');
const list = document.getElementById('tunes');
const status = document.getElementById('status');
const zipLine = document.getElementById('zip_line');
const zipLink = document.getElementById('zip');
const template = document.getElementById('tune_template');

// One entry a file, in the order they came: its bytes, the MYM tune they hold (a PSG file's packed),
// what decoding that gave, what it converts to and under which name, its row. Clearing the list
// starts a new one, which files still being read for the old one stay out of.
const tunes = [];
let listNumber = 0;

// --- Names -------------------------------------------------------------------------------------

// The file's name with its last extension replaced by `extension`, or `extension` appended where
// it has none (a leading dot starts a name, not an extension).
function outputName(name, extension) {
  return name.replace(/(?<=.)\.[^.]*$/, '') + extension;
}

// `name`, or `name (2).psg`, `name (3).psg`...: the first that no other row has. Names that differ
// only in case are the same file on Windows and macOS.
function uniqueName(name) {
  const taken = new Set(tunes.map((tune) => tune.outputName.toLowerCase()));
  const extension = name.slice(name.lastIndexOf('.'));
  const stem = name.slice(0, -extension.length);
  let candidate = name;
  for (let n = 2; taken.has(candidate.toLowerCase()); ++n) {
    candidate = `${stem} (${n})${extension}`;
  }
  return candidate;
}

// --- Clocks ------------------------------------------------------------------------------------

const positiveNumber = /^(?:\d+\.?\d*|\.\d+)(?:e[+-]?\d+)?$/i;

// The conversion's options from the two fields: {options} (undefined when both are empty), or
// {mistake, fields} naming what is wrong. A person types these, so unlike the program's arguments
// only two positive numbers are taken.
function readClocks() {
  const texts = clockFields.map((field) => field.value.trim());
  if (texts.every((text) => text === '')) {
    return { options: undefined };
  }
  const labels = ["the tune's chip", "the player's chip"];
  const wrong = [];
  const mistakes = [];
  texts.forEach((text, i) => {
    const value = Number(text);
    if (text === '') {
      mistakes.push(`Give the clock of ${labels[i]} too, or leave both empty.`);
    } else if (!positiveNumber.test(text) || !(value > 0) || !Number.isFinite(value)) {
      mistakes.push(`The clock of ${labels[i]} must be a positive number of Hz.`);
    } else {
      return;
    }
    wrong.push(clockFields[i]);
  });
  if (wrong.length > 0) {
    return { mistake: mistakes.join(' '), fields: wrong };
  }
  return { options: { freqFrom: Number(texts[0]), freqTo: Number(texts[1]) } };
}

function showClocks(clocks) {
  clockMistake.textContent = clocks.mistake ?? '';
  for (const field of clockFields) {
    const wrong = clocks.fields?.includes(field) ?? false;
    field.setAttribute('aria-invalid', String(wrong));
    field.setAttribute('aria-describedby', wrong ? 'clock_mistake clock_help' : 'clock_help');
  }
}

// --- Reading and converting --------------------------------------------------------------------

function isPsgFile(bytes) {
  return psgSignature.every((byte, i) => bytes[i] === byte);
}

// Decodes the whole tune: {frameCount, registers (14 bytes a frame), truncated}, or {error} with
// the program's message for it.
function decodeTune(mym) {
  try {
    const tune = decode(mym);
    // The frames straight into one array, as many a call as fit in what is left of it.
    const registers = new Uint8Array(tune.frameCount * registerCount);
    let given = 1;
    for (let at = 0; at < registers.length && given > 0; at += given * registerCount) {
      given = tune.readFrames(registers.subarray(at));
    }
    return { frameCount: tune.frameCount, registers, truncated: tune.truncated };
  } catch (error) {
    if (!(error instanceof TonvertError)) {
      throw error;
    }
    return { error: error.message };
  }
}

// A file's entry: a MYM file as it is, a PSG file packed into one, which a PSG file of more than
// 65535 frames cannot be, and says so.
function readTune(fileName, bytes) {
  const psg = isPsgFile(bytes);
  const tune = { bytes, psg, outputName: uniqueName(outputName(fileName, psg ? '.mym' : '.psg')) };
  if (!psg) {
    tune.mym = bytes;
    tune.decoded = decodeTune(bytes);
    return tune;
  }
  try {
    tune.mym = pack(bytes);
    tune.decoded = decodeTune(tune.mym);
  } catch (error) {
    if (!(error instanceof TonvertError)) {
      throw error;
    }
    tune.decoded = { error: error.message };
  }
  return tune;
}

// What the tune converts to with the clocks: a MYM file's PSG file; a PSG file's MYM file, packed
// again from its frames moved to the other clock when the clocks ask for it.
function convertWith(tune, clocks) {
  if (!tune.psg) {
    return convert(tune.mym, clocks.options);
  }
  return clocks.options ? pack(convert(tune.mym, clocks.options)) : tune.mym;
}

// Converts one tune with the clocks and puts its link, or the program's message, in its row.
function convertTune(tune, clocks) {
  if (tune.url) {
    URL.revokeObjectURL(tune.url);
    tune.url = null;
  }
  tune.output = null;
  tune.error = tune.decoded.error ?? null;
  const outcome = tune.row.querySelector('.outcome');
  if (!tune.error && clocks.mistake) {
    outcome.className = 'outcome waiting';
    outcome.textContent = 'Not converted: mend the clocks above.';
  } else {
    if (!tune.error) {
      try {
        tune.output = convertWith(tune, clocks);
      } catch (error) {
        if (!(error instanceof TonvertError)) {
          throw error;
        }
        tune.error = error.message;
      }
    }
    outcome.replaceChildren();
    if (tune.output) {
      tune.url = URL.createObjectURL(new Blob([tune.output], { type: 'application/octet-stream' }));
      const link = document.createElement('a');
      link.href = tune.url;
      link.download = tune.outputName;
      link.className = 'button';
      link.textContent = `Download ${tune.outputName}`;
      outcome.className = 'outcome';
      outcome.append(link);
    } else {
      outcome.className = 'outcome failed';
      outcome.textContent = tune.error;
    }
  }
  const outputSize = tune.output ? formatSize(tune.output.length) : '–';
  tune.row.querySelector(tune.psg ? '.mym-size' : '.psg-size').textContent = outputSize;
  tune.playerClock = clocks.options?.freqTo ?? null;
  soundChanged(tune);
}

// The ZIP of what every converted tune converts to, under its row's name, when there are two or
// more.
function updateZip() {
  if (zipLink.href) {
    URL.revokeObjectURL(zipLink.href);
    zipLink.removeAttribute('href');
  }
  const converted = tunes.filter((tune) => tune.output);
  zipLine.hidden = converted.length < 2;
  if (converted.length >= 2) {
    const entries = Object.fromEntries(converted.map((tune) => [tune.outputName, tune.output]));
    zipLink.href = URL.createObjectURL(new Blob([zipSync(entries)], { type: 'application/zip' }));
    zipLink.download = converted.every((tune) => !tune.psg) ? 'psg-files.zip' : 'tonvert-files.zip';
    zipLink.textContent = `Download all ${converted.length} as ZIP`;
  }
  const failed = tunes.filter((tune) => tune.error).length;
  const waiting = tunes.length - converted.length - failed;
  const counts = [`${converted.length} converted`];
  if (failed > 0) {
    counts.push(`${failed} failed`);
  }
  if (waiting > 0) {
    counts.push(`${waiting} waiting for the clocks`);
  }
  const files = tunes.length === 1 ? '1 file' : `${tunes.length} files`;
  status.textContent = `${files}: ${counts.join(', ')}.`;
}

// The list is marked busy while any update runs or a clock's typing waits to be taken, so that a
// screen reader waits for the whole update.
let updatesRunning = 0;
let clockTimer = 0;
function showBusy() {
  list.setAttribute('aria-busy', String(updatesRunning > 0 || clockTimer !== 0));
}

async function busy(work) {
  ++updatesRunning;
  showBusy();
  try {
    await work();
  } finally {
    --updatesRunning;
    showBusy();
  }
}

function addFiles(files) {
  if (files.length === 0) {
    return;
  }
  return busy(async () => {
    results.hidden = false;
    const clocks = readClocks();
    const number = listNumber;
    for (const file of files) {
      const bytes = new Uint8Array(await file.arrayBuffer());
      if (number !== listNumber) {
        return;
      }
      const tune = readTune(file.name, bytes);
      tune.row = makeRow(file.name, tune);
      wirePlayer(tune);
      tunes.push(tune);
      list.append(tune.row);
      convertTune(tune, clocks);
      drawTune(tune, noteClock(clocks));
    }
    updateZip();
  });
}

function convertAll() {
  return busy(async () => {
    const clocks = readClocks();
    showClocks(clocks);
    for (const tune of tunes) {
      convertTune(tune, clocks);
      drawTune(tune, noteClock(clocks));
    }
    if (tunes.length > 0) {
      updateZip();
    }
  });
}

// --- Rows --------------------------------------------------------------------------------------

function formatSize(bytes) {
  if (bytes < 1000) {
    return `${bytes} B`;
  }
  return bytes < 1e6 ? `${(bytes / 1e3).toFixed(1)} kB` : `${(bytes / 1e6).toFixed(2)} MB`;
}

// m:ss.cc; a frame is exactly two hundredths.
function formatDuration(frames) {
  const hundredths = frames * (100 / framesPerSecond);
  const seconds = Math.floor(hundredths / 100);
  const rest = String(hundredths % 100).padStart(2, '0');
  return `${Math.floor(seconds / 60)}:${String(seconds % 60).padStart(2, '0')}.${rest}`;
}

// The frame count and duration are shown only for a tune that decodes: a failed file's header
// may claim any length.
function makeRow(fileName, tune) {
  const row = template.content.firstElementChild.cloneNode(true);
  const { frameCount, truncated, registers, error } = tune.decoded;
  row.querySelector('.name').textContent = fileName;
  for (const fact of row.querySelectorAll('.length')) {
    fact.hidden = error !== undefined;
  }
  if (error === undefined) {
    row.querySelector('.frames').textContent = frameCount.toLocaleString('en');
    row.querySelector('.duration').textContent = formatDuration(frameCount);
  }
  row.querySelector(tune.psg ? '.psg-size' : '.mym-size').textContent = formatSize(tune.bytes.length);
  row.querySelector('.warning').hidden = !truncated;
  row.querySelector('.picture').hidden = !registers || frameCount === 0;
  return row;
}

// --- Pictures ----------------------------------------------------------------------------------

// The MIDI number of the note nearest to each tone period (0 counts as 1, as on the chip).
function noteTable(clock) {
  const notes = new Float64Array(4096);
  for (let period = 0; period < 4096; ++period) {
    notes[period] = Math.round(69 + 12 * Math.log2(clock / (16 * Math.max(period, 1)) / 440));
  }
  return notes;
}

function noteName(midi) {
  const names = ['C', 'C♯', 'D', 'D♯', 'E', 'F', 'F♯', 'G', 'G♯', 'A', 'A♯', 'B'];
  return `${names[midi % 12]}${Math.floor(midi / 12) - 1}`;
}

function noteClock(clocks) {
  return clocks.options?.freqFrom ?? defaultClock;
}

// What each channel does in each frame: the note it plays (or -1 where its tone is off or
// silent), its loudness 0..15 (16 for the envelope), and whether it uses noise and the envelope.
function channelUse(registers, frameCount, clock) {
  const notes = noteTable(clock);
  const use = channelNames.map(() => ({
    note: new Int16Array(frameCount),
    level: new Uint8Array(frameCount),
    noise: new Uint8Array(frameCount),
    envelope: new Uint8Array(frameCount),
  }));
  for (let f = 0, at = 0; f < frameCount; ++f, at += registerCount) {
    const mixer = registers[at + 7];
    for (let c = 0; c < 3; ++c) {
      const amplitude = registers[at + 8 + c];
      const envelope = (amplitude & 0x10) !== 0;
      const level = envelope ? 16 : amplitude & 0x0f;
      const toneOn = (mixer & (1 << c)) === 0;
      const noiseOn = (mixer & (8 << c)) === 0;
      const channel = use[c];
      const period = registers[at + 2 * c] | ((registers[at + 2 * c + 1] & 0x0f) << 8);
      channel.note[f] = toneOn && level > 0 ? notes[period] : -1;
      channel.level[f] = level;
      channel.noise[f] = noiseOn && level > 0 ? 1 : 0;
      channel.envelope[f] = envelope ? 1 : 0;
    }
  }
  return use;
}

function hexColor(text) {
  const hex = text.trim().replace('#', '');
  return [0, 2, 4].map((i) => parseInt(hex.slice(i, i + 2), 16));
}

function timeLabel(seconds) {
  return `${Math.floor(seconds / 60)}:${String(Math.floor(seconds % 60)).padStart(2, '0')}`;
}

// Says in words what the picture shows, channel by channel.
function describe(use, frameCount, lowest, highest) {
  const parts = use.map((channel, c) => {
    let low = Infinity;
    let high = -Infinity;
    let noise = false;
    let envelope = false;
    for (let f = 0; f < frameCount; ++f) {
      const note = channel.note[f];
      if (note >= lowest && note <= highest) {
        low = Math.min(low, note);
        high = Math.max(high, note);
      }
      noise ||= channel.noise[f] === 1;
      envelope ||= channel.envelope[f] === 1;
    }
    const uses = [noise && 'noise', envelope && 'the envelope'].filter(Boolean).join(' and ');
    const notes = low <= high ? `notes from ${noteName(low)} to ${noteName(high)}` : 'no notes';
    return `channel ${channelNames[c]}: ${notes}${uses ? `, with ${uses}` : ''}`;
  });
  return `The tune's notes over ${formatDuration(frameCount)}; ${parts.join('; ')}.`;
}

// The notes to show: from the lowest to the highest played within the 11 octaves from C0, with a
// little room, and two octaves at least.
function noteRange(use) {
  let lowest = Infinity;
  let highest = -Infinity;
  for (const channel of use) {
    for (const note of channel.note) {
      if (note >= 12 && note < 144) {
        lowest = Math.min(lowest, note);
        highest = Math.max(highest, note);
      }
    }
  }
  if (lowest > highest) {
    [lowest, highest] = [48, 72];
  }
  const room = Math.max(2, Math.ceil((24 - (highest - lowest)) / 2));
  return { lowest: lowest - room, highest: highest + room };
}

// Ticks a round number of seconds apart, `spacing` pixels at least.
function timeStep(seconds, width, spacing) {
  return [1, 2, 5, 10, 15, 30, 60, 120, 300, 600].find((step) => (step / seconds) * width >= spacing) ?? 600;
}

// The layout of a picture, in CSS pixels: the note names left of the roll, and below it a lane for
// noise, one for the envelope, and the time.
const gutter = 34;
const top = 4;
const laneHeight = 11;
const laneGap = 3;
const axisHeight = 15;

// Draws the tune as a piano roll: time left to right, one row a semitone, each channel in its own
// colour, stronger where louder; below it, a lane each for noise and the envelope, a thin line a
// channel. A column of pixels stands for the frames that fall on it, each note at the loudest it
// was played in them.
function drawTune(tune, clock) {
  const { registers, frameCount } = tune.decoded;
  const canvas = tune.row.querySelector('canvas');
  if (!registers || frameCount === 0 || canvas.clientWidth === 0) {
    return;
  }
  if (tune.useClock !== clock) {
    tune.use = channelUse(registers, frameCount, clock);
    tune.useClock = clock;
  }
  const use = tune.use;

  const style = getComputedStyle(canvas);
  const colors = channelNames.map((name) => hexColor(style.getPropertyValue(`--channel-${name.toLowerCase()}`)));
  const background = hexColor(style.getPropertyValue('--plot-background'));
  const grid = hexColor(style.getPropertyValue('--plot-grid'));
  const ink = style.getPropertyValue('--plot-ink').trim();

  const scale = window.devicePixelRatio || 1;
  const width = canvas.clientWidth;
  const height = canvas.clientHeight;
  canvas.width = Math.round(width * scale);
  canvas.height = Math.round(height * scale);
  const context = canvas.getContext('2d');
  context.setTransform(scale, 0, 0, scale, 0, 0);
  const rollHeight = height - top - 2 * (laneHeight + laneGap) - axisHeight;
  const plotWidth = width - gutter - 4;
  const seconds = frameCount / framesPerSecond;
  const step = timeStep(seconds, plotWidth, 60);

  // The roll, in device pixels: each channel's loudest level for each note in each column, and
  // where each uses noise and the envelope.
  const { lowest, highest } = noteRange(use);
  const rows = highest - lowest + 1;
  const columns = Math.max(1, Math.round(plotWidth * scale));
  const pixelRows = Math.max(1, Math.round(rollHeight * scale));
  const levels = use.map(() => new Uint8Array(columns * rows));
  const lanes = use.map(() => ({ noise: new Uint8Array(columns), envelope: new Uint8Array(columns) }));
  use.forEach((channel, c) => {
    for (let f = 0; f < frameCount; ++f) {
      const first = Math.floor((f * columns) / frameCount);
      const last = Math.max(first, Math.floor(((f + 1) * columns) / frameCount) - 1);
      const note = channel.note[f];
      for (let x = first; x <= last; ++x) {
        if (note >= lowest && note <= highest) {
          const cell = x * rows + (highest - note);
          levels[c][cell] = Math.max(levels[c][cell], channel.level[f]);
        }
        lanes[c].noise[x] |= channel.noise[f];
        lanes[c].envelope[x] |= channel.envelope[f];
      }
    }
  });

  // Behind the notes, a line under every C and at every tick of the time.
  const lineColumns = new Uint8Array(columns);
  for (let t = step; t < seconds; t += step) {
    lineColumns[Math.floor((t / seconds) * columns)] = 1;
  }
  const image = context.createImageData(columns, pixelRows);
  const pixels = image.data;
  for (let y = 0; y < pixelRows; ++y) {
    const row = Math.floor((y * rows) / pixelRows);
    const nextRow = Math.floor(((y + 1) * rows) / pixelRows);
    const underC = nextRow !== row && (highest - row) % 12 === 0;
    for (let x = 0; x < columns; ++x) {
      let [r, g, b] = underC || lineColumns[x] ? grid : background;
      const cell = x * rows + row;
      for (let c = 0; c < 3; ++c) {
        const level = levels[c][cell];
        if (level > 0) {
          const alpha = level === 16 ? 1 : 0.3 + (0.7 * level) / 15;
          r += (colors[c][0] - r) * alpha;
          g += (colors[c][1] - g) * alpha;
          b += (colors[c][2] - b) * alpha;
        }
      }
      const at = (y * columns + x) * 4;
      pixels[at] = r;
      pixels[at + 1] = g;
      pixels[at + 2] = b;
      pixels[at + 3] = 255;
    }
  }
  context.fillStyle = `rgb(${background.join(' ')})`;
  context.fillRect(0, 0, width, height);
  context.putImageData(image, Math.round(gutter * scale), Math.round(top * scale));

  // The names of the Cs, every other one where the octaves are narrow.
  context.font = '10px system-ui, sans-serif';
  context.fillStyle = ink;
  context.textBaseline = 'middle';
  context.textAlign = 'right';
  const rowHeight = rollHeight / rows;
  const named = rowHeight * 12 >= 12 ? 12 : 24;
  for (let note = Math.ceil(lowest / named) * named; note <= highest; note += named) {
    context.fillText(noteName(note), gutter - 4, top + (highest - note + 0.5) * rowHeight);
  }

  // The lanes: a line a channel where it uses noise, or the envelope, in any frame of a column.
  ['noise', 'envelope'].forEach((kind, lane) => {
    const laneTop = top + rollHeight + laneGap + lane * (laneHeight + laneGap);
    context.fillStyle = ink;
    context.fillText(kind === 'noise' ? 'noise' : 'env.', gutter - 4, laneTop + laneHeight / 2);
    context.fillStyle = `rgb(${grid.join(' ')})`;
    context.fillRect(gutter, laneTop, plotWidth, laneHeight);
    lanes.forEach((marks, c) => {
      context.fillStyle = `rgb(${colors[c].join(' ')})`;
      for (let x = 0; x < columns; ++x) {
        const start = x;
        while (x < columns && marks[kind][x]) {
          ++x;
        }
        if (x > start) {
          context.fillRect(gutter + start / scale, laneTop + 1 + c * 3, (x - start) / scale, 3);
        }
      }
    });
  });

  // The time below, the last label left out where it would run off the end.
  context.textBaseline = 'bottom';
  context.fillStyle = ink;
  for (let t = 0; t <= seconds; t += step) {
    const x = gutter + (t / seconds) * plotWidth;
    context.fillRect(x, height - axisHeight, 1 / scale, 3);
    context.textAlign = t === 0 ? 'left' : 'center';
    if (x + 14 < gutter + plotWidth) {
      context.fillText(timeLabel(t), x, height);
    }
  }

  canvas.setAttribute('aria-label', describe(use, frameCount, lowest, highest));
  tune.row.querySelector('.note-clock').textContent = clock.toLocaleString('en');
}

// --- Playing -----------------------------------------------------------------------------------

const lowestChipClock = 100000;
const highestChipClock = 8000000;

// The AudioContext and the player's node in it, made on the first Play, which is a person's
// gesture, and the tune whose row plays, or played last.
let audio = null;
let current = null;

function startAudio() {
  if (audio === null) {
    let context = new AudioContext();
    // The chip renders from 8,000 to 192,000 samples a second; a device beyond takes 48,000.
    if (context.sampleRate > 192000 || context.sampleRate < 8000) {
      context.close();
      context = new AudioContext({ sampleRate: 48000 });
    }
    audio = (async () => {
      await context.audioWorklet.addModule('player-worklet.js');
      const node = new AudioWorkletNode(context, 'tonvert-player', {
        numberOfInputs: 0,
        outputChannelCount: [2],
      });
      node.connect(context.destination);
      await new Promise((resolve) => {
        node.port.onmessage = ({ data }) => data.type === 'ready' && resolve();
        node.port.postMessage({ type: 'module', module: wasmModule });
      });
      node.port.onmessage = ({ data }) => heard(data);
      return { context, node };
    })();
  }
  return audio;
}

// The chip the row plays on and its WAV file is made for: the player's chip's clock when the
// clocks are given, so that the tune is heard moved to it, else the clock chosen in the row.
function soundOf(tune) {
  const row = tune.row;
  const clock = tune.playerClock ?? Number(row.querySelector('select.clock').value);
  if (!(clock >= lowestChipClock && clock <= highestChipClock)) {
    return { mistake: `The chip plays clocks from ${lowestChipClock.toLocaleString('en')} to ${highestChipClock.toLocaleString('en')} Hz: ${clock.toLocaleString('en')} Hz cannot be heard.` };
  }
  return { settings: { chip: row.querySelector('select.chip').value, clock } };
}

function frameCountOf(tune) {
  return tune.decoded.frameCount ?? 0;
}

// The row's player as the tune stands: its button, position, time and the picture's playhead.
function showPlayer(tune) {
  const row = tune.row;
  const frameCount = frameCountOf(tune);
  const name = row.querySelector('.name').textContent;
  const button = row.querySelector('.play');
  button.textContent = tune.playing ? 'Pause' : 'Play';
  button.setAttribute('aria-label', `${tune.playing ? 'Pause' : 'Play'} ${name}`);
  const position = row.querySelector('.position');
  position.max = String(frameCount);
  position.value = String(tune.position);
  const at = `${timeLabel(tune.position / framesPerSecond)} of ${timeLabel(frameCount / framesPerSecond)}`;
  position.setAttribute('aria-label', `Position in ${name}`);
  position.setAttribute('aria-valuetext', at);
  row.querySelector('.time').textContent = `${timeLabel(tune.position / framesPerSecond)} / ${timeLabel(frameCount / framesPerSecond)}`;
  const canvas = row.querySelector('canvas');
  const playhead = row.querySelector('.playhead');
  const shown = frameCount > 0 && canvas.clientWidth > 0 && (tune.playing || tune.position > 0);
  playhead.hidden = !shown;
  if (shown) {
    const plotWidth = canvas.clientWidth - gutter - 4;
    playhead.style.left = `${gutter + (tune.position / frameCount) * plotWidth}px`;
    playhead.style.top = `${top}px`;
    playhead.style.height = `${canvas.clientHeight - top - axisHeight}px`;
  }
}

// The row's player and WAV file after what it converts to or its chip changed: the player plays
// what the row's link holds, a MYM file's PSG file or a PSG file's packed MYM file, and shows where
// there is one; the WAV file made before is gone, and a tune that plays goes on, anew.
function soundChanged(tune) {
  const row = tune.row;
  const player = row.querySelector('.player');
  player.hidden = !tune.output;
  tune.position ??= 0;
  tune.position = Math.min(tune.position, frameCountOf(tune));
  row.querySelector('.clock-choice').hidden = tune.playerClock !== null;
  const played = row.querySelector('.played-clock');
  played.hidden = tune.playerClock === null;
  played.textContent = tune.playerClock === null ? '' : `on the player's chip, ${tune.playerClock.toLocaleString('en')} Hz`;
  forgetWav(tune);
  const sound = soundOf(tune);
  const mistake = row.querySelector('.player-mistake');
  mistake.hidden = !sound.mistake;
  mistake.textContent = sound.mistake ?? '';
  row.querySelector('.wav').disabled = Boolean(sound.mistake);
  row.querySelector('.play').disabled = frameCountOf(tune) === 0 || Boolean(sound.mistake);
  if (tune === current && tune.playing) {
    if (!tune.output || sound.mistake) {
      pause(tune);
    } else {
      loadTune(tune, sound.settings);
    }
  }
  showPlayer(tune);
}

// Sends the tune's frames and chip to the player, from the tune's position, under a number of
// its own, which the player's word of its position carries: word of a tune sent before, or of a
// place in it before a seek, is stale.
let lastLoad = 0;
async function loadTune(tune, settings) {
  const { node } = await startAudio();
  const frames = tuneFrames(tune.output);
  const frame = tune.position >= frameCountOf(tune) ? 0 : tune.position;
  tune.load = ++lastLoad;
  node.port.postMessage({ type: 'tune', load: tune.load, frames, settings, frame }, [frames.buffer]);
}

function pause(tune) {
  tune.playing = false;
  audio?.then(({ node }) => node.port.postMessage({ type: 'pause' }));
  showPlayer(tune);
}

async function play(tune) {
  const sound = soundOf(tune);
  if (sound.mistake) {
    return;
  }
  const started = startAudio();
  if (current && current !== tune && current.playing) {
    pause(current);
  }
  current = tune;
  tune.playing = true;
  if (tune.position >= frameCountOf(tune)) {
    tune.position = 0;
  }
  showPlayer(tune);
  const { context, node } = await started;
  await loadTune(tune, sound.settings);
  if (current === tune && tune.playing) {
    node.port.postMessage({ type: 'play' });
    await context.resume();
  }
}

// What the player says: the frame it has reached, and whether the tune has ended. Word that comes
// after a pause was sent before the player took the pause: the position stays where it was paused.
function heard(message) {
  if (message.type !== 'position' || !current?.playing || message.load !== current.load) {
    return;
  }
  if (!current.dragging) {
    current.position = message.ended ? frameCountOf(current) : message.frame;
  }
  if (message.ended) {
    current.playing = false;
  }
  showPlayer(current);
}

// Moves the tune to `frame`, and the player with it when it is the one playing.
function seek(tune, frame) {
  tune.position = Math.min(Math.max(0, Math.round(frame)), frameCountOf(tune));
  if (tune === current && tune.playing) {
    tune.load = ++lastLoad;
    audio.then(({ node }) => node.port.postMessage({ type: 'seek', load: tune.load, frame: tune.position }));
  }
  showPlayer(tune);
}

function stopPlaying() {
  if (current?.playing) {
    pause(current);
  }
  current = null;
}

// The controls of a row's player. The position moves a second at a time by the arrows, ten by
// Page Up and Page Down, to either end by Home and End.
function wirePlayer(tune) {
  const row = tune.row;
  const clockSelect = row.querySelector('select.clock');
  for (const { name, clock } of commonClocks) {
    clockSelect.append(new Option(`${name}, ${clock.toLocaleString('en')} Hz`, String(clock)));
  }
  row.querySelector('.play').addEventListener('click', () => (tune.playing ? pause(tune) : play(tune)));
  const position = row.querySelector('.position');
  position.addEventListener('input', () => {
    tune.dragging = true;
    seek(tune, Number(position.value));
  });
  position.addEventListener('change', () => {
    tune.dragging = false;
  });
  position.addEventListener('keydown', (event) => {
    const steps = { ArrowLeft: -1, ArrowDown: -1, ArrowRight: 1, ArrowUp: 1, PageDown: -10, PageUp: 10 };
    if (event.key in steps) {
      event.preventDefault();
      seek(tune, tune.position + steps[event.key] * framesPerSecond);
    }
  });
  for (const select of row.querySelectorAll('.sound select')) {
    select.addEventListener('change', () => soundChanged(tune));
  }
  row.querySelector('.wav').addEventListener('click', () => makeWav(tune));
}

// --- WAV files ---------------------------------------------------------------------------------

// The worker that makes them, started on the first, and the rows waiting for theirs, by job.
let wavWorker = null;
const wavJobs = new Map();
let lastJob = 0;

function startWavWorker() {
  if (wavWorker === null) {
    const worker = new Worker('wav-worker.js', { type: 'module' });
    wavWorker = new Promise((resolve) => {
      worker.onmessage = ({ data }) => {
        if (data === 'ready') {
          worker.onmessage = ({ data: answer }) => wavAnswered(answer);
          resolve(worker);
        }
      };
    });
  }
  return wavWorker;
}

function wavName(tune) {
  return outputName(tune.outputName, '.wav');
}

// Makes the row's WAV file at 44,100 Hz, showing its progress, then offers it.
async function makeWav(tune) {
  const sound = soundOf(tune);
  if (sound.mistake || !tune.output) {
    return;
  }
  const job = ++lastJob;
  tune.wavJob = job;
  const row = tune.row;
  row.querySelector('.wav').disabled = true;
  const progress = row.querySelector('.wav-progress');
  progress.value = 0;
  progress.hidden = false;
  progress.setAttribute('aria-label', `Making ${wavName(tune)}`);
  wavJobs.set(job, tune);
  const worker = await startWavWorker();
  worker.postMessage({ id: job, tune: tune.output, options: { ...sound.settings, sampleRate: 44100 } });
}

function wavAnswered({ id, done, total, wav, error }) {
  const tune = wavJobs.get(id);
  if (tune === undefined) {
    return;
  }
  if (wav === undefined && error === undefined) {
    if (tune.wavJob === id) {
      tune.row.querySelector('.wav-progress').value = done / total;
    }
    return;
  }
  wavJobs.delete(id);
  if (tune.wavJob !== id) {
    return;
  }
  tune.wavJob = 0;
  const row = tune.row;
  row.querySelector('.wav-progress').hidden = true;
  const button = row.querySelector('.wav');
  button.disabled = false;
  if (error !== undefined) {
    const mistake = row.querySelector('.player-mistake');
    mistake.hidden = false;
    mistake.textContent = `No WAV file: ${error}`;
    return;
  }
  tune.wavUrl = URL.createObjectURL(new Blob([wav], { type: 'audio/wav' }));
  const link = document.createElement('a');
  link.className = 'button wav-link';
  link.href = tune.wavUrl;
  link.download = wavName(tune);
  link.textContent = 'Download WAV';
  const hadFocus = document.activeElement === button;
  button.hidden = true;
  button.after(link);
  if (hadFocus) {
    link.focus();
  }
  link.click();
}

// The row's WAV file, or the one being made, is no longer the tune's.
function forgetWav(tune) {
  tune.wavJob = 0;
  const row = tune.row;
  row.querySelector('.wav-progress').hidden = true;
  row.querySelector('.wav').hidden = false;
  row.querySelector('.wav-link')?.remove();
  if (tune.wavUrl) {
    URL.revokeObjectURL(tune.wavUrl);
    tune.wavUrl = null;
  }
}

function redrawAll() {
  const clock = noteClock(readClocks());
  for (const tune of tunes) {
    drawTune(tune, clock);
    showPlayer(tune);
  }
}

// --- Events ------------------------------------------------------------------------------------

fileInput.addEventListener('change', async () => {
  await addFiles([...fileInput.files]);
  // The same files may be chosen again.
  fileInput.value = '';
});

// Files dropped anywhere on the page; the page shows it will take them while they are dragged.
let dragDepth = 0;
document.addEventListener('dragenter', (event) => {
  if (event.dataTransfer?.types.includes('Files')) {
    ++dragDepth;
    document.body.classList.add('dragging');
  }
});
document.addEventListener('dragleave', () => {
  dragDepth = Math.max(0, dragDepth - 1);
  if (dragDepth === 0) {
    document.body.classList.remove('dragging');
  }
});
document.addEventListener('dragover', (event) => {
  if (event.dataTransfer?.types.includes('Files')) {
    event.preventDefault();
    event.dataTransfer.dropEffect = 'copy';
  }
});
document.addEventListener('drop', (event) => {
  dragDepth = 0;
  document.body.classList.remove('dragging');
  if (event.dataTransfer?.files.length) {
    event.preventDefault();
    addFiles([...event.dataTransfer.files]);
  }
});

// Typing a clock converts again once the typing pauses, and at once when the field is left or
// Enter is pressed, unless the clocks are still those last taken.
let takenClocks = clockFields.map((field) => field.value).join(' ');
function takeClocks() {
  clearTimeout(clockTimer);
  clockTimer = 0;
  const clocks = clockFields.map((field) => field.value).join(' ');
  if (clocks === takenClocks) {
    showBusy();
    return;
  }
  takenClocks = clocks;
  convertAll();
}
for (const field of clockFields) {
  field.addEventListener('input', () => {
    clearTimeout(clockTimer);
    clockTimer = setTimeout(takeClocks, 300);
    showBusy();
  });
  field.addEventListener('change', takeClocks);
  // A common chip's button fills its field, taken at once as a change of the field is.
  const buttons = commonClocks.map(({ name, clock }) => {
    const button = document.createElement('button');
    button.type = 'button';
    const hertz = document.createElement('span');
    hertz.className = 'hertz';
    hertz.textContent = clock.toLocaleString('en');
    button.append(name, ' ', hertz);
    button.addEventListener('click', () => {
      field.value = String(clock);
      takeClocks();
    });
    return button;
  });
  field.parentElement.querySelector('.common-clocks').append(...buttons);
}
// The form only groups the fields; it has nowhere to go.
form.addEventListener('submit', (event) => event.preventDefault());

document.getElementById('clear').addEventListener('click', () => {
  stopPlaying();
  for (const tune of tunes) {
    if (tune.url) {
      URL.revokeObjectURL(tune.url);
    }
    forgetWav(tune);
  }
  tunes.length = 0;
  ++listNumber;
  list.replaceChildren();
  updateZip();
  results.hidden = true;
  fileInput.focus();
});

// Pictures follow the page's width and the system's light or dark setting.
let lastWidth = list.clientWidth;
new ResizeObserver(() => {
  if (list.clientWidth !== lastWidth) {
    lastWidth = list.clientWidth;
    requestAnimationFrame(redrawAll);
  }
}).observe(list);
matchMedia('(prefers-color-scheme: dark)').addEventListener('change', redrawAll);

document.getElementById('version').textContent = version;
showClocks(readClocks());
