// The page's WAV files, made in a worker so that a long tune's leaves the page free: each message
// is a tune and its settings, answered with progress as the file is made, then the file or the
// failure's line.
import { toWav } from './tonvert/tonvert.js';

onmessage = ({ data: { id, tune, options } }) => {
  let told = 0;
  const onProgress = (done, total) => {
    if (done === total || done - told >= total / 100) {
      told = done;
      postMessage({ id, done, total });
    }
  };
  try {
    const wav = toWav(tune, { ...options, onProgress });
    postMessage({ id, wav }, [wav.buffer]);
  } catch (error) {
    postMessage({ id, error: error.message });
  }
};
// The package has loaded its module by now: the page may send work.
postMessage('ready');
