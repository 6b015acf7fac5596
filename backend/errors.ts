// The one error type of every backend operation. Operations hand these back as
// values; only the constructor of BackendClient throws one (a configuration
// error must stop the UI before it draws anything).

export type BackendErrorKind =
  | 'api' // the service refused with a readable body
  | 'retryable' // no answer, an unreadable success body, or a server failure status
  | 'weak_password' // sign-up refused the password; `reasons` says why
  | 'session_missing' // no session to act on
  | 'pkce' // the PKCE verifier of a pending sign-in is gone
  | 'invalid_answer' // a success answer without the session or user it should carry
  | 'discarded' // a refresh answer arrived after the stored session changed
  | 'unknown' // an error status whose body isn't JSON
  | 'config' // the build-time settings are unusable
  | 'table' // table requests (rest/v1)
  | 'fetch'; // function requests that got no usable answer

export class BackendError extends Error {
  readonly kind: BackendErrorKind | string;
  /** HTTP status of the answer; 0 when no answer came. */
  readonly status: number;
  readonly code: string | null;
  details?: string;
  hint?: string;
  /** Only on weak-password errors. */
  reasons?: string[];

  constructor(
    kind: BackendErrorKind | string,
    message: string,
    status = 0,
    code: string | null = null,
    extra: { details?: string; hint?: string; reasons?: string[] } = {},
  ) {
    super(message);
    this.name = 'BackendError';
    this.kind = kind;
    this.status = status;
    this.code = code;
    if (extra.details !== undefined) this.details = extra.details;
    if (extra.hint !== undefined) this.hint = extra.hint;
    if (extra.reasons !== undefined) this.reasons = extra.reasons;
  }
}

export function isBackendError(value: unknown): value is BackendError {
  return value instanceof BackendError;
}

export function isRetryableError(value: unknown): value is BackendError {
  return isBackendError(value) && value.kind === 'retryable';
}

export function isSessionMissingError(value: unknown): value is BackendError {
  return isBackendError(value) && value.kind === 'session_missing';
}

export const SESSION_MISSING_MESSAGE = 'Auth session missing!';

export function sessionMissingError(): BackendError {
  return new BackendError('session_missing', SESSION_MISSING_MESSAGE, 400);
}

export function invalidAnswerError(): BackendError {
  return new BackendError('invalid_answer', 'Auth session or user missing', 500);
}

/** Wraps anything thrown below us (a callback, storage, crypto) without losing its text. */
export function asBackendError(value: unknown, kind: BackendErrorKind = 'unknown'): BackendError {
  if (isBackendError(value)) return value;
  const message = value instanceof Error ? value.message : String(value);
  return new BackendError(kind, message, 0);
}
