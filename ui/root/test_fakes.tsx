import type { ReactNode } from 'react';
import { vi } from 'vitest';
import type { HostLinks } from '../../backend/auth_flows';
import type { BackendClient, Session, SessionEvent } from '../../backend/client';
import type { BackendError } from '../../backend/errors';
import { BackendContext } from './backend_context';
import { HostLinksContext } from './host_context';

type Answer = { session: Session | null; error: BackendError | null };

/** The parts of BackendClient that the gate uses, with the test in control of answers and events. */
export function fakeClient() {
  let answer!: (value: Answer) => void;
  const listeners = new Set<(event: SessionEvent, session: Session | null) => void>();
  const unsubscribe = vi.fn();
  const client = {
    currentSession: vi.fn(() => new Promise<Answer>((resolve) => (answer = resolve))),
    onSessionChange: vi.fn((cb: (event: SessionEvent, session: Session | null) => void) => {
      listeners.add(cb);
      return {
        unsubscribe: () => {
          unsubscribe();
          listeners.delete(cb);
        },
      };
    }),
    deps: { logError: vi.fn() },
  };
  return {
    client: client as unknown as BackendClient,
    answer: (value: Answer) => answer(value),
    emit: (event: SessionEvent, session: Session | null) => listeners.forEach((cb) => cb(event, session)),
    unsubscribe,
  };
}

/** Host links whose deep-link listener setup completes when the test says so. */
export function fakeHost() {
  let deliver: ((urls: string[]) => void) | null = null;
  let ready!: () => void;
  const setup = new Promise<void>((resolve) => (ready = resolve));
  const stop = vi.fn(async () => {});
  const host: HostLinks = {
    openExternalUrl: vi.fn(async () => {}),
    onDeepLinkUrls: vi.fn(async (cb: (urls: string[]) => void) => {
      deliver = cb;
      await setup;
      return stop;
    }),
  };
  return {
    host,
    stop,
    ready: () => ready(),
    deliver: (urls: string[]) => deliver?.(urls),
  };
}

export function session(id: string, token = `token-${id}`): Session {
  return {
    access_token: token,
    refresh_token: `refresh-${id}`,
    expires_in: 3600,
    expires_at: 2_000_000_000,
    user: { id, email: `${id}@example.com` },
  };
}

export function Providers({ client, host, children }: { client: BackendClient; host: HostLinks; children: ReactNode }) {
  return (
    <BackendContext.Provider value={client}>
      <HostLinksContext.Provider value={host}>
        {children}
      </HostLinksContext.Provider>
    </BackendContext.Provider>
  );
}
