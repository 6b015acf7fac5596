// @vitest-environment node
import { describe, expect, it } from 'vitest';
import {
  CALLBACK_WITHOUT_CODE,
  GOOGLE_START_FAILED,
  type HostLinks,
  VERIFIER_MISSING_MESSAGE,
  exchangeAuthCode,
  providerSignInUrl,
  signInWithEmail,
  signOut,
  signUpWithEmail,
  startGoogleSignIn,
  watchAuthCallback,
} from './auth_flows';
import {
  ANON_KEY,
  type FakeAuthServer,
  type Harness,
  SESSION_KEY,
  apiError,
  jsonResponse,
  makeHarness,
  settle,
  sha256Base64Url,
  storedSession,
} from './test_fakes';

const VERIFIER_KEY = `${SESSION_KEY}-code-verifier`;
const CALLBACK_PAGE = 'http://127.0.0.1:54321/auth-callback.html?target=desktop';
const AUTH = 'http://127.0.0.1:54321/auth/v1';
const CLIENT_INFO = 'quorvel-client/0.1.2; runtime=web';

function storedVerifier(harness: Harness): string | undefined {
  return harness.storage.json(VERIFIER_KEY) as string | undefined;
}

class FakeHost implements HostLinks {
  opened: string[] = [];
  openFailure: Error | null = null;
  listener: ((urls: string[]) => void) | null = null;
  async openExternalUrl(url: string): Promise<void> {
    if (this.openFailure) throw this.openFailure;
    this.opened.push(url);
  }
  async onDeepLinkUrls(callback: (urls: string[]) => void): Promise<() => Promise<void>> {
    this.listener = callback;
    return async () => void (this.listener = null);
  }
  async deliver(urls: string[]): Promise<void> {
    this.listener?.(urls);
    await settle();
  }
}

function authHeaders(bearer: string) {
  return {
    apikey: ANON_KEY,
    'X-Client-Info': CLIENT_INFO,
    Authorization: `Bearer ${bearer}`,
    'X-Supabase-Api-Version': '2024-01-01',
    'Content-Type': 'application/json;charset=UTF-8',
  };
}

describe('requests on the wire', () => {
  it('password sign-in', async () => {
    const harness = makeHarness();
    harness.server.addUser('a@example.com', 'pa ss"word');
    await signInWithEmail(harness.client, 'a@example.com', 'pa ss"word');
    expect(harness.server.requests).toEqual([
      {
        method: 'POST',
        url: `${AUTH}/token?grant_type=password`,
        headers: authHeaders(ANON_KEY),
        body: expect.anything(),
        text: '{"email":"a@example.com","password":"pa ss\\"word","gotrue_meta_security":{}}',
      },
    ]);
    harness.client.close();
  });

  it('sign-up', async () => {
    const harness = makeHarness();
    await signUpWithEmail(harness.client, 'new@example.com', 'long-password');
    const challenge = sha256Base64Url(storedVerifier(harness) ?? '');
    expect(harness.server.requests).toEqual([
      {
        method: 'POST',
        url: `${AUTH}/signup`,
        headers: authHeaders(ANON_KEY),
        body: expect.anything(),
        text:
          '{"email":"new@example.com","password":"long-password","data":{},"gotrue_meta_security":{},' +
          `"code_challenge":"${challenge}","code_challenge_method":"s256"}`,
      },
    ]);
    harness.client.close();
  });

  it('provider sign-in address, code exchange, refresh and sign-out', async () => {
    const harness = makeHarness();
    const url = await providerSignInUrl(harness.client, 'google', CALLBACK_PAGE);
    const verifier = storedVerifier(harness)!;
    expect(url).toBe(
      `${AUTH}/authorize?provider=google` +
        '&redirect_to=http%3A%2F%2F127.0.0.1%3A54321%2Fauth-callback.html%3Ftarget%3Ddesktop' +
        `&code_challenge=${sha256Base64Url(verifier)}&code_challenge_method=s256`,
    );
    expect(harness.server.requests).toEqual([]);

    const code = harness.server.codeForAuthorizeUrl(url!);
    await exchangeAuthCode(harness.client, code);
    const session = storedSession(harness)!;
    await harness.client.sessions.refresh(session.refresh_token);
    const refreshed = storedSession(harness)!;
    await signOut(harness.client);

    expect(harness.server.requests).toEqual([
      {
        method: 'POST',
        url: `${AUTH}/token?grant_type=pkce`,
        headers: authHeaders(ANON_KEY),
        body: expect.anything(),
        text: `{"auth_code":"${code}","code_verifier":"${verifier}"}`,
      },
      {
        method: 'POST',
        url: `${AUTH}/token?grant_type=refresh_token`,
        headers: authHeaders(ANON_KEY),
        body: expect.anything(),
        text: `{"refresh_token":"${session.refresh_token}"}`,
      },
      {
        method: 'POST',
        url: `${AUTH}/logout?scope=global`,
        headers: authHeaders(refreshed.access_token),
        body: undefined,
        text: null,
      },
    ]);
    harness.client.close();
  });
});

