// Cleans a 48 kHz mono 16-bit WAV with RNNoise (its WebAssembly build) in
// 480-sample frames and prints the CPU time of the processing loop alone.
//
//   node rnnoise_clean.mjs MODULE.mjs IN.wav OUT.wav
//
// MODULE.mjs is the build's synchronous Emscripten module (the bench installs
// it, pinned by checksum, outside the tree). The output has the input's length;
// the last frame is padded with silence.
import { readFileSync, writeFileSync } from "node:fs";
import { pathToFileURL } from "node:url";

const RATE = 48000;
const FRAME = 480;

function fail(message) {
  process.stderr.write(`rnnoise_clean: ${message}\n`);
  process.exit(1);
}

function readMonoWav(path) {
  const b = readFileSync(path);
  if (b.length < 12 || b.toString("latin1", 0, 4) !== "RIFF" || b.toString("latin1", 8, 12) !== "WAVE")
    fail(`${path}: not a RIFF/WAVE file`);
  let format = null;
  for (let pos = 12; pos + 8 <= b.length;) {
    const id = b.toString("latin1", pos, pos + 4);
    const size = b.readUInt32LE(pos + 4);
    const body = pos + 8;
    if (size > b.length - body) fail(`${path}: chunk '${id}' runs past the end of the file`);
    if (id === "fmt ") {
      if (size < 16) fail(`${path}: fmt chunk too short`);
      format = { tag: b.readUInt16LE(body), channels: b.readUInt16LE(body + 2),
                 rate: b.readUInt32LE(body + 4), bits: b.readUInt16LE(body + 14) };
    } else if (id === "data") {
      if (!format) fail(`${path}: data before fmt`);
      if ((format.tag !== 1 && format.tag !== 0xfffe) || format.channels !== 1 || format.bits !== 16)
        fail(`${path}: need mono 16-bit PCM`);
      if (format.rate !== RATE) fail(`${path}: need ${RATE} Hz, got ${format.rate}`);
      const samples = new Int16Array(size >> 1);
      for (let i = 0; i < samples.length; ++i) samples[i] = b.readInt16LE(body + 2 * i);
      return samples;
    }
    pos = body + size + (size & 1);
  }
  fail(`${path}: no data chunk`);
}

function writeMonoWav(path, samples) {
  const b = Buffer.alloc(44 + 2 * samples.length);
  b.write("RIFF", 0, "latin1");
  b.writeUInt32LE(36 + 2 * samples.length, 4);
  b.write("WAVEfmt ", 8, "latin1");
  b.writeUInt32LE(16, 16);
  b.writeUInt16LE(1, 20);
  b.writeUInt16LE(1, 22);
  b.writeUInt32LE(RATE, 24);
  b.writeUInt32LE(2 * RATE, 28);
  b.writeUInt16LE(2, 32);
  b.writeUInt16LE(16, 34);
  b.write("data", 36, "latin1");
  b.writeUInt32LE(2 * samples.length, 40);
  for (let i = 0; i < samples.length; ++i) b.writeInt16LE(samples[i], 44 + 2 * i);
  writeFileSync(path, b);
}

if (process.argv.length !== 5) fail("usage: node rnnoise_clean.mjs MODULE.mjs IN.wav OUT.wav");
const [modulePath, inPath, outPath] = process.argv.slice(2);
const input = readMonoWav(inPath);
const { default: createModule } = await import(pathToFileURL(modulePath).href);
const rnnoise = await createModule();
const state = rnnoise._rnnoise_create(0);
const buffer = rnnoise._malloc(FRAME * 4);
if (!state || !buffer) fail("RNNoise could not allocate its state");
const output = new Int16Array(input.length);

const start = process.cpuUsage();
for (let pos = 0; pos < input.length; pos += FRAME) {
  // RNNoise works on floats in 16-bit sample units.
  const frame = rnnoise.HEAPF32.subarray(buffer >> 2, (buffer >> 2) + FRAME);
  frame.fill(0);
  const n = Math.min(FRAME, input.length - pos);
  for (let i = 0; i < n; ++i) frame[i] = input[pos + i];
  rnnoise._rnnoise_process_frame(state, buffer, buffer);
  const cleaned = rnnoise.HEAPF32.subarray(buffer >> 2, (buffer >> 2) + FRAME);
  for (let i = 0; i < n; ++i) output[pos + i] = Math.max(-32768, Math.min(32767, Math.round(cleaned[i])));
}
const used = process.cpuUsage(start);

rnnoise._free(buffer);
rnnoise._rnnoise_destroy(state);
writeMonoWav(outPath, output);
process.stdout.write(`processing CPU seconds: ${((used.user + used.system) / 1e6).toFixed(6)} ` +
                     `for ${(input.length / RATE).toFixed(3)} s of audio\n`);
