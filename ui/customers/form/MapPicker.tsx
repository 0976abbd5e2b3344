import { useEffect, useRef, useState } from 'react';
import { Dialog } from '../../kit/Dialog';
import { config } from '../../config';
import { coordinateText } from './contactForm';

const CENTER: [number, number] = [20.5937, 78.9629];
const ZOOM = 5;
// The dialog's content settles before the map measures its box.
const BUILD_DELAY_MS = 100;

export interface MapPickerProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: string;
  hint: string;
  /** Latitude and longitude, six decimals each. */
  onPick: (latitude: string, longitude: string) => void;
}

/** A dialog with a map; a click puts the marker there and reports the point. Closing removes the map. */
export function MapPicker({ open, onOpenChange, title, hint, onPick }: MapPickerProps) {
  const [box, setBox] = useState<HTMLDivElement | null>(null);
  const [failed, setFailed] = useState('');
  const report = useRef(onPick);
  useEffect(() => {
    report.current = onPick;
  }, [onPick]);

  useEffect(() => {
    if (!open || !box) return;
    let destroy: (() => void) | null = null;
    let gone = false;
    const timer = setTimeout(() => {
      import('./leafletMap')
        .then(({ createMap }) => {
          if (gone) return;
          destroy = createMap(box, {
            center: CENTER,
            zoom: ZOOM,
            tileUrl: config.mapTileUrl,
            attribution: config.mapAttribution,
            onPick: (lat, lng) => report.current(coordinateText(lat), coordinateText(lng)),
          });
        })
        .catch((e: unknown) => {
          if (!gone) setFailed(e instanceof Error ? e.message : 'The map could not be loaded');
        });
    }, BUILD_DELAY_MS);
    return () => {
      gone = true;
      clearTimeout(timer);
      destroy?.();
    };
  }, [open, box]);

  return (
    <Dialog open={open} onOpenChange={onOpenChange} title={title} description={hint} className="sm:max-w-3xl">
      {failed ? <p className="mt-3 rounded-md bg-red-50 p-3 text-sm text-red-700 dark:bg-red-950/50 dark:text-red-300">{failed}</p> : null}
      <div
        ref={setBox}
        role="application"
        aria-label="Map"
        className="mt-3 h-[60vh] max-h-[480px] min-h-[260px] w-full overflow-hidden rounded-md border border-line"
      />
    </Dialog>
  );
}
