// Owns the stored session: restores it at start, refreshes it before it
// expires, removes it, and tells subscribers about every change.
//
// Everything runs on one event loop; operations interleave only where they
// await. Three rules keep the stored session consistent across those awaits:
// one refresh request at a time, shared by every caller; a refresh answer is
// dropped when the stored session was removed or replaced meanwhile; and a
// removal counter catches a removal that lands while an answer is stored.
import type { Connection } from './connection';
import {
  BackendError,
  asBackendError,
  isRetryableError,
  sessionMissingError,
} from './errors';
import type { KeyStorage, SessionKeys } from './key_storage';
import {
  type Session,
  type SessionEvent,
  isSession,
  msUntilExpiry,
  sessionFromAnswer,
} from './session';

export const TICK_MS = 30_000;
export const REFRESH_THRESHOLD_TICKS = 3;
export const EXPIRY_MARGIN_MS = 90_000;
export const RETRY_WINDOW_MS = 30_000;
export const FIRST_RETRY_WAIT_MS = 200;
export const FAILED_REFRESH_COOL_DOWN_MS = 60_000;

export const DISCARDED_REFRESH_MESSAGE =
  'Refresh result discarded: session state changed mid-flight (e.g., concurrent signOut)';

export type SessionResult = { session: Session | null; error: BackendError | null };
export type SessionCallback = (event: SessionEvent, session: Session | null) => unknown;
export interface SessionSubscription {
  unsubscribe(): void;
}

