// A short chime for new alerts. Browsers allow sound only after a user
// gesture, so the first pointer or key press creates (or resumes) the audio
// context; until then, and whenever audio fails, the chime stays silent.

export const CHIME_GAP_MS = 250;
const FREQUENCY_HZ = 880;
const QUIET = 0.0001;
const PEAK = 0.8;
const ATTACK_S = 0.01;
const LENGTH_S = 0.12;

type AudioContextClass = typeof AudioContext;

let context: AudioContext | null = null;
let lastStart = -Infinity;

function audioContextClass(): AudioContextClass | undefined {
  if (typeof window === 'undefined') return undefined;
  const w = window as unknown as { AudioContext?: AudioContextClass; webkitAudioContext?: AudioContextClass };
  return w.AudioContext ?? w.webkitAudioContext;
}

/** Creates or resumes the audio context; called from a user gesture. */
export function unlockAudio(): void {
  try {
    if (!context) {
      const Ctor = audioContextClass();
      if (!Ctor) return;
      context = new Ctor();
    }
    if (context.state === 'suspended') void context.resume().catch(() => undefined);
  } catch {
    context = null;
  }
}

/** Unlocks audio at the first pointer or key press in the window; returns a function that stops listening. */
export function startChimeOnGesture(target: EventTarget = window): () => void {
  const onGesture = () => {
    unlockAudio();
    stop();
  };
  const stop = () => {
    target.removeEventListener('pointerdown', onGesture, true);
    target.removeEventListener('keydown', onGesture, true);
  };
  target.addEventListener('pointerdown', onGesture, true);
  target.addEventListener('keydown', onGesture, true);
  return stop;
}

/** Plays the chime, unless the previous one started less than 250 ms ago. */
export function playChime(now: number = Date.now()): boolean {
  if (!context) return false;
  if (now - lastStart < CHIME_GAP_MS) return false;
  lastStart = now;
  try {
    const t = context.currentTime;
    const oscillator = context.createOscillator();
    const gain = context.createGain();
    oscillator.type = 'sine';
    oscillator.frequency.setValueAtTime(FREQUENCY_HZ, t);
    gain.gain.setValueAtTime(QUIET, t);
    gain.gain.exponentialRampToValueAtTime(PEAK, t + ATTACK_S);
    gain.gain.exponentialRampToValueAtTime(QUIET, t + LENGTH_S);
    oscillator.connect(gain);
    gain.connect(context.destination);
    oscillator.start(t);
    oscillator.stop(t + LENGTH_S);
    return true;
  } catch {
    return false;
  }
}

/** Forgets the audio context and the last start (tests). */
export function resetChime(): void {
  context = null;
  lastStart = -Infinity;
}
