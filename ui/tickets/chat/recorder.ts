// Microphone capture for voice messages: mono blocks of 4096 samples at the
// audio system's rate. Stopping always releases the microphone and the audio graph.
import { voiceFile } from './wav';

export const NO_MICROPHONE = 'Voice recording is not available on this device.';
export const MICROPHONE_REFUSED = 'Could not access the microphone. Allow microphone access in Settings, then try again.';

export interface Recording {
  /** The WAV file, or null when under a second (discarded). */
  stop(): File | null;
  cancel(): void;
}

export async function startRecording(): Promise<Recording> {
  const AudioCtx = (globalThis as { AudioContext?: typeof AudioContext }).AudioContext;
  if (!navigator.mediaDevices?.getUserMedia || !AudioCtx) throw new Error(NO_MICROPHONE);
  let stream: MediaStream;
  try {
    stream = await navigator.mediaDevices.getUserMedia({ audio: { channelCount: 1 } });
  } catch {
    throw new Error(MICROPHONE_REFUSED);
  }
  const ctx = new AudioCtx();
  const source = ctx.createMediaStreamSource(stream);
  const node = ctx.createScriptProcessor(4096, 1, 1);
  const blocks: Float32Array[] = [];
  node.onaudioprocess = (e) => blocks.push(new Float32Array(e.inputBuffer.getChannelData(0)));
  source.connect(node);
  node.connect(ctx.destination);
  const release = () => {
    node.onaudioprocess = null;
    try {
      source.disconnect();
      node.disconnect();
    } catch {
      // already disconnected
    }
    for (const t of stream.getTracks()) t.stop();
    void ctx.close().catch(() => undefined);
  };
  return {
    stop() {
      release();
      return voiceFile(blocks, ctx.sampleRate);
    },
    cancel: release,
  };
}
