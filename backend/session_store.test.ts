// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { signOut } from './auth_flows';
import { DISCARDED_REFRESH_MESSAGE } from './session_store';
import {
  type FakeAuthServer,
  SESSION_KEY,
  jsonResponse,
  makeHarness,
  settle,
  storedSession,
} from './test_fakes';

const refreshRequests = (server: FakeAuthServer) =>
  server.requests.filter((request) => request.url.includes('grant_type=refresh_token'));

describe('start-up', () => {
  const cases: Array<{
    name: string;
    stored?: (server: FakeAuthServer) => unknown;
    setup?: (server: FakeAuthServer) => void;
    events: Array<[string, string | null]>;
    refreshes: number;
    keepsStored: boolean;
  }> = [
    { name: 'nothing stored', events: [['INITIAL_SESSION', null]], refreshes: 0, keepsStored: false },
    {
      name: 'a stored value lacking expires_at',
      stored: (server) => {
        const { expires_at: _dropped, ...rest } = server.issueSession('a@example.com', 600);
        return rest;
      },
      events: [['SIGNED_OUT', null], ['INITIAL_SESSION', null]],
      refreshes: 0,
      keepsStored: false,
    },
    {
      name: 'a stored text that is not JSON',
      stored: () => 'not json{',
      events: [['SIGNED_OUT', null], ['INITIAL_SESSION', null]],
      refreshes: 0,
      keepsStored: false,
    },
    {
      name: 'ten minutes left',
      stored: (server) => server.issueSession('a@example.com', 600),
      events: [['SIGNED_IN', 'rt-1'], ['INITIAL_SESSION', 'rt-1']],
      refreshes: 0,
      keepsStored: true,
    },
    {
      name: '60 s left',
      stored: (server) => server.issueSession('a@example.com', 60),
      events: [['TOKEN_REFRESHED', 'rt-2'], ['INITIAL_SESSION', 'rt-2']],
      refreshes: 1,
      keepsStored: true,
    },
    {
      name: 'expired and the refresh token refused',
      stored: (server) => {
        const session = server.issueSession('a@example.com', -10);
        return { ...session, refresh_token: 'rt-unknown' };
      },
      events: [['SIGNED_OUT', null], ['INITIAL_SESSION', null]],
      refreshes: 1,
      keepsStored: false,
    },
    {
      name: '60 s left while offline: the old token serves, no event',
      stored: (server) => server.issueSession('a@example.com', 60),
      setup: (server) => void (server.offline = true),
      events: [['INITIAL_SESSION', 'rt-1']],
      refreshes: 8,
      keepsStored: true,
    },
  ];

  it.each(cases)('$name', async ({ stored, setup, events, refreshes, keepsStored }) => {
    const harness = makeHarness({ stored, server: setup });
    await harness.time.advance(31_000); // retries of an offline refresh end inside 30 s
    expect(harness.events).toEqual(events);
    expect(refreshRequests(harness.server)).toHaveLength(refreshes);
    expect(harness.storage.getItem(SESSION_KEY) !== null).toBe(keepsStored);
    harness.client.close();
  });

  it('gives a later subscriber only INITIAL_SESSION', async () => {
    const harness = makeHarness({ stored: (server) => server.issueSession('a@example.com', 600) });
    await harness.client.sessions.started;
    const late: string[] = [];
    harness.client.onSessionChange((event) => void late.push(event));
    await settle();
    expect(late).toEqual(['INITIAL_SESSION']);
    expect(harness.events.map(([event]) => event)).toEqual(['SIGNED_IN', 'INITIAL_SESSION']);
    harness.client.close();
  });

  it('removes the verifier and user keys with a stored value that is not a session', async () => {
    const harness = makeHarness({
      stored: () => ({ access_token: 'x' }),
      otherKeys: { [`${SESSION_KEY}-code-verifier`]: '"abc"', [`${SESSION_KEY}-user`]: '{}', unrelated: '1' },
    });
    await harness.client.sessions.started;
    expect([...harness.storage.values.keys()]).toEqual(['unrelated']);
    harness.client.close();
  });
});

