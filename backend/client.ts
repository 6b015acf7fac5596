// The UI's one connection to the hosted backend, created once at start from
// the two build-time settings. Fetch, storage, clock, timers and page
// visibility are injected so that tests control them; in the app they are
// the web view's own.
import { Connection, type Endpoints, type FetchFn, endpointsFrom } from './connection';
import type { BackendError } from './errors';
import { KeyStorage, type StorageLike, sessionKeys } from './key_storage';
import type { Session, SessionEvent } from './session';
import {
  type PageVisibility,
  type SessionCallback,
  SessionStore,
  type SessionSubscription,
  type Timers,
} from './session_store';

export type { Session, SessionEvent, User } from './session';
export type { SessionSubscription, PageVisibility, Timers } from './session_store';
export type { StorageLike } from './key_storage';

export interface ClientDeps {
  fetch: FetchFn;
  /** localStorage-like; null when the page has none. */
  storage: StorageLike | null;
  /** Milliseconds since the epoch. */
  now: () => number;
  timers: Timers;
  /** The page's `document`; null where there is no page (the ticker then always runs). */
  visibility: PageVisibility | null;
  /** WebCrypto, for PKCE. */
  crypto: Crypto | null;
  logError: (...args: unknown[]) => void;
}

export type BackendSettings = { backendUrl: string; backendAnonKey: string };

function defaultDeps(): ClientDeps {
  const g = globalThis as typeof globalThis & { localStorage?: Storage; document?: Document };
  let storage: StorageLike | null = null;
  try {
    storage = g.localStorage ?? null;
  } catch {
    storage = null; // some browsers throw on access when storage is disabled
  }
  return {
    // Looked up at call time so that a page's later replacement is honoured.
    fetch: (input, init) => globalThis.fetch(input, init),
    storage,
    now: () => Date.now(),
    timers: {
      setTimeout: (callback, ms) => globalThis.setTimeout(callback, ms),
      clearTimeout: (handle) => globalThis.clearTimeout(handle as number),
      setInterval: (callback, ms) => globalThis.setInterval(callback, ms),
      clearInterval: (handle) => globalThis.clearInterval(handle as number),
    },
    visibility: g.document ?? null,
    crypto: globalThis.crypto ?? null,
    logError: (...args) => console.error(...args),
  };
}

export class BackendClient {
  readonly backendUrl: string;
  readonly anonKey: string;
  /** Endpoint bases without a trailing slash, e.g. `${restUrl}/profiles`. */
  readonly authUrl: string;
  readonly restUrl: string;
  readonly functionsUrl: string;
  /** Used by the sign-in flows; screens go through the flows and events instead. */
  readonly connection: Connection;
  readonly sessions: SessionStore;
  readonly deps: ClientDeps;

  /** Throws a BackendError of kind 'config' when the settings are unusable. */
  constructor(settings: BackendSettings, deps: Partial<ClientDeps> = {}) {
    const endpoints: Endpoints = endpointsFrom(settings.backendUrl, settings.backendAnonKey);
    this.deps = { ...defaultDeps(), ...deps };
    this.backendUrl = settings.backendUrl;
    this.anonKey = settings.backendAnonKey;
    this.authUrl = endpoints.authUrl;
    this.restUrl = endpoints.restUrl;
    this.functionsUrl = endpoints.functionsUrl;
    this.connection = new Connection(endpoints, this.anonKey, this.deps.fetch);
    this.sessions = new SessionStore({
      connection: this.connection,
      storage: new KeyStorage(this.deps.storage),
      keys: sessionKeys(endpoints.hostLabel),
      now: this.deps.now,
      timers: this.deps.timers,
      visibility: this.deps.visibility,
      logError: this.deps.logError,
    });
  }

  /** Waits for start-up, then loads the session (refreshing it when due). */
  async currentSession(): Promise<{ session: Session | null; error: BackendError | null }> {
    await this.sessions.started;
    return this.sessions.load();
  }

  onSessionChange(
    callback: (event: SessionEvent, session: Session | null) => void,
  ): SessionSubscription {
    return this.sessions.onSessionChange(callback as SessionCallback);
  }

  fetch(input: string, init: RequestInit): Promise<Response> {
    return this.connection.fetch(input, init);
  }

  /** `apikey` and `X-Client-Info`, sent on every request. */
  baseHeaders(): Record<string, string> {
    return this.connection.baseHeaders();
  }

  /** The session whose access token a table or function request carries; null to go anonymous. */
  async loadSessionForRequest(): Promise<Session | null> {
    return (await this.currentSession()).session;
  }

  sleep(ms: number): Promise<void> {
    return this.sessions.sleep(ms);
  }

  /** Stops the background ticker (tests and teardown; the app never needs it). */
  close(): void {
    this.sessions.close();
  }
}
