import { createContext, useContext } from 'react';
import type { HostLinks } from '../../backend/auth_flows';

// The host's open-URL and deep-link services, provided by main.tsx from
// ui/host_bridge.ts; tests provide fakes.
export const HostLinksContext = createContext<HostLinks | null>(null);

export function useHostLinks(): HostLinks {
  const host = useContext(HostLinksContext);
  if (!host) throw new Error('useHostLinks outside of HostLinksContext');
  return host;
}
