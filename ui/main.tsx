import './styles/index.css';
import { createRoot } from 'react-dom/client';
import { BackendClient } from '../backend/client';
import { backendAnonKey, backendUrl } from './config';
import { onDeepLinkUrls, openExternalUrl } from './host_bridge';
import { AppRoot } from './root/AppRoot';
import { BackendContext } from './root/backend_context';
import { HostLinksContext } from './root/host_context';

// The one connection to the backend; it restores the stored session as it is
// created. Unusable build settings throw here, before anything is drawn.
const client = new BackendClient({ backendUrl, backendAnonKey });
const host = { openExternalUrl, onDeepLinkUrls };

createRoot(document.getElementById('root')!).render(
  <BackendContext.Provider value={client}>
    <HostLinksContext.Provider value={host}>
      <AppRoot />
    </HostLinksContext.Provider>
  </BackendContext.Provider>,
);
