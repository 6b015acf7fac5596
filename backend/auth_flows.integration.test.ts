// The sign-in flows against the real dev backend over HTTP, in Node with an
// in-memory stand-in for the page's localStorage.
import { afterEach, describe, expect, inject, it } from 'vitest';
import { type DevBackend, startDevBackend } from '../tests/support/dev_backend';
import {
  type HostLinks,
  VERIFIER_MISSING_MESSAGE,
  exchangeAuthCode,
  signInWithEmail,
  signOut,
  signUpWithEmail,
  startGoogleSignIn,
  watchAuthCallback,
} from './auth_flows';
import { BackendClient, type Session, type SessionEvent } from './client';
import { type StorageLike, memoryStorage } from './key_storage';

const shared = { url: inject('backendUrl'), anonKey: inject('backendAnonKey') };
const cleanups: Array<() => unknown> = [];
afterEach(async () => {
  for (const cleanup of cleanups.splice(0).reverse()) await cleanup();
});

let mailboxCounter = 0;
function uniqueEmail(label: string): string {
  return `${label}-${process.pid}-${Date.now()}-${++mailboxCounter}@example.com`;
}

type Events = Array<[SessionEvent, Session | null]>;

function newClient(backend = shared, storage: StorageLike = memoryStorage()) {
  const client = new BackendClient(
    { backendUrl: backend.url, backendAnonKey: backend.anonKey },
    { storage, visibility: null },
  );
  const events: Events = [];
  client.onSessionChange((event, session) => void events.push([event, session]));
  cleanups.push(() => client.close());
  return { client, events, storage };
}

async function privateBackend(flags: string[]): Promise<DevBackend> {
  const backend = await startDevBackend(flags);
  cleanups.push(() => backend.stop());
  return backend;
}

function devHeaders(backend = shared) {
  return { apikey: backend.anonKey, 'Content-Type': 'application/json' };
}

/** Answers a refresh token the way the service does, outside any client. */
async function refreshDirectly(refreshToken: string, backend = shared): Promise<number> {
  const response = await fetch(`${backend.url}/auth/v1/token?grant_type=refresh_token`, {
    method: 'POST',
    headers: devHeaders(backend),
    body: JSON.stringify({ refresh_token: refreshToken }),
  });
  await response.body?.cancel();
  return response.status;
}

/** The system browser and the system's link hand-off, played over real HTTP. */
class BrowserHost implements HostLinks {
  private listener: ((urls: string[]) => void) | null = null;
  deepLinks: string[] = [];

  async openExternalUrl(url: string): Promise<void> {
    // The service answers /authorize with a redirect to the callback page
    // (approval is automatic), which sends the browser on to the app's link.
    const authorize = await fetch(url, { redirect: 'manual' });
    const callbackPage = authorize.headers.get('location');
    if (authorize.status !== 302 && authorize.status !== 303) {
      throw new Error(`authorize answered ${authorize.status}: ${await authorize.text()}`);
    }
    const page = await (await fetch(callbackPage!)).text();
    const link = /href="(quorvel:\/\/auth-callback[^"]*)"/.exec(page)?.[1];
    if (!link) throw new Error(`callback page without an app link: ${page}`);
    this.deepLinks.push(link.replaceAll('&amp;', '&'));
  }

  async onDeepLinkUrls(callback: (urls: string[]) => void): Promise<() => Promise<void>> {
    this.listener = callback;
    return async () => void (this.listener = null);
  }

  /** The system hands the app its link; resolves once the exchange has had time to finish. */
  async handOver(link: string, until: () => boolean): Promise<void> {
    this.listener?.([link]);
    const deadline = Date.now() + 10_000;
    while (!until() && Date.now() < deadline) await new Promise((wake) => setTimeout(wake, 20));
  }
}

describe('e-mail sign-up and sign-in', () => {
  it('needs the confirmation mail before password sign-in works', async () => {
    const { client, events } = newClient();
    const email = uniqueEmail('signup');

    const signUp = await signUpWithEmail(client, email, 'correct horse 1');
    expect(signUp).toMatchObject({ session: null, error: null, user: { email } });

    const early = await signInWithEmail(client, email, 'correct horse 1');
    expect(early.error).toMatchObject({ kind: 'api', status: 400, code: 'email_not_confirmed' });

    const outbox = (await (await fetch(`${shared.url}/_dev/outbox?format=json`)).json()) as Array<{
      to: string;
      link: string;
    }>;
    const mail = outbox.find((entry) => entry.to === email);
    expect(mail).toBeDefined();
    expect((await fetch(mail!.link)).status).toBe(200);

    const signedIn = await signInWithEmail(client, email, 'correct horse 1');
    expect(signedIn.error).toBeNull();
    expect(signedIn.user).toMatchObject({ email });
    expect((await client.currentSession()).session?.access_token).toBe(signedIn.session?.access_token);
    expect(events.map(([event]) => event)).toEqual(['INITIAL_SESSION', 'SIGNED_IN']);
  });

  it.each([
    {
      name: 'a wrong password',
      run: async (client: BackendClient, email: string) => {
        await signUpWithEmail(client, email, 'right-password');
        return signInWithEmail(client, email, 'wrong-password');
      },
      error: { kind: 'api', status: 400, code: 'invalid_credentials' },
    },
    {
      name: 'a weak password',
      run: (client: BackendClient, email: string) => signUpWithEmail(client, email, '123'),
      error: { kind: 'weak_password', status: 422, code: 'weak_password', reasons: ['length'] },
    },
  ])('passes on the service refusal of $name', async ({ run, error }) => {
    const { client, storage } = newClient();
    const result = await run(client, uniqueEmail('refused'));
    expect(result.session).toBeNull();
    expect(result.error).toMatchObject(error);
    expect(result.error?.message).not.toBe('');
    expect(storage.getItem('sb-127-auth-token')).toBeNull();
  });
});

