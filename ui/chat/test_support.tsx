// Shared by the chat and shell component tests: a render with the backend
// context in place, a session, and promises that a test settles by hand to
// control the order of answers.
import type { ReactElement } from 'react';
import { render } from '@testing-library/react';
import type { BackendClient, Session } from '../../backend/client';
import { BackendContext } from '../root/backend_context';

export const fakeClient = { fake: 'client' } as unknown as BackendClient;

/** A signed-in session; `null` gives a user without an e-mail. */
export function session(email: string | null = 'ada@example.com'): Session {
  return {
    access_token: 'token',
    refresh_token: 'refresh',
    expires_in: 3600,
    expires_at: 2_000_000_000,
    user: email === null ? { id: 'user-1' } : { id: 'user-1', email },
  } as Session;
}

export function renderWithBackend(ui: ReactElement) {
  const wrap = (node: ReactElement) => (
    <BackendContext.Provider value={fakeClient}>
      {node}
    </BackendContext.Provider>
  );
  const result = render(wrap(ui));
  return { ...result, rerender: (next: ReactElement) => result.rerender(wrap(next)) };
}

export type Deferred<T> = { promise: Promise<T>; resolve: (value: T) => void };

export function deferred<T>(): Deferred<T> {
  let resolve!: (value: T) => void;
  const promise = new Promise<T>((done) => {
    resolve = done;
  });
  return { promise, resolve };
}

/** Stand-ins for the mascot: their own tests cover them; here only their inputs matter. */
export const mascotMocks = {
  GhostMark: (props: { size?: number; spin?: boolean; background?: boolean; hoverEffect?: boolean }) => (
    <div
      className="ghost-mark"
      data-size={props.size}
      data-spin={props.spin ? 'on' : 'off'}
      data-background={props.background === false ? 'off' : 'on'}
    />
  ),
  ActivityGhost: (props: { size?: number }) => <div className="activity-ghost" data-size={props.size} />,
};
