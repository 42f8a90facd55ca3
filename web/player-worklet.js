// The page's player, in the AudioWorklet: plays a tune's frames through tonvert's chip at the
// AudioContext's own rate, 50 frames a second, and tells the page which frame it has reached.
// The scope cannot fetch, so the page posts it the compiled module first.
import { instantiateChip } from './tonvert/chip.js';

const framesPerSecond = 50;
const registerCount = 14;
// The page is told the position about 30 times a second.
const reportEvery = Math.round(sampleRate / 128 / 30);

// The sample that frame `frame` starts at, as tonvert-render places it.
const frameStart = (frame) => Math.floor((frame * sampleRate) / framesPerSecond);

class TunePlayer extends AudioWorkletProcessor {
  constructor() {
    super();
    this.createChip = null;
    this.chip = null;
    this.frames = null;
    this.load = 0; // the page's number for the tune, or the seek in it, it sent last
    this.settings = null;
    this.frameCount = 0;
    this.next = 0; // the next frame to write
    this.sample = 0; // the tune's sample that the output has reached
    this.playing = false;
    this.quanta = 0;
    this.port.onmessage = ({ data }) => this.take(data);
  }

  async take(message) {
    switch (message.type) {
      case 'module':
        ({ createChip: this.createChip } = await instantiateChip(message.module));
        this.port.postMessage({ type: 'ready' });
        break;
      case 'tune':
        this.load = message.load;
        this.frames = message.frames;
        this.frameCount = message.frames.length / registerCount;
        this.settings = { ...message.settings, sampleRate };
        this.seek(message.frame);
        break;
      case 'seek':
        this.load = message.load;
        this.seek(message.frame);
        break;
      case 'play':
        this.playing = this.chip !== null && this.next < this.frameCount;
        break;
      case 'pause':
        this.playing = false;
        break;
    }
  }

  // Starts a new chip at frame `frame`, its envelope with the shape written last before it.
  seek(frame) {
    this.chip = this.createChip(this.settings);
    this.next = Math.min(Math.max(0, frame), this.frameCount);
    this.sample = frameStart(this.next);
    if (this.next < this.frameCount) {
      const registers = this.frames.slice(this.next * registerCount, (this.next + 1) * registerCount);
      for (let f = this.next; f >= 0 && registers[13] === 0xff; --f) {
        registers[13] = this.frames[f * registerCount + 13];
      }
      this.chip.write(registers);
      ++this.next;
    }
    this.report();
  }

  report() {
    this.port.postMessage({
      type: 'position',
      load: this.load,
      frame: Math.max(0, this.next - 1),
      ended: !this.playing && this.next >= this.frameCount,
    });
  }

  process(inputs, outputs) {
    const [left, right] = outputs[0];
    if (!this.playing) {
      return true;
    }
    let done = 0;
    while (done < left.length) {
      if (this.sample === frameStart(this.next) && this.next < this.frameCount) {
        this.chip.write(this.frames.subarray(this.next * registerCount, (this.next + 1) * registerCount));
        ++this.next;
      }
      const end = frameStart(this.next);
      const count = Math.min(left.length - done, end - this.sample);
      if (count <= 0) {
        this.playing = false;
        this.report();
        return true;
      }
      const samples = this.chip.render(count);
      for (let k = 0; k < count; ++k) {
        left[done + k] = samples[2 * k];
        right[done + k] = samples[2 * k + 1];
      }
      done += count;
      this.sample += count;
    }
    if (++this.quanta % reportEvery === 0) {
      this.report();
    }
    return true;
  }
}

registerProcessor('tonvert-player', TunePlayer);