describe('refresh against the service', () => {
  it('rotates the refresh token and keeps the session across a restart', async () => {
    // Every session lives 60 s, inside the 90 s margin: each load refreshes.
    const backend = await privateBackend([
      '--dev-endpoints',
      '--autoconfirm',
      '--token-lifetime',
      '60',
      '--refresh-reuse-window',
      '0',
    ]);
    const storage = memoryStorage();
    const first = newClient(backend, storage);
    const email = uniqueEmail('rotate');
    const signUp = await signUpWithEmail(first.client, email, 'long-password');
    const original = signUp.session!;
    expect(original.expires_in).toBe(60);

    const loaded = await first.client.currentSession();
    expect(loaded.error).toBeNull();
    expect(loaded.session?.refresh_token).not.toBe(original.refresh_token);
    expect(first.events.map(([event]) => event)).toContain('TOKEN_REFRESHED');
    first.client.close();

    // A new start over the same storage refreshes before it reports the session.
    const second = newClient(backend, storage);
    const restored = await second.client.currentSession();
    expect(restored.session?.user.email).toBe(email);
    // (With a 60 s lifetime the INITIAL_SESSION load refreshes once more.)
    const names = second.events.map(([event]) => event);
    expect(names[0]).toBe('TOKEN_REFRESHED');
    expect(names.at(-1)).toBe('INITIAL_SESSION');
    expect(names.filter((name) => name !== 'TOKEN_REFRESHED')).toEqual(['INITIAL_SESSION']);
    expect(second.events.at(-1)![1]?.refresh_token).toBe(second.events.at(-2)![1]?.refresh_token);

    // Once the reuse window (whole seconds) has passed, the first token is spent.
    await new Promise((wake) => setTimeout(wake, 1_100));
    expect(await refreshDirectly(original.refresh_token, backend)).toBe(400);
  });
});

describe('Google sign-in with PKCE', () => {
  async function approvedGoogleUser(): Promise<string> {
    const email = uniqueEmail('google');
    const answer = await fetch(`${shared.url}/_dev/google-auto-approve`, {
      method: 'POST',
      headers: devHeaders(),
      body: JSON.stringify({ email }),
    });
    expect(answer.status).toBe(200);
    cleanups.push(() =>
      fetch(`${shared.url}/_dev/google-auto-approve`, {
        method: 'POST',
        headers: devHeaders(),
        body: JSON.stringify({ email: null }),
      }),
    );
    return email;
  }

  it('exchanges the code of the callback link for a session; a second link finds no verifier', async () => {
    const email = await approvedGoogleUser();
    const { client, events } = newClient();
    const host = new BrowserHost();
    const errors: string[] = [];
    const stop = await watchAuthCallback(client, host, (text) => void errors.push(text));
    cleanups.push(stop);

    expect(await startGoogleSignIn(client, host, `${shared.url}/auth-callback.html?target=desktop`)).toBeNull();
    const [link] = host.deepLinks;
    expect(link).toMatch(/^quorvel:\/\/auth-callback\?code=/);
    await host.handOver(link!, () => events.some(([event]) => event === 'SIGNED_IN'));
    expect(errors).toEqual([]);
    expect((await client.currentSession()).session?.user.email).toBe(email);

    await host.handOver(link!, () => errors.length > 0);
    expect(errors).toEqual([VERIFIER_MISSING_MESSAGE]);
  });

  it('only the code of the later start exchanges when sign-in was started twice', async () => {
    await approvedGoogleUser();
    const { client } = newClient();
    const host = new BrowserHost();
    const callbackPage = `${shared.url}/auth-callback.html?target=desktop`;
    await startGoogleSignIn(client, host, callbackPage);
    await startGoogleSignIn(client, host, callbackPage);
    const codes = host.deepLinks.map((link) => new URL(link).searchParams.get('code')!);

    const stale = await exchangeAuthCode(client, codes[0]!);
    expect(stale.session).toBeNull();
    expect(stale.error?.kind).toBe('api');

    await startGoogleSignIn(client, host, callbackPage);
    const latest = new URL(host.deepLinks[2]!).searchParams.get('code')!;
    expect((await exchangeAuthCode(client, latest)).error).toBeNull();
  });
});

describe('sign-out', () => {
  it('ends every session of the user; a second device then signs out cleanly too', async () => {
    const email = uniqueEmail('logout');
    const laptop = newClient();
    await signUpWithEmail(laptop.client, email, 'long-password');
    const outbox = (await (await fetch(`${shared.url}/_dev/outbox?format=json`)).json()) as Array<{
      to: string;
      link: string;
    }>;
    await fetch(outbox.find((entry) => entry.to === email)!.link);
    await signInWithEmail(laptop.client, email, 'long-password');
    const desktop = newClient();
    const desktopSession = (await signInWithEmail(desktop.client, email, 'long-password')).session!;

    expect(await signOut(laptop.client)).toEqual({ error: null });
    expect(laptop.storage.getItem('sb-127-auth-token')).toBeNull();
    expect(laptop.events.at(-1)).toEqual(['SIGNED_OUT', null]);
    expect(await refreshDirectly(desktopSession.refresh_token)).toBe(400);

    // The desktop's session is gone on the server; its sign-out still succeeds locally.
    expect(await signOut(desktop.client)).toEqual({ error: null });
    expect(desktop.storage.getItem('sb-127-auth-token')).toBeNull();
  });
});
