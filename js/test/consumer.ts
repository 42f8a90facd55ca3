// A TypeScript program of someone else's, type-checked against the installed package's
// declarations: what it may do compiles, and each line marked @ts-expect-error must not.
import {
  convert,
  createChip,
  decode,
  frames,
  pack,
  render,
  toWav,
  TonvertError,
  version,
  wasmModule,
  type Chip,
  type ConvertOptions,
  type RenderOptions,
  type Tune,
} from "tonvert";
import { instantiateChip } from "tonvert/chip";

const mym: Uint8Array = new Uint8Array([1, 0]);
const psg: Uint8Array = convert(mym);
const moved: Uint8Array = convert(mym.buffer as ArrayBuffer, { freqFrom: 1773400, freqTo: 2000000 });
const none: ConvertOptions = {};
convert(mym, none);

const tune: Tune = decode(mym);
const count: number = tune.frameCount;
for (const frame of tune) {
  const fine: number = frame[0];
  void fine;
}
const cut: boolean = tune.truncated;
const target = new Uint8Array(14 * 128);
const read: number = tune.readFrames(target);
const packed: Uint8Array = pack(psg);
const repacked: Uint8Array = pack(packed.buffer as ArrayBuffer);
const text: string = version;

try {
  convert(mym);
} catch (error) {
  if (error instanceof TonvertError) {
    const code:
      | "READ_FAILED"
      | "CORRUPT"
      | "WRITE_FAILED"
      | "OUT_OF_MEMORY"
      | "INVALID_ARGUMENT"
      | "TOO_MANY_FRAMES" = error.code;
    const line: string = error.message;
    void [code, line];
  }
}

// @ts-expect-error one clock without the other
convert(mym, { freqFrom: 1773400 });
// @ts-expect-error clocks are numbers
convert(mym, { freqFrom: "1773400", freqTo: "2000000" });
// @ts-expect-error a MYM file is bytes
convert("tune.mym");
// @ts-expect-error a MYM file is bytes
decode([1, 0]);
// @ts-expect-error frames are read into bytes
tune.readFrames(new Uint16Array(14));
// @ts-expect-error a tune is bytes
pack("tune.psg");
// @ts-expect-error the frame count is read only
tune.frameCount = 2;
// @ts-expect-error no such code
const wrong: TonvertError["code"] = "TOO_LONG";

const options: RenderOptions = { chip: "ym", clock: 2000000, sampleRate: 48000, stereo: "mono", frameRate: 60 };
const sound: Float32Array = render(psg, options);
const wav: Uint8Array = toWav(mym.buffer as ArrayBuffer, { onProgress: (done: number, total: number) => void [done, total] });
const registers: Uint8Array = frames(psg);
const chip: Chip = createChip({ sampleRate: 48000 });
chip.write(registers.subarray(0, 14));
const block: Float32Array = chip.render(128);
void instantiateChip(wasmModule).then(({ createChip: make }) => make().render(128));
// @ts-expect-error no such chip
render(psg, { chip: "sn76489" });
// @ts-expect-error the stereo layout is a name
toWav(psg, { stereo: 2 });

void [psg, moved, count, cut, read, packed, repacked, text, wrong, sound, wav, block];
