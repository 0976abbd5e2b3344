import { useRef, useState } from 'react';
import { Button } from '../../kit/Button';
import { clock } from './wav';

/** The bar shown while recording: cancel, elapsed time, stop. */
export function RecordingBar({ seconds, onCancel, onStop }: { seconds: number; onCancel(): void; onStop(): void }) {
  return (
    <div className="mb-1 flex items-center gap-2 text-sm">
      <Button size="sm" variant="ghost" onClick={onCancel}>
        Cancel
      </Button>
      <span>{clock(seconds)}</span>
      <span className="text-danger-fg">Recording…</span>
      <Button size="sm" onClick={onStop}>
        Stop
      </Button>
    </div>
  );
}

/** A finished recording: play it, throw it away or send it. */
export function VoicePreview({ preview, onDelete, onSend }: { preview: { url: string; seconds: number }; onDelete(): void; onSend(): void }) {
  const audio = useRef<HTMLAudioElement>(null);
  const [playing, setPlaying] = useState(false);
  return (
    <div className="mb-1 flex items-center gap-2 text-sm">
      <audio ref={audio} src={preview.url} onEnded={() => setPlaying(false)} />
      <Button
        size="sm"
        variant="ghost"
        onClick={() => {
          if (!audio.current) return;
          if (playing) audio.current.pause();
          else void audio.current.play();
          setPlaying(!playing);
        }}
      >
        {playing ? 'Pause' : 'Play'}
      </Button>
      <span>{clock(preview.seconds)}</span>
      <Button size="sm" variant="ghost" onClick={onDelete}>
        Delete
      </Button>
      <Button size="sm" onClick={onSend}>
        Send voice message
      </Button>
    </div>
  );
}
