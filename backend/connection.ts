// Endpoints, headers and the reading of authentication answers. Every request
// to auth/v1 goes through `authRequest`, so the headers and the error rules
// live in one place.
import { BackendError, sessionMissingError } from './errors';
import { isRecord } from './session';

export const CLIENT_INFO = 'quorvel-client/0.1.2; runtime=web';
export const AUTH_API_VERSION = '2024-01-01';
export const API_VERSION_HEADER = 'X-Supabase-Api-Version';
export const JSON_CONTENT_TYPE = 'application/json;charset=UTF-8';

export type FetchFn = (input: string, init: RequestInit) => Promise<Response>;

export type Endpoints = {
  /** The configured URL, as given. */
  backendUrl: string;
  authUrl: string;
  restUrl: string;
  functionsUrl: string;
  /** The first label of the backend's host name; storage keys are built from it. */
  hostLabel: string;
};

/** Checks the two build-time settings; a bad one is a configuration error. */
export function endpointsFrom(backendUrl: string, anonKey: string): Endpoints {
  if (!backendUrl) throw configError('backendUrl is empty');
  if (!/^https?:\/\//i.test(backendUrl)) {
    throw configError(`backendUrl must begin with http:// or https:// (got "${backendUrl}")`);
  }
  let base: URL;
  try {
    base = new URL(backendUrl.endsWith('/') ? backendUrl : `${backendUrl}/`);
  } catch {
    throw configError(`backendUrl is not a valid URL (got "${backendUrl}")`);
  }
  if (!anonKey) throw configError('backendAnonKey is empty');
  const join = (path: string) => new URL(path, base).href;
  return {
    backendUrl,
    authUrl: join('auth/v1'),
    restUrl: join('rest/v1'),
    functionsUrl: join('functions/v1'),
    hostLabel: base.hostname.split('.')[0] ?? '',
  };
}

function configError(detail: string): BackendError {
  return new BackendError('config', `Backend configuration error: ${detail}`, 0);
}

export type AuthRequest = {
  method: 'GET' | 'POST';
  /** Under auth/v1, beginning with a slash. */
  path: string;
  query?: Record<string, string>;
  body?: unknown;
  /** Makes the request as the user; otherwise it carries the anonymous key. */
  accessToken?: string;
  /** Leave a success answer's body unread (sign-out). */
  ignoreBody?: boolean;
};

export class Connection {
  constructor(
    readonly endpoints: Endpoints,
    readonly anonKey: string,
    private readonly fetchFn: FetchFn,
  ) {}

  fetch(input: string, init: RequestInit): Promise<Response> {
    return this.fetchFn(input, init);
  }

  baseHeaders(): Record<string, string> {
    return { apikey: this.anonKey, 'X-Client-Info': CLIENT_INFO };
  }

  /** Resolves with the parsed body; rejects with a BackendError. */
  async authRequest(request: AuthRequest): Promise<unknown> {
    const query = request.query ? `?${new URLSearchParams(request.query).toString()}` : '';
    const url = `${this.endpoints.authUrl}${request.path}${query}`;
    const headers: Record<string, string> = {
      ...this.baseHeaders(),
      Authorization: `Bearer ${request.accessToken ?? this.anonKey}`,
      [API_VERSION_HEADER]: AUTH_API_VERSION,
    };
    if (request.method === 'POST') headers['Content-Type'] = JSON_CONTENT_TYPE;
    const init: RequestInit = { method: request.method, headers };
    if (request.body !== undefined) init.body = JSON.stringify(request.body);

    let response: Response;
    try {
      response = await this.fetchFn(url, init);
    } catch (error) {
      throw new BackendError('retryable', failureText(error), 0);
    }
    return readAuthAnswer(response, request.ignoreBody ?? false);
  }
}

function failureText(error: unknown): string {
  return error instanceof Error ? error.message : String(error);
}

export function isServerFailureStatus(status: number): boolean {
  return (status >= 500 && status <= 504) || (status >= 520 && status <= 530);
}

export function serverFailureText(status: number): string {
  return `The service is unavailable right now (HTTP ${status}). Please try again.`;
}

/** Turns an authentication answer into its JSON body or the BackendError it stands for. */
export async function readAuthAnswer(response: Response, ignoreBody = false): Promise<unknown> {
  const status = response.status;
  if (status >= 200 && status < 300) {
    if (ignoreBody) return null;
    try {
      return await response.json();
    } catch (error) {
      throw new BackendError('retryable', failureText(error), 0);
    }
  }
  if (isServerFailureStatus(status)) {
    throw new BackendError('retryable', serverFailureText(status), status);
  }
  let body: unknown;
  try {
    body = await response.json();
  } catch (error) {
    throw new BackendError('unknown', failureText(error), status);
  }
  const record = isRecord(body) ? body : {};
  const message =
    firstText(record.msg, record.message, record.error_description, record.error) ??
    JSON.stringify(body);
  const code = codeOf(record, response.headers.get(API_VERSION_HEADER));
  if (code === 'weak_password') {
    const weak = isRecord(record.weak_password) ? record.weak_password : {};
    const reasons = Array.isArray(weak.reasons) ? weak.reasons.map(String) : [];
    throw new BackendError('weak_password', message, status, code, { reasons });
  }
  if (code === 'session_not_found') throw sessionMissingError();
  throw new BackendError('api', message, status, code);
}

function firstText(...values: unknown[]): string | null {
  for (const value of values) if (typeof value === 'string' && value !== '') return value;
  return null;
}

// Answers of API version 2024-01-01 and later name the code `code`; older
// ones use `error_code` (and may put the HTTP status in `code`).
function codeOf(body: Record<string, unknown>, versionHeader: string | null): string | null {
  const raw = apiVersionAtLeast(versionHeader, AUTH_API_VERSION) ? body.code : body.error_code;
  if (raw === undefined || raw === null) return null;
  return String(raw);
}

export function apiVersionAtLeast(header: string | null, date: string): boolean {
  const match = /^\s*(\d{4}-\d{2}-\d{2})\s*$/.exec(header ?? '');
  if (!match || Number.isNaN(Date.parse(`${match[1]}T00:00:00Z`))) return false;
  return match[1]! >= date;
}