describe('password sign-in and sign-up', () => {
  it('stores the session and announces SIGNED_IN', async () => {
    const harness = makeHarness();
    harness.server.addUser('a@example.com', 'pw-123456');
    await harness.time.advance(0);
    const result = await signInWithEmail(harness.client, 'a@example.com', 'pw-123456');
    expect(result.error).toBeNull();
    expect(result.user).toMatchObject({ email: 'a@example.com' });
    expect(storedSession(harness)).toEqual(result.session);
    expect(harness.events).toEqual([['INITIAL_SESSION', null], ['SIGNED_IN', 'rt-1']]);
    harness.client.close();
  });

  it.each([
    {
      name: 'the service refuses',
      answer: () => apiError(400, 'invalid_credentials', 'Invalid login credentials'),
      error: { kind: 'api', status: 400, code: 'invalid_credentials', message: 'Invalid login credentials' },
    },
    {
      name: 'the answer lacks the user',
      answer: () => jsonResponse(200, { access_token: 'a', refresh_token: 'r', expires_in: 3600 }),
      error: { kind: 'invalid_answer', status: 500, message: 'Auth session or user missing' },
    },
    {
      name: 'the answer lacks the session',
      answer: () => jsonResponse(200, { user: { id: 'u' } }),
      error: { message: 'Auth session or user missing' },
    },
  ])('sign-in fails when $name, storing nothing', async ({ answer, error }) => {
    const harness = makeHarness();
    harness.server.scripted.push(answer);
    const result = await signInWithEmail(harness.client, 'a@example.com', 'pw');
    expect(result).toMatchObject({ session: null, user: null, error });
    expect(harness.storage.values.size).toBe(0);
    harness.client.close();
  });

  it('sign-up that needs confirmation gives the user, no event, and keeps the verifier', async () => {
    const harness = makeHarness({ server: (server) => void (server.requireConfirmation = true) });
    await harness.time.advance(0);
    const result = await signUpWithEmail(harness.client, 'new@example.com', 'long-password');
    expect(result).toMatchObject({ session: null, error: null, user: { email: 'new@example.com' } });
    expect(harness.events).toEqual([['INITIAL_SESSION', null]]);
    expect(storedVerifier(harness)).toMatch(/^[0-9a-f]{112}$/);
    expect(harness.storage.getItem(SESSION_KEY)).toBeNull();
    harness.client.close();
  });

  it('sign-up with a session signs in; a failed sign-up removes its verifier', async () => {
    const harness = makeHarness();
    await harness.time.advance(0);
    const first = await signUpWithEmail(harness.client, 'new@example.com', 'long-password');
    expect(first.session?.access_token).toBe('at-1');
    expect(harness.events.at(-1)).toEqual(['SIGNED_IN', 'rt-1']);

    const again = await signUpWithEmail(harness.client, 'new@example.com', 'long-password');
    expect(again.error).toMatchObject({ status: 422, message: 'User already registered' });
    expect(harness.storage.getItem(VERIFIER_KEY)).toBeNull();
    harness.client.close();
  });
});

