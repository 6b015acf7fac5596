import { createRoot } from 'react-dom/client';

// Placeholder until the app root lands: proves the module script runs.
const root = document.getElementById('root');
if (root) {
  root.dataset.booted = 'true';
  createRoot(root).render(<></>);
}
