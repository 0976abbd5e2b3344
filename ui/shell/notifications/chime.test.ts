import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { playChime, resetChime, startChimeOnGesture } from './chime';
import { installFakeAudio } from './testing';

beforeEach(() => resetChime());
afterEach(() => vi.unstubAllGlobals());

describe('the chime', () => {
  it('stays silent until the first gesture, which starts the audio', () => {
    const audio = installFakeAudio();
    const stop = startChimeOnGesture(window);
    expect(playChime(0)).toBe(false);
    window.dispatchEvent(new KeyboardEvent('keydown', { key: 'a' }));
    expect(playChime(1000)).toBe(true);
    expect(audio.oscillators).toEqual([{ frequency: 880, type: 'sine', started: [0], stopped: [0.12] }]);
    stop();
  });

  it('plays once for two chimes 100 ms apart, and again 250 ms after the first', () => {
    const audio = installFakeAudio();
    startChimeOnGesture(window);
    window.dispatchEvent(new Event('pointerdown'));
    expect([playChime(10_000), playChime(10_100), playChime(10_249), playChime(10_250)]).toEqual([true, false, false, true]);
    expect(audio.oscillators).toHaveLength(2);
  });

  it('ignores audio that cannot start', () => {
    vi.stubGlobal(
      'AudioContext',
      class {
        constructor() {
          throw new Error('no audio device');
        }
      },
    );
    startChimeOnGesture(window);
    expect(() => window.dispatchEvent(new Event('pointerdown'))).not.toThrow();
    expect(playChime(0)).toBe(false);
  });
});
