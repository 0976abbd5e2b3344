// The board on its own page, against the devserver the benchmark started; the session is put
// in local storage by the benchmark before the page loads.
import './board.css';
import { createRoot } from 'react-dom/client';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { BoardView } from '../../../ui/tickets/v2/board/BoardView';
import { ToastStack } from '../../../ui/shell/notifications/ToastStack';

const nick = new URLSearchParams(location.search).get('nick') ?? 'northwind';
const ignore = () => {};
const router = createMemoryRouter(
  [
    {
      path: '/:organization_nickname/tickets-v2',
      element: <BoardView filterType="all" params={{}} reloadKey={0} onOpen={ignore} onOpenFull={ignore} onEdit={ignore} />,
    },
  ],
  { initialEntries: [`/${nick}/tickets-v2`] },
);
createRoot(document.getElementById('root')!).render(
  <>
    <RouterProvider router={router} />
    <ToastStack />
  </>,
);
