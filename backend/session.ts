// The session as the authentication service answers it. It is kept whole:
// members we don't read are stored and handed on unchanged.

export type User = { id: string; email?: string; [member: string]: unknown };

export type Session = {
  access_token: string;
  refresh_token: string;
  expires_in: number;
  /** Unix seconds at which the access token expires. */
  expires_at: number;
  token_type?: string;
  user: User;
  [member: string]: unknown;
};

export type SessionEvent = 'INITIAL_SESSION' | 'SIGNED_IN' | 'TOKEN_REFRESHED' | 'SIGNED_OUT';

export function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** A stored value counts as a session only with these three members. */
export function isSession(value: unknown): value is Session {
  return (
    isRecord(value) && 'access_token' in value && 'refresh_token' in value && 'expires_at' in value
  );
}

export function isUser(value: unknown): value is User {
  return isRecord(value) && typeof value.id === 'string';
}

/**
 * The session carried by a token answer, or null when the answer holds none.
 * Answers without `expires_at` get one from our clock so that expiry checks
 * never see a missing value.
 */
export function sessionFromAnswer(body: unknown, nowMs: number): Session | null {
  if (!isRecord(body)) return null;
  if (typeof body.access_token !== 'string' || !body.access_token) return null;
  if (typeof body.refresh_token !== 'string' || !body.refresh_token) return null;
  if (typeof body.expires_in !== 'number') return null;
  const session = { ...body } as Session;
  if (typeof body.expires_at !== 'number') {
    session.expires_at = Math.round(nowMs / 1000) + body.expires_in;
  }
  return session;
}

/** Milliseconds until the access token expires (negative once it has). */
export function msUntilExpiry(session: Session, nowMs: number): number {
  return Number(session.expires_at) * 1000 - nowMs;
}
