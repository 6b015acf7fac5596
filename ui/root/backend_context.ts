import { createContext, useContext } from 'react';
import type { BackendClient } from '../../backend/client';

// The one BackendClient, created in main.tsx, reaches every screen through
// this context instead of being threaded through props.
export const BackendContext = createContext<BackendClient | null>(null);

export function useBackend(): BackendClient {
  const client = useContext(BackendContext);
  if (!client) throw new Error('useBackend outside of BackendContext');
  return client;
}