export interface Timers {
  setTimeout(callback: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
  setInterval(callback: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
}

/** The part of `document` that tells whether the page is shown. */
export interface PageVisibility {
  readonly visibilityState: string;
  addEventListener(type: 'visibilitychange', listener: () => void): void;
  removeEventListener(type: 'visibilitychange', listener: () => void): void;
}

export interface SessionStoreDeps {
  connection: Connection;
  storage: KeyStorage;
  keys: SessionKeys;
  now: () => number;
  timers: Timers;
  visibility: PageVisibility | null;
  logError: (...args: unknown[]) => void;
}

type HeldEvent = [SessionEvent, Session | null];
type RefreshFailure = { token: string; at: number; error: BackendError };

export class SessionStore {
  private readonly subscribers = new Map<symbol, SessionCallback>();
  /** Events raised during start-up wait here; null once start-up has ended. */
  private held: HeldEvent[] | null = [];
  private refreshInFlight: Promise<SessionResult> | null = null;
  private lastFailure: RefreshFailure | null = null;
  private removals = 0;
  private tickerHandles: { first: unknown; every: unknown } | null = null;
  private closed = false;
  private readonly onVisibilityChange = () => void this.visibilityChanged();
  /** Resolves once start-up has ended and its held events have been delivered. */
  readonly started: Promise<void>;

  constructor(private readonly deps: SessionStoreDeps) {
    this.started = this.startUp();
  }

  // ---- subscriptions and events ----

  onSessionChange(callback: SessionCallback): SessionSubscription {
    const id = Symbol('subscriber');
    this.subscribers.set(id, callback);
    void this.sendInitialSession(id, callback);
    return { unsubscribe: () => void this.subscribers.delete(id) };
  }

  private async sendInitialSession(id: symbol, callback: SessionCallback): Promise<void> {
    await this.started;
    if (!this.subscribers.has(id)) return;
    const { session } = await this.load();
    if (!this.subscribers.has(id)) return;
    await this.deliver('INITIAL_SESSION', session, [callback]);
  }

  /** Resolves with the first callback failure, or null. */
  private emit(event: SessionEvent, session: Session | null): Promise<unknown> {
    if (this.held) {
      this.held.push([event, session]);
      return Promise.resolve(null);
    }
    return this.deliver(event, session, [...this.subscribers.values()]);
  }

  private async deliver(
    event: SessionEvent,
    session: Session | null,
    callbacks: SessionCallback[],
  ): Promise<unknown> {
    const outcomes = await Promise.allSettled(
      callbacks.map(async (callback) => callback(event, session)),
    );
    let first: unknown = null;
    for (const outcome of outcomes) {
      if (outcome.status !== 'rejected') continue;
      this.deps.logError(`session event ${event}: subscriber failed`, outcome.reason);
      first ??= outcome.reason;
    }
    return first;
  }

  // ---- start-up and visibility ----

  private async startUp(): Promise<void> {
    try {
      await this.recover();
    } catch (error) {
      this.deps.logError('restoring the stored session failed', error);
    }
    this.watchVisibility();
    const held = this.held ?? [];
    this.held = null;
    for (const [event, session] of held) {
      await this.deliver(event, session, [...this.subscribers.values()]);
    }
  }

  /** Steps that run at start-up and again whenever the page becomes visible. */
  private async recover(): Promise<void> {
    const stored = this.readStored();
    if (stored === null) return;
    if (!isSession(stored)) {
      await this.remove();
      return;
    }
    if (msUntilExpiry(stored, this.deps.now()) < EXPIRY_MARGIN_MS) {
      await this.refresh(stored.refresh_token);
      return;
    }
    await this.emit('SIGNED_IN', stored);
  }

  private watchVisibility(): void {
    const visibility = this.deps.visibility;
    if (!visibility) {
      this.startTicker();
      return;
    }
    visibility.addEventListener('visibilitychange', this.onVisibilityChange);
    if (visibility.visibilityState === 'visible') this.startTicker();
  }

  private async visibilityChanged(): Promise<void> {
    await this.started;
    if (this.closed) return;
    if (this.deps.visibility?.visibilityState !== 'visible') {
      this.stopTicker();
      return;
    }
    this.startTicker();
    try {
      await this.recover();
    } catch (error) {
      this.deps.logError('restoring the stored session failed', error);
    }
  }

  // ---- ticker ----

  private startTicker(): void {
    if (this.closed) return;
    this.stopTicker();
    const { timers } = this.deps;
    this.tickerHandles = {
      first: timers.setTimeout(() => void this.tick(), 0),
      every: timers.setInterval(() => void this.tick(), TICK_MS),
    };
  }

  private stopTicker(): void {
    if (!this.tickerHandles) return;
    this.deps.timers.clearTimeout(this.tickerHandles.first);
    this.deps.timers.clearInterval(this.tickerHandles.every);
    this.tickerHandles = null;
  }

  /** One run of the ticker; exposed so callers can await a tick's work. */
  async tick(): Promise<void> {
    await this.started;
    if (this.refreshInFlight) return;
    try {
      const { session } = await this.load();
      if (!session || !session.refresh_token || !session.expires_at) return;
      const ticksLeft = Math.floor(msUntilExpiry(session, this.deps.now()) / TICK_MS);
      if (ticksLeft <= REFRESH_THRESHOLD_TICKS) await this.refresh(session.refresh_token);
    } catch (error) {
      this.deps.logError('session ticker failed', error);
    }
  }

  /** Stops the ticker and the visibility watch; the page is going away. */
  close(): void {
    this.closed = true;
    this.stopTicker();
    this.deps.visibility?.removeEventListener('visibilitychange', this.onVisibilityChange);
  }

  // ---- session load ----

  /** The stored session, refreshed first when it is within the expiry margin. */
  async load(): Promise<SessionResult> {
    const stored = this.readStored();
    if (stored === null) return { session: null, error: null };
    if (!isSession(stored)) {
      await this.remove();
      return { session: null, error: null };
    }
    if (msUntilExpiry(stored, this.deps.now()) >= EXPIRY_MARGIN_MS) {
      return { session: stored, error: null };
    }
    const refreshed = await this.refresh(stored.refresh_token);
    if (!refreshed.error) return refreshed;
    // Offline near expiry: the old access token still works until it expires.
    const now = this.readStored();
    if (
      msUntilExpiry(stored, this.deps.now()) > 0 &&
      isSession(now) &&
      now.refresh_token === stored.refresh_token
    ) {
      return { session: stored, error: null };
    }
    return { session: null, error: refreshed.error };
  }

  // ---- refresh ----

  refresh(refreshToken: string | null | undefined): Promise<SessionResult> {
    if (!refreshToken) return Promise.resolve({ session: null, error: sessionMissingError() });
    if (this.refreshInFlight) return this.refreshInFlight;
    const failure = this.lastFailure;
    if (
      failure &&
      failure.token === refreshToken &&
      this.deps.now() - failure.at < FAILED_REFRESH_COOL_DOWN_MS
    ) {
      return Promise.resolve({ session: null, error: failure.error });
    }
    const run = this.runRefresh(refreshToken).finally(() => {
      if (this.refreshInFlight === run) this.refreshInFlight = null;
    });
    this.refreshInFlight = run;
    return run;
  }

  private async runRefresh(refreshToken: string): Promise<SessionResult> {
    const removalsBefore = this.removals;
    let answer: unknown;
    try {
      answer = await this.requestWithRetries(refreshToken);
    } catch (thrown) {
      const error = asBackendError(thrown);
      await this.refreshFailed(refreshToken, error);
      return { session: null, error };
    }
    const session = sessionFromAnswer(answer, this.deps.now());
    if (!session) {
      const error = sessionMissingError();
      await this.refreshFailed(refreshToken, error);
      return { session: null, error };
    }

    const current = this.readStored();
    if (
      this.removals !== removalsBefore ||
      !isSession(current) ||
      current.refresh_token !== refreshToken
    ) {
      return { session: null, error: discardedError() };
    }
    const removalsAtStore = this.removals;
    this.writeSession(session);
    if (this.removals !== removalsAtStore) {
      await this.remove();
      return { session: null, error: discardedError() };
    }
    this.lastFailure = null;
    await this.emit('TOKEN_REFRESHED', session);
    return { session, error: null };
  }

  private async requestWithRetries(refreshToken: string): Promise<unknown> {
    const startedAt = this.deps.now();
    for (let attempt = 0; ; attempt++) {
      if (attempt > 0) await this.sleep(FIRST_RETRY_WAIT_MS * 2 ** (attempt - 1));
      try {
        return await this.deps.connection.authRequest({
          method: 'POST',
          path: '/token',
          query: { grant_type: 'refresh_token' },
          body: { refresh_token: refreshToken },
        });
      } catch (error) {
        const nextWait = FIRST_RETRY_WAIT_MS * 2 ** attempt;
        const inWindow = this.deps.now() - startedAt + nextWait < RETRY_WINDOW_MS;
        if (!isRetryableError(error) || !inWindow) throw error;
      }
    }
  }

  private async refreshFailed(refreshToken: string, error: BackendError): Promise<void> {
    if (!isRetryableError(error)) {
      const stored = this.readStored();
      const stillValid = isSession(stored) && msUntilExpiry(stored, this.deps.now()) > 0;
      if (!stillValid && stored !== null) await this.remove();
    }
    this.lastFailure = { token: refreshToken, at: this.deps.now(), error };
  }

  // ---- storage ----

  private readStored(): unknown {
    return this.deps.storage.read(this.deps.keys.session);
  }

  private writeSession(session: Session): void {
    this.deps.storage.write(this.deps.keys.session, session);
  }

  /** Stores a session that a sign-in produced and announces it. */
  async signedIn(session: Session): Promise<void> {
    this.writeSession(session);
    await this.emit('SIGNED_IN', session);
  }

  /** Removes the session and everything stored with it, then emits SIGNED_OUT. */
  async remove(): Promise<void> {
    this.removals += 1;
    const { storage, keys } = this.deps;
    storage.remove(keys.session);
    storage.remove(keys.verifier);
    storage.remove(keys.user);
    this.lastFailure = null;
    await this.emit('SIGNED_OUT', null);
  }

  readVerifier(): string | null {
    const value = this.deps.storage.read(this.deps.keys.verifier);
    return typeof value === 'string' && value !== '' ? value : null;
  }

  writeVerifier(verifier: string): void {
    this.deps.storage.write(this.deps.keys.verifier, verifier);
  }

  removeVerifier(): void {
    this.deps.storage.remove(this.deps.keys.verifier);
  }

  sleep(ms: number): Promise<void> {
    return new Promise((resolve) => void this.deps.timers.setTimeout(resolve, ms));
  }
}

function discardedError(): BackendError {
  return new BackendError('discarded', DISCARDED_REFRESH_MESSAGE, 409);
}
