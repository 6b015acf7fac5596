import { act, cleanup, render, screen } from '@testing-library/react';
import { useEffect } from 'react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import type { Session } from '../../backend/client';
import { BackendError } from '../../backend/errors';
import { AppRoot } from './AppRoot';
import { Providers, fakeClient, fakeHost, session } from './test_fakes';

// The workspace is someone else's screen; a double that counts its mounts is
// enough to see what the gate does with it.
const shellMounts = vi.hoisted(() => ({ count: 0 }));
vi.mock('../shell/WorkspaceShell', () => ({
  WorkspaceShell: ({ session }: { session: Session }) => {
    useEffect(() => {
      shellMounts.count++;
    }, []);
    return <div data-testid="workspace">{session.access_token}</div>;
  },
}));

beforeEach(() => {
  shellMounts.count = 0;
});
afterEach(cleanup);

function setup() {
  const backend = fakeClient();
  const host = fakeHost();
  const view = render(
    <Providers client={backend.client} host={host.host}>
      <AppRoot />
    </Providers>,
  );
  return { ...backend, ...host, view };
}

const signInShown = () => screen.queryByRole('button', { name: 'Continue with Google' }) !== null;
const workspace = () => screen.queryByTestId('workspace');
/** The line above the Google button, if any. */
const callbackLine = () => {
  const google = screen.getByRole('button', { name: 'Continue with Google' });
  const before = google.previousElementSibling;
  return before?.className === 'auth-error' ? before.textContent : null;
};

describe('AppRoot', () => {
  test.each([
    { name: 'a stored session shows the workspace directly', answer: { session: session('u1'), error: null }, shows: 'workspace' },
    { name: 'no stored session shows sign-in without an error line', answer: { session: null, error: null }, shows: 'sign-in' },
    {
      name: 'an answer with an error counts as no session',
      answer: { session: null, error: new BackendError('retryable', 'offline', 0) },
      shows: 'sign-in',
    },
  ])('blank until the store answers; then $name', async ({ answer, shows }) => {
    const t = setup();
    expect(t.view.container.innerHTML).toBe('');
    expect(t.client.currentSession).toHaveBeenCalledTimes(1);
    expect(t.client.onSessionChange).toHaveBeenCalledTimes(1);
    expect(t.host.onDeepLinkUrls).toHaveBeenCalledTimes(1);
    await act(async () => t.answer(answer));
    expect(workspace() !== null).toBe(shows === 'workspace');
    expect(signInShown()).toBe(shows === 'sign-in');
    if (shows === 'sign-in') expect(callbackLine()).toBeNull();
    expect(shellMounts.count).toBe(shows === 'workspace' ? 1 : 0);
  });

  test('follows every session event; a token refresh keeps the workspace mounted', async () => {
    const t = setup();
    await act(async () => t.answer({ session: null, error: null }));
    act(() => t.emit('SIGNED_IN', session('u1', 'first')));
    expect(workspace()!.textContent).toBe('first');
    act(() => t.emit('TOKEN_REFRESHED', session('u1', 'second')));
    expect(workspace()!.textContent).toBe('second');
    expect(shellMounts.count).toBe(1);
    act(() => t.emit('SIGNED_OUT', null));
    expect(signInShown()).toBe(true);
    act(() => t.emit('INITIAL_SESSION', session('u1', 'third')));
    expect(workspace()!.textContent).toBe('third');
    expect(shellMounts.count).toBe(2);
  });

  test('a session of another user replaces the workspace instead of reusing it', async () => {
    const t = setup();
    await act(async () => t.answer({ session: session('u1'), error: null }));
    act(() => t.emit('SIGNED_IN', session('u2')));
    expect(workspace()!.textContent).toBe('token-u2');
    expect(shellMounts.count).toBe(2);
  });

  test.each([
    { link: 'quorvel://auth-callback?error=access_denied', shown: 'access_denied' },
    { link: 'quorvel://auth-callback?error=server_error&error_description=Consent+was+cancelled', shown: 'Consent was cancelled' },
    { link: 'quorvel://auth-callback?state=x', shown: "Google sign-in didn't return a valid code. Please try again." },
  ])('a callback link $link shows "$shown" above the Google button', async ({ link, shown }) => {
    const t = setup();
    await act(async () => t.answer({ session: null, error: null }));
    act(() => t.deliver(['https://example.com/unrelated', link]));
    expect(callbackLine()).toBe(shown);
  });

  test('a callback error stays through a sign-in and a later sign-out', async () => {
    const t = setup();
    await act(async () => t.answer({ session: null, error: null }));
    act(() => t.deliver(['quorvel://auth-callback?error=access_denied&error_description=Denied']));
    act(() => t.emit('SIGNED_IN', session('u1')));
    expect(workspace()).not.toBeNull();
    act(() => t.emit('SIGNED_OUT', null));
    expect(callbackLine()).toBe('Denied');
  });

  test('an error arriving while signed in is kept for the next sign-in screen', async () => {
    const t = setup();
    await act(async () => t.answer({ session: session('u1'), error: null }));
    act(() => t.deliver(['quorvel://auth-callback?error=late']));
    expect(workspace()).not.toBeNull();
    act(() => t.emit('SIGNED_OUT', null));
    expect(callbackLine()).toBe('late');
  });

  test('unmounting unsubscribes at once and stops the listener once its setup completes', async () => {
    const t = setup();
    await act(async () => t.answer({ session: null, error: null }));
    t.view.unmount();
    expect(t.unsubscribe).toHaveBeenCalledTimes(1);
    await act(async () => {});
    expect(t.stop).not.toHaveBeenCalled();
    await act(async () => t.ready());
    expect(t.stop).toHaveBeenCalledTimes(1);
  });

  test('an answer arriving after unmount changes nothing', async () => {
    const t = setup();
    t.view.unmount();
    await act(async () => t.answer({ session: session('u1'), error: null }));
    expect(t.view.container.innerHTML).toBe('');
  });
});
