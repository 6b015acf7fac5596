// Test doubles for the backend client: a clock with timers that only move
// when a test says so, an in-memory authentication service reached through a
// fake `fetch`, and a recorder of session events. Used by unit tests only.
import { createHash } from 'node:crypto';
import { BackendClient, type ClientDeps } from './client';
import type { StorageLike } from './key_storage';
import type { Session, SessionEvent } from './session';
import type { PageVisibility, Timers } from './session_store';

export const T0 = Date.UTC(2026, 0, 1, 12, 0, 0);

/** Lets every pending promise callback run (including those queued by them). */
export async function settle(rounds = 3): Promise<void> {
  for (let i = 0; i < rounds; i++) await new Promise<void>((resolve) => setImmediate(resolve));
}

type Timer = { id: number; at: number; seq: number; run: () => void; every: number | null };

export class FakeTime implements Timers {
  now = T0;
  private timers = new Map<number, Timer>();
  private nextId = 1;
  private seq = 0;

  setTimeout = (run: () => void, ms: number): unknown => this.add(run, ms, null);
  setInterval = (run: () => void, ms: number): unknown => this.add(run, ms, ms);
  clearTimeout = (handle: unknown): void => void this.timers.delete(handle as number);
  clearInterval = (handle: unknown): void => void this.timers.delete(handle as number);

  private add(run: () => void, ms: number, every: number | null): number {
    const id = this.nextId++;
    this.timers.set(id, { id, at: this.now + Math.max(0, ms), seq: this.seq++, run, every });
    return id;
  }

  pendingTimers(): number {
    return this.timers.size;
  }

  /** Moves the clock forward, firing due timers in order and settling after each. */
  async advance(ms: number): Promise<void> {
    const end = this.now + ms;
    await settle();
    for (;;) {
      const due = [...this.timers.values()]
        .filter((timer) => timer.at <= end)
        .sort((a, b) => a.at - b.at || a.seq - b.seq)[0];
      if (!due) break;
      this.now = Math.max(this.now, due.at);
      if (due.every === null) this.timers.delete(due.id);
      else {
        due.at += due.every;
        due.seq = this.seq++;
      }
      due.run();
      await settle();
    }
    this.now = end;
    await settle();
  }
}

export class FakeVisibility implements PageVisibility {
  visibilityState = 'visible';
  private listeners = new Set<() => void>();
  addEventListener(_type: 'visibilitychange', listener: () => void): void {
    this.listeners.add(listener);
  }
  removeEventListener(_type: 'visibilitychange', listener: () => void): void {
    this.listeners.delete(listener);
  }
  async set(state: 'visible' | 'hidden'): Promise<void> {
    this.visibilityState = state;
    for (const listener of this.listeners) listener();
    await settle();
  }
}

export class RecordingStorage implements StorageLike {
  values = new Map<string, string>();
  getItem(key: string): string | null {
    return this.values.get(key) ?? null;
  }
  setItem(key: string, value: string): void {
    this.values.set(key, value);
  }
  removeItem(key: string): void {
    this.values.delete(key);
  }
  json(key: string): unknown {
    const text = this.values.get(key);
    return text === undefined ? undefined : JSON.parse(text);
  }
}

export type RecordedRequest = {
  method: string;
  url: string;
  headers: Record<string, string>;
  body: unknown;
  /** The body exactly as sent, or null without one. */
  text: string | null;
};

export function jsonResponse(status: number, body: unknown, headers: Record<string, string> = {}) {
  return new Response(body === undefined ? null : JSON.stringify(body), {
    status,
    headers: { 'Content-Type': 'application/json', ...headers },
  });
}

/** An answer in the service's error shape of API version 2024-01-01. */
export function apiError(status: number, code: string, msg: string) {
  return jsonResponse(status, { code, msg }, { 'X-Supabase-Api-Version': '2024-01-01' });
}

export function sha256Base64Url(text: string): string {
  return createHash('sha256').update(text).digest('base64url');
}

type Held = {
  request: RecordedRequest;
  resolve: (response: Response) => void;
  reject: (error: Error) => void;
};

type Grant = { userId: string; email: string; lineage: number };

/**
 * The authentication service in memory. Tokens rotate on refresh; a used
 * refresh token is refused. Requests can be held to control interleavings.
 */
