// The snapshot store a React-free controller keeps its state in: the screen reads `get` and
// `subscribe` with useSyncExternalStore, the controller makes each next snapshot with `set`.
type Listener = () => void;

export abstract class SnapshotStore<S extends object> {
  protected state: S;
  private listeners = new Set<Listener>();

  protected constructor(initial: S) {
    this.state = initial;
  }

  get = (): S => this.state;

  subscribe = (listener: Listener): (() => void) => {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  };

  /** The controller's own rule for every new snapshot (what follows from what); none by default. */
  protected settle(next: S, _before: S): S {
    return next;
  }

  protected set(patch: Partial<S>): void {
    const before = this.state;
    this.state = this.settle({ ...before, ...patch }, before);
    for (const l of [...this.listeners]) l();
  }
}