describe('refresh', () => {
  it('shares one refresh between two requests within 90 s of expiry', async () => {
    const harness = makeHarness({ stored: (server) => server.issueSession('a@example.com', 600) });
    await harness.client.sessions.started;
    await harness.visibility.set('hidden'); // keeps the ticker out of it
    await harness.time.advance(520_000); // 80 s left
    expect(refreshRequests(harness.server)).toHaveLength(0);
    harness.server.hold = (request) => request.url.includes('refresh_token');
    const both = Promise.all([
      harness.client.loadSessionForRequest(),
      harness.client.loadSessionForRequest(),
    ]);
    await settle();
    harness.server.release();
    const [first, second] = await both;
    expect(refreshRequests(harness.server)).toHaveLength(1);
    expect(first?.access_token).toBe('at-2');
    expect(second?.access_token).toBe('at-2');
    harness.client.close();
  });

  it('drops a refresh answer when sign-out completes while it is in flight', async () => {
    const harness = makeHarness({ stored: (server) => server.issueSession('a@example.com', 100) });
    harness.server.hold = (request) => request.url.includes('refresh_token');
    await harness.time.advance(0); // the first tick starts a refresh (100 s left = 3 ticks)
    expect(harness.server.held).toHaveLength(1);
    const pendingRefresh = harness.client.sessions.refresh('rt-1');

    expect(await signOut(harness.client)).toEqual({ error: null });
    // The service answered the refresh before it saw the sign-out.
    harness.server.release(0, jsonResponse(200, harness.server.issueSession('a@example.com', 3600)));
    const result = await pendingRefresh;

    expect(result.error?.message).toBe(DISCARDED_REFRESH_MESSAGE);
    expect(result.error?.status).toBe(409);
    expect(harness.storage.values.size).toBe(0);
    expect(harness.events.map(([event]) => event)).toEqual(['SIGNED_IN', 'INITIAL_SESSION', 'SIGNED_OUT']);
    harness.client.close();
  });

  it('does not repeat a failed refresh for the same token within 60 s', async () => {
    const harness = makeHarness({
      stored: (server) => server.issueSession('a@example.com', 80),
      server: (server) => void (server.offline = true),
      subscribe: false,
    });
    await harness.time.advance(30_000);
    const afterStart = refreshRequests(harness.server).length;
    expect(afterStart).toBe(8);

    for (const _ of [1, 2, 3]) await harness.client.sessions.refresh('rt-1');
    await harness.client.sessions.load();
    expect(refreshRequests(harness.server)).toHaveLength(afterStart);

    harness.server.offline = false;
    await harness.time.advance(30_000); // still inside the cool-down of the last failure
    expect(refreshRequests(harness.server)).toHaveLength(afterStart);
    await harness.time.advance(30_000); // the first tick after it refreshes
    expect(refreshRequests(harness.server)).toHaveLength(afterStart + 1);
    expect(storedSession(harness)?.refresh_token).toBe('rt-2');
    harness.client.close();
  });

  it('retries a missing answer after 200, 400, 800 ... ms while inside 30 s', async () => {
    const harness = makeHarness({ subscribe: false });
    await harness.client.sessions.started;
    const sentAt: number[] = [];
    harness.server.scripted.push(...Array.from({ length: 20 }, () => () => {
      sentAt.push(harness.time.now);
      return new TypeError('fetch failed');
    }));
    const refresh = harness.client.sessions.refresh('rt-x');
    await harness.time.advance(40_000);
    const result = await refresh;
    const waits = sentAt.slice(1).map((at, i) => at - sentAt[i]!);
    expect(waits).toEqual([200, 400, 800, 1600, 3200, 6400, 12_800]);
    expect(result.error).toMatchObject({ kind: 'retryable', status: 0, message: 'fetch failed' });
    harness.client.close();
  });

  it.each([
    { status: 503, retried: true },
    { status: 520, retried: true },
    { status: 400, retried: false },
    { status: 505, retried: false },
  ])('retries status $status: $retried', async ({ status, retried }) => {
    const harness = makeHarness({ stored: (server) => server.issueSession('a@example.com', 600), subscribe: false });
    await harness.client.sessions.started;
    harness.server.scripted.push(() => new Response('{}', { status }));
    const result = await Promise.all([
      harness.client.sessions.refresh('rt-1'),
      harness.time.advance(1_000),
    ]);
    expect(refreshRequests(harness.server)).toHaveLength(retried ? 2 : 1);
    expect(result[0].error === null).toBe(retried);
    harness.client.close();
  });

  it.each([
    { name: 'expired: removed', secondsLeft: -5, kept: false, events: ['SIGNED_OUT'] },
    { name: 'not yet expired: kept', secondsLeft: 600, kept: true, events: [] },
  ])('a refused refresh token, access token $name', async ({ secondsLeft, kept, events }) => {
    const harness = makeHarness();
    await harness.time.advance(0);
    harness.events.length = 0;
    const session = harness.server.issueSession('a@example.com', secondsLeft);
    harness.storage.setItem(SESSION_KEY, JSON.stringify(session));
    harness.server.scripted.push(() => new Response(JSON.stringify({ error: 'invalid_grant' }), { status: 400 }));
    const result = await harness.client.sessions.refresh(session.refresh_token);
    expect(result.error).toMatchObject({ kind: 'api', status: 400, message: 'invalid_grant' });
    expect(harness.storage.getItem(SESSION_KEY) !== null).toBe(kept);
    expect(harness.events.map(([event]) => event)).toEqual(events);
    harness.client.close();
  });

  it('without a refresh token says the session is missing, without a request', async () => {
    const harness = makeHarness({ subscribe: false });
    const result = await harness.client.sessions.refresh('');
    expect(result.error).toMatchObject({ kind: 'session_missing', message: 'Auth session missing!', status: 400 });
    expect(harness.server.requests).toHaveLength(0);
    harness.client.close();
  });
});