export class FakeAuthServer {
  readonly requests: RecordedRequest[] = [];
  offline = false;
  /** When set, matching requests wait until a test answers them. */
  hold: ((request: RecordedRequest) => boolean) | null = null;
  readonly held: Held[] = [];
  /** One-shot answers, consumed before the normal behaviour. */
  readonly scripted: Array<(request: RecordedRequest) => Response | Error | undefined> = [];
  lifetimeS = 3600;
  requireConfirmation = false;
  refreshInFlight = 0;
  maxRefreshInFlight = 0;
  private counter = 0;
  private lineages = 0;
  private readonly refreshTokens = new Map<string, Grant & { used: boolean }>();
  private readonly accessTokens = new Map<string, Grant>();
  private readonly users = new Map<string, { id: string; password: string }>();
  private readonly codes = new Map<string, { challenge: string; method: string; grant: Grant }>();

  constructor(private readonly time: FakeTime) {}

  addUser(email: string, password: string): string {
    const id = `user-${this.users.size + 1}`;
    this.users.set(email, { id, password });
    return id;
  }

  /** A session issued as if signed in earlier, expiring `secondsLeft` from now. */
  issueSession(email: string, secondsLeft: number): Session {
    const user = this.users.get(email) ?? { id: this.addUser(email, 'pw'), password: 'pw' };
    return this.sessionFor({ userId: user.id, email, lineage: ++this.lineages }, secondsLeft);
  }

  /** What the browser round trip would give: a code bound to the challenge of an authorize URL. */
  codeForAuthorizeUrl(authorizeUrl: string, email = 'g@example.com'): string {
    const url = new URL(authorizeUrl);
    const user = this.users.get(email) ?? { id: this.addUser(email, 'pw'), password: 'pw' };
    const code = `code-${++this.counter}`;
    this.codes.set(code, {
      challenge: url.searchParams.get('code_challenge') ?? '',
      method: url.searchParams.get('code_challenge_method') ?? '',
      grant: { userId: user.id, email, lineage: ++this.lineages },
    });
    return code;
  }

  isRefreshTokenLive(token: string): boolean {
    const grant = this.refreshTokens.get(token);
    return grant !== undefined && !grant.used;
  }

  readonly fetch = async (input: string, init: RequestInit): Promise<Response> => {
    const headers = { ...(init.headers as Record<string, string>) };
    const body = typeof init.body === 'string' ? JSON.parse(init.body) : init.body;
    const text = typeof init.body === 'string' ? init.body : null;
    const request: RecordedRequest = { method: init.method ?? 'GET', url: input, headers, body, text };
    this.requests.push(request);
    const isRefresh = input.includes('grant_type=refresh_token');
    if (isRefresh) {
      this.refreshInFlight += 1;
      this.maxRefreshInFlight = Math.max(this.maxRefreshInFlight, this.refreshInFlight);
    }
    try {
      if (this.hold?.(request)) {
        return await new Promise<Response>((resolve, reject) =>
          this.held.push({ request, resolve, reject }),
        );
      }
      return this.answer(request);
    } finally {
      if (isRefresh) this.refreshInFlight -= 1;
    }
  };

  /** Answers held request `index` (default the oldest) the normal way, or as given. */
  release(index = 0, outcome?: Response | Error): void {
    const [held] = this.held.splice(index, 1);
    if (!held) throw new Error('no held request');
    if (outcome instanceof Error) held.reject(outcome);
    else if (outcome) held.resolve(outcome);
    else {
      try {
        held.resolve(this.answer(held.request));
      } catch (error) {
        held.reject(error as Error);
      }
    }
  }

