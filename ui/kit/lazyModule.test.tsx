import { describe, expect, it, vi } from 'vitest';
import { act, render, screen } from '@testing-library/react';
import { lazyModule } from './lazyModule';

type Part = { Label: () => string };

function deferred() {
  let resolve!: (m: Part) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<Part>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

function setup() {
  const pending: ReturnType<typeof deferred>[] = [];
  const importer = vi.fn(() => {
    const d = deferred();
    pending.push(d);
    return d.promise;
  });
  const lazy = lazyModule(importer, 'the part');
  function Host({ wanted }: { wanted: boolean }) {
    const part = lazy.use(wanted);
    return <p>{part ? part.Label() : 'waiting'}</p>;
  }
  return { importer, pending, lazy, Host };
}

describe('a lazily loaded module', () => {
  it('loads only once wanted, then renders it; a later use has it at once', async () => {
    const { importer, pending, Host } = setup();
    const view = render(<Host wanted={false} />);
    expect(importer).not.toHaveBeenCalled();
    view.rerender(<Host wanted />);
    expect(screen.getByText('waiting')).toBeTruthy();
    await act(async () => pending[0].resolve({ Label: () => 'loaded' }));
    expect(screen.getByText('loaded')).toBeTruthy();
    view.unmount();
    render(<Host wanted={false} />);
    expect(screen.getByText('loaded')).toBeTruthy();
    expect(importer).toHaveBeenCalledOnce();
  });

  it('shares one load between its users', async () => {
    const { importer, pending, lazy } = setup();
    const [a, b] = [lazy.load(), lazy.load()];
    pending[0].resolve({ Label: () => 'x' });
    expect(await a).toBe(await b);
    expect(lazy.loaded()).toBe(await a);
    expect(importer).toHaveBeenCalledOnce();
  });

  it('warns when the load fails and tries again when wanted again', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { importer, pending, Host } = setup();
    const view = render(<Host wanted />);
    await act(async () => pending[0].reject(new Error('offline')));
    expect(warn).toHaveBeenCalledWith('Could not load the part:', expect.any(Error));
    expect(screen.getByText('waiting')).toBeTruthy();
    view.rerender(<Host wanted={false} />);
    view.rerender(<Host wanted />);
    expect(importer).toHaveBeenCalledTimes(2);
    await act(async () => pending[1].resolve({ Label: () => 'back' }));
    expect(screen.getByText('back')).toBeTruthy();
  });
});