describe('ticker and visibility', () => {
  it.each([
    { secondsLeft: 100, refreshed: true },
    { secondsLeft: 130, refreshed: false },
  ])('with $secondsLeft s left the first tick refreshes: $refreshed', async ({ secondsLeft, refreshed }) => {
    const harness = makeHarness({ stored: (server) => server.issueSession('a@example.com', secondsLeft) });
    await harness.time.advance(0);
    expect(refreshRequests(harness.server)).toHaveLength(refreshed ? 1 : 0);
    harness.client.close();
  });

  it('keeps a session alive across its lifetime, one refresh each time', async () => {
    const harness = makeHarness({
      stored: (server) => server.issueSession('a@example.com', 600),
      server: (server) => void (server.lifetimeS = 600),
    });
    await harness.time.advance(3_600_000);
    // Refreshed at 120 s or less before each expiry: every 480-510 s of an hour.
    expect(refreshRequests(harness.server).length).toBeGreaterThanOrEqual(7);
    expect(refreshRequests(harness.server).length).toBeLessThanOrEqual(8);
    const session = storedSession(harness)!;
    expect(session.expires_at * 1000 - harness.time.now).toBeGreaterThan(90_000);
    expect(harness.events.filter(([event]) => event === 'TOKEN_REFRESHED')).toHaveLength(
      refreshRequests(harness.server).length,
    );
    harness.client.close();
  });

  it('stops while hidden and, when shown again, restores and announces the session', async () => {
    const harness = makeHarness({ stored: (server) => server.issueSession('a@example.com', 600) });
    await harness.time.advance(0);
    await harness.visibility.set('hidden');
    await harness.time.advance(590_000); // 10 s left, nobody refreshes while hidden
    expect(refreshRequests(harness.server)).toHaveLength(0);
    await harness.visibility.set('visible');
    await harness.time.advance(0);
    expect(refreshRequests(harness.server)).toHaveLength(1);
    expect(harness.events).toEqual([
      ['SIGNED_IN', 'rt-1'],
      ['INITIAL_SESSION', 'rt-1'],
      ['TOKEN_REFRESHED', 'rt-2'],
    ]);
    harness.client.close();
  });

  it('announces SIGNED_IN again when shown with a session that is far from expiry', async () => {
    const harness = makeHarness({ stored: (server) => server.issueSession('a@example.com', 600) });
    await harness.time.advance(0);
    await harness.visibility.set('hidden');
    await harness.visibility.set('visible');
    expect(harness.events.map(([event]) => event)).toEqual(['SIGNED_IN', 'INITIAL_SESSION', 'SIGNED_IN']);
    harness.client.close();
  });
});

