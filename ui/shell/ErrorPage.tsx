import { useEffect } from 'react';
import { isRouteErrorResponse, useNavigate, useRouteError } from 'react-router';
import { Button } from '../kit/Button';

function describe(error: unknown): { status: number; message: string } {
  if (isRouteErrorResponse(error)) {
    const data: unknown = error.data;
    const fromData =
      typeof data === 'string' ? data : data && typeof data === 'object' && 'message' in data ? String((data as { message: unknown }).message) : '';
    return { status: error.status, message: fromData };
  }
  if (error instanceof Error) return { status: 500, message: error.message };
  return { status: 500, message: '' };
}

export function ErrorView({ status, message }: { status: number; message?: string }) {
  const navigate = useNavigate();
  const text = message || (status === 404 ? "The page you're looking for doesn't exist or was moved." : 'Something went wrong.');
  return (
    // A section, not a landmark of its own: inside the workspace it sits in the content column.
    <section aria-labelledby="error-heading" className="flex min-h-full flex-1 flex-col items-center justify-center gap-3 p-8 text-center">
      <p className="text-7xl font-bold text-accent-fg" aria-hidden="true">
        {status}
      </p>
      <h1 id="error-heading" className="text-2xl font-semibold">
        {status === 404 ? 'Page not found' : 'Something went wrong'}
      </h1>
      <p className="max-w-md text-fg-muted">{text}</p>
      <div className="mt-2 flex gap-2">
        <Button onClick={() => navigate(-1)}>Go back</Button>
        <Button variant="primary" onClick={() => navigate('/')}>
          Home
        </Button>
      </div>
    </section>
  );
}

/** The routes' error boundary: logs what went wrong and shows the error page. */
export function ErrorPage() {
  const error = useRouteError();
  const { status, message } = describe(error);
  useEffect(() => {
    if (status === 404) console.warn('Page not found:', window.location.pathname);
    else console.error('Navigation failed:', error);
  }, [error, status]);
  return <ErrorView status={status} message={message} />;
}