  private answer(request: RecordedRequest): Response {
    for (let i = 0; i < this.scripted.length; i++) {
      const scripted = this.scripted[i]!(request);
      if (scripted === undefined) continue;
      this.scripted.splice(i, 1);
      if (scripted instanceof Error) throw scripted;
      return scripted;
    }
    if (this.offline) throw new TypeError('fetch failed');
    const url = new URL(request.url);
    const path = url.pathname.replace(/^\/auth\/v1/, '');
    const grantType = url.searchParams.get('grant_type');
    const body = (request.body ?? {}) as Record<string, string>;
    if (request.method === 'POST' && path === '/token' && grantType === 'refresh_token') {
      const grant = this.refreshTokens.get(body.refresh_token ?? '');
      if (!grant || grant.used) {
        return apiError(400, 'refresh_token_already_used', 'Invalid Refresh Token: Already Used');
      }
      grant.used = true;
      return jsonResponse(200, this.sessionFor(grant, this.lifetimeS));
    }
    if (request.method === 'POST' && path === '/token' && grantType === 'password') {
      const user = this.users.get(body.email ?? '');
      if (!user || user.password !== body.password) {
        return apiError(400, 'invalid_credentials', 'Invalid login credentials');
      }
      const grant = { userId: user.id, email: body.email!, lineage: ++this.lineages };
      return jsonResponse(200, this.sessionFor(grant, this.lifetimeS));
    }
    if (request.method === 'POST' && path === '/token' && grantType === 'pkce') {
      const entry = this.codes.get(body.auth_code ?? '');
      if (!entry) return apiError(404, 'flow_state_not_found', 'invalid flow state, no valid flow state found');
      const expected =
        entry.method === 'plain' ? body.code_verifier : sha256Base64Url(body.code_verifier ?? '');
      if (expected !== entry.challenge) {
        return apiError(400, 'bad_code_verifier', 'code challenge does not match previously saved code verifier');
      }
      this.codes.delete(body.auth_code!);
      return jsonResponse(200, this.sessionFor(entry.grant, this.lifetimeS));
    }
    if (request.method === 'POST' && path === '/signup') {
      if (this.users.has(body.email ?? '')) {
        return apiError(422, 'user_already_exists', 'User already registered');
      }
      const id = this.addUser(body.email!, body.password!);
      const user = { id, email: body.email, aud: 'authenticated' };
      if (this.requireConfirmation) return jsonResponse(200, user);
      const grant = { userId: id, email: body.email!, lineage: ++this.lineages };
      return jsonResponse(200, this.sessionFor(grant, this.lifetimeS));
    }
    if (request.method === 'POST' && path === '/logout') {
      const token = (request.headers.Authorization ?? '').replace(/^Bearer /, '');
      const grant = this.accessTokens.get(token);
      if (!grant) return apiError(401, 'bad_jwt', 'invalid JWT');
      for (const [, refresh] of this.refreshTokens) {
        if (refresh.userId === grant.userId) refresh.used = true;
      }
      return new Response(null, { status: 204 });
    }
    return apiError(404, 'not_found', 'no route');
  }

  private sessionFor(grant: Grant, secondsLeft: number): Session {
    const n = ++this.counter;
    const access = `at-${n}`;
    const refresh = `rt-${n}`;
    this.accessTokens.set(access, grant);
    this.refreshTokens.set(refresh, { ...grant, used: false });
    return {
      access_token: access,
      token_type: 'bearer',
      expires_in: secondsLeft,
      expires_at: Math.round(this.time.now / 1000) + secondsLeft,
      refresh_token: refresh,
      user: { id: grant.userId, email: grant.email },
      lineage: grant.lineage,
    };
  }
}

export type EventLog = Array<[SessionEvent, string | null]>;

export type Harness = {
  client: BackendClient;
  time: FakeTime;
  server: FakeAuthServer;
  storage: RecordingStorage;
  visibility: FakeVisibility;
  events: EventLog;
  errors: unknown[][];
};

export const BACKEND_URL = 'http://127.0.0.1:54321';
export const ANON_KEY = 'anon-key-for-tests';
export const SESSION_KEY = 'sb-127-auth-token';

export type HarnessOptions = {
  /** Stored before the client starts (raw text, or a value stored as JSON). */
  stored?: (server: FakeAuthServer) => unknown;
  /** Further keys stored before start (raw texts). */
  otherKeys?: Record<string, string>;
  server?: (server: FakeAuthServer) => void;
  /** The page storage the client is given (a fresh RecordingStorage by default). */
  storage?: RecordingStorage;
  deps?: Partial<ClientDeps>;
  /** Subscribe before start-up ends (default) or not at all. */
  subscribe?: boolean;
};

/**
 * A client over fakes. Events are logged with the session's refresh token, so
 * tests can tell sessions apart.
 */
export function makeHarness(options: HarnessOptions = {}): Harness {
  const time = new FakeTime();
  const server = new FakeAuthServer(time);
  options.server?.(server);
  const storage = options.storage ?? new RecordingStorage();
  const stored = options.stored?.(server);
  if (stored !== undefined) {
    storage.setItem(SESSION_KEY, typeof stored === 'string' ? stored : JSON.stringify(stored));
  }
  for (const [key, value] of Object.entries(options.otherKeys ?? {})) storage.setItem(key, value);
  const visibility = new FakeVisibility();
  const errors: unknown[][] = [];
  const client = new BackendClient(
    { backendUrl: BACKEND_URL, backendAnonKey: ANON_KEY },
    {
      fetch: server.fetch,
      storage,
      now: () => time.now,
      timers: time,
      visibility,
      crypto: globalThis.crypto,
      logError: (...args) => void errors.push(args),
      ...options.deps,
    },
  );
  const events: EventLog = [];
  if (options.subscribe !== false) {
    client.onSessionChange((event, session) => void events.push([event, session?.refresh_token ?? null]));
  }
  return { client, time, server, storage, visibility, events, errors };
}

export function storedSession(harness: Harness): Session | undefined {
  return harness.storage.json(SESSION_KEY) as Session | undefined;
}
