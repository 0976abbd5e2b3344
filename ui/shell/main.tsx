import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { createBrowserRouter, RouterProvider } from 'react-router';
import './app.css';
import { buildRoutes } from './routes';
import { initI18n } from './i18n';
import { setRouter } from './navigation';

initI18n();
const router = createBrowserRouter(buildRoutes());
setRouter(router);

const root = document.getElementById('root');
if (root) {
  createRoot(root).render(
    <StrictMode>
      <RouterProvider router={router} />
    </StrictMode>,
  );
}