describe('Google sign-in', () => {
  it('starting twice replaces the verifier: the later code is the one that exchanges', async () => {
    const harness = makeHarness();
    const host = new FakeHost();
    expect(await startGoogleSignIn(harness.client, host, CALLBACK_PAGE)).toBeNull();
    expect(await startGoogleSignIn(harness.client, host, CALLBACK_PAGE)).toBeNull();
    expect(host.opened).toHaveLength(2);
    const [firstCode, secondCode] = host.opened.map((url) => harness.server.codeForAuthorizeUrl(url));

    const stale = await exchangeAuthCode(harness.client, firstCode!);
    expect(stale.error?.message).toBe('code challenge does not match previously saved code verifier');
    const stillNoVerifier = await exchangeAuthCode(harness.client, secondCode!);
    expect(stillNoVerifier.error?.message).toBe(VERIFIER_MISSING_MESSAGE);

    await startGoogleSignIn(harness.client, host, CALLBACK_PAGE);
    const thirdCode = harness.server.codeForAuthorizeUrl(host.opened[2]!);
    await startGoogleSignIn(harness.client, host, CALLBACK_PAGE);
    const fourthCode = harness.server.codeForAuthorizeUrl(host.opened[3]!);
    expect((await exchangeAuthCode(harness.client, fourthCode)).error).toBeNull();
    expect(thirdCode).not.toBe(fourthCode);
    harness.client.close();
  });

  it('reports a failure to open the browser as a rejection, and a PKCE failure as a text', async () => {
    const harness = makeHarness();
    const host = new FakeHost();
    host.openFailure = new Error('no browser');
    await expect(startGoogleSignIn(harness.client, host, CALLBACK_PAGE)).rejects.toThrow('no browser');

    const noCrypto = makeHarness({ deps: { crypto: null } });
    const quietHost = new FakeHost();
    expect(await startGoogleSignIn(noCrypto.client, quietHost, CALLBACK_PAGE)).toBe(GOOGLE_START_FAILED);
    expect(quietHost.opened).toEqual([]);
    harness.client.close();
    noCrypto.client.close();
  });

  describe('callback links', () => {
    async function watched() {
      const harness = makeHarness();
      const host = new FakeHost();
      const errors: string[] = [];
      const stop = await watchAuthCallback(harness.client, host, (text) => void errors.push(text));
      const url = await providerSignInUrl(harness.client, 'google', CALLBACK_PAGE);
      const code = harness.server.codeForAuthorizeUrl(url!);
      await harness.time.advance(0);
      return { harness, host, errors, stop, code };
    }

    it.each([
      { urls: () => ['quorvel://auth-callback?error=access_denied&code=c'], errors: ['access_denied'] },
      {
        urls: () => ['quorvel://auth-callback?error=server_error&error_description=Email+link%20expired'],
        errors: ['Email link expired'],
      },
      { urls: () => ['quorvel://auth-callback?error_description=&error=denied'], errors: ['denied'] },
      { urls: () => ['quorvel://auth-callback'], errors: [CALLBACK_WITHOUT_CODE] },
      { urls: () => ['quorvel://auth-callback?code='], errors: [CALLBACK_WITHOUT_CODE] },
      { urls: () => ['https://example.com/auth-callback?code=x', 'quorvel://other?code=x'], errors: [] },
      { urls: () => ['quorvel://auth-callback:bad-port?code=x'], errors: [] },
      { urls: () => [], errors: [] },
    ])('$urls: no exchange, errors $errors', async ({ urls, errors: expected }) => {
      const { harness, host, errors, stop } = await watched();
      await host.deliver(urls());
      expect(errors).toEqual(expected);
      expect(harness.server.requests).toEqual([]);
      await stop();
      harness.client.close();
    });

    it('handles the callback link after an unrelated URL; a second link gives the missing-verifier text', async () => {
      const { harness, host, errors, stop, code } = await watched();
      await host.deliver(['https://example.com/', `quorvel://auth-callback?code=${code}`]);
      expect(errors).toEqual([]);
      expect(harness.events.at(-1)).toEqual(['SIGNED_IN', storedSession(harness)!.refresh_token]);
      await host.deliver([`quorvel://auth-callback?code=${code}`]);
      expect(errors).toEqual([VERIFIER_MISSING_MESSAGE]);
      await stop();
      expect(host.listener).toBeNull();
      harness.client.close();
    });

    it('passes on the service rejection of a code', async () => {
      const { harness, host, errors, stop } = await watched();
      await host.deliver(['quorvel://auth-callback?code=never-issued']);
      expect(errors).toEqual(['invalid flow state, no valid flow state found']);
      expect(harness.storage.getItem(VERIFIER_KEY)).toBeNull();
      await stop();
      harness.client.close();
    });
  });
});

