import { Dialog } from '../../kit/Dialog';

/** An image of the conversation over the whole window. */
export function MediaViewer({ url, onClose }: { url: string | null; onClose(): void }) {
  if (!url) return null;
  return (
    <Dialog open onOpenChange={(o) => !o && onClose()} title="Fullscreen view">
      <img src={url} alt="" className="max-h-[80vh] max-w-full" />
    </Dialog>
  );
}