describe('losing the network while signed in', () => {
  it('keeps the stored session until it expires, then answers none, then recovers', async () => {
    const harness = makeHarness({ stored: (server) => server.issueSession('a@example.com', 600) });
    await harness.time.advance(0);
    harness.server.offline = true;
    await harness.time.advance(540_000); // 60 s left; refreshes fail
    expect(await harness.client.loadSessionForRequest()).toMatchObject({ refresh_token: 'rt-1' });

    await harness.time.advance(120_000); // expired
    const { session, error } = await harness.client.currentSession();
    expect(session).toBeNull();
    expect(error?.kind).toBe('retryable');
    expect(storedSession(harness)?.refresh_token).toBe('rt-1');
    expect(harness.events.map(([event]) => event)).toEqual(['SIGNED_IN', 'INITIAL_SESSION']);

    harness.server.offline = false;
    await harness.time.advance(60_000);
    expect(storedSession(harness)?.refresh_token).toBe('rt-2');
    expect(harness.events.at(-1)).toEqual(['TOKEN_REFRESHED', 'rt-2']);
    harness.client.close();
  });
});

describe('event delivery', () => {
  it('runs every callback though one fails, and logs the failure', async () => {
    const harness = makeHarness({ stored: (server) => server.issueSession('a@example.com', 600) });
    const failure = new Error('subscriber broke');
    harness.client.onSessionChange(() => {
      throw failure;
    });
    const after: string[] = [];
    harness.client.onSessionChange((event) => void after.push(event));
    await harness.time.advance(0);
    expect(harness.events.map(([event]) => event)).toEqual(['SIGNED_IN', 'INITIAL_SESSION']);
    expect(after).toEqual(['SIGNED_IN', 'INITIAL_SESSION']);
    expect(harness.errors.some((args) => args.includes(failure))).toBe(true);
    harness.client.close();
  });

  it('stops delivering after unsubscribe, even a pending INITIAL_SESSION', async () => {
    const harness = makeHarness({ subscribe: false });
    const seen: string[] = [];
    harness.client.onSessionChange((event) => void seen.push(event)).unsubscribe();
    await harness.time.advance(0);
    expect(seen).toEqual([]);
    harness.client.close();
  });
});

describe('storage', () => {
  it('keeps the keys in memory when the page storage refuses writes', async () => {
    const refusing = {
      getItem: () => null,
      setItem: () => {
        throw new Error('QuotaExceededError');
      },
      removeItem: () => {},
    };
    const harness = makeHarness({ deps: { storage: refusing }, subscribe: false });
    harness.server.addUser('a@example.com', 'secret-pw');
    await harness.client.sessions.started;
    const { signInWithEmail } = await import('./auth_flows');
    expect((await signInWithEmail(harness.client, 'a@example.com', 'secret-pw')).error).toBeNull();
    expect((await harness.client.currentSession()).session?.access_token).toBe('at-1');
    harness.client.close();
  });
});