describe('sign-out', () => {
  const signedIn = (secondsLeft: number, setup: (server: FakeAuthServer) => void = () => {}) =>
    makeHarness({ stored: (server) => server.issueSession('a@example.com', secondsLeft), server: setup });

  it.each([
    { name: 'online', secondsLeft: 600, setup: (_server: FakeAuthServer) => {}, error: null },
    {
      name: 'offline with an unexpired access token',
      secondsLeft: 600,
      setup: (server: FakeAuthServer) => void (server.offline = true),
      error: { kind: 'retryable', status: 0, message: 'fetch failed' },
    },
    {
      // The session load fails; the user still ends up signed out on this computer.
      name: 'offline after the access token expired',
      secondsLeft: -30,
      setup: (server: FakeAuthServer) => void (server.offline = true),
      error: { kind: 'retryable', status: 0, message: 'fetch failed' },
    },
    ...[401, 403, 404].map((status) => ({
      name: `logout answered ${status}`,
      secondsLeft: 600,
      setup: (server: FakeAuthServer) => void server.scripted.push(() => apiError(status, 'x', 'gone')),
      error: null,
    })),
    {
      name: 'logout answered session_not_found',
      secondsLeft: 600,
      setup: (server: FakeAuthServer) => void server.scripted.push(() => apiError(403, 'session_not_found', 'gone')),
      error: null,
    },
    {
      name: 'logout answered 500',
      secondsLeft: 600,
      setup: (server: FakeAuthServer) => void server.scripted.push(() => new Response('', { status: 500 })),
      error: { kind: 'retryable', status: 500 },
    },
    {
      name: 'logout answered 400',
      secondsLeft: 600,
      setup: (server: FakeAuthServer) => void server.scripted.push(() => apiError(400, 'bad', 'bad request')),
      error: { kind: 'api', status: 400, message: 'bad request' },
    },
  ])('$name: removes everything stored and announces SIGNED_OUT', async ({ secondsLeft, setup, error }) => {
    const harness = signedIn(secondsLeft, setup);
    harness.storage.setItem(VERIFIER_KEY, '"pending"');
    const done = signOut(harness.client);
    await harness.time.advance(31_000); // lets an offline refresh run out of retries
    const result = await done;
    if (error) expect(result.error).toMatchObject(error);
    else expect(result.error).toBeNull();
    expect(harness.storage.values.size).toBe(0);
    expect(harness.events.at(-1)).toEqual(['SIGNED_OUT', null]);
    harness.client.close();
  });

  it('ends the session on the server for every device', async () => {
    const harness = signedIn(600);
    await harness.time.advance(0);
    const token = storedSession(harness)!.refresh_token;
    expect(await signOut(harness.client)).toEqual({ error: null });
    expect(harness.server.isRefreshTokenLive(token)).toBe(false);
    harness.client.close();
  });

  it('without a session sends nothing and still removes a pending verifier', async () => {
    const harness = makeHarness({ otherKeys: { [VERIFIER_KEY]: '"pending"' } });
    expect(await signOut(harness.client)).toEqual({ error: null });
    expect(harness.server.requests).toEqual([]);
    expect(harness.storage.values.size).toBe(0);
    expect(harness.events).toEqual([['INITIAL_SESSION', null], ['SIGNED_OUT', null]]);
    harness.client.close();
  });
});
