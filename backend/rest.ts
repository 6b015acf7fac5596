// The table-request layer: turns a table, columns, equality filters, an
// order and a limit into one request of the service's REST interface, and
// its answer into rows or an error value. Requests are independent; nothing
// is kept between them.
import { BackendError } from './errors';
import { isRecord } from './session';

export type Result<T> = { data: T; error: null } | { data: null; error: BackendError };

// What this layer needs from the client. BackendClient satisfies it; unit
// tests hand in a plain object with a fake fetch and fake timers.
export interface RestConnection {
  // endpoint bases without a trailing slash, derived once by the client
  readonly restUrl: string;
  readonly functionsUrl: string;
  readonly anonKey: string;
  fetch(input: string, init: RequestInit): Promise<Response>;
  baseHeaders(): Record<string, string>;
  loadSessionForRequest(): Promise<{ access_token: string } | null>;
  sleep(ms: number): Promise<void>;
}

export type Filter = readonly [column: string, value: string];

export interface ReadSpec {
  table: string;
  columns: string;
  filters?: readonly Filter[];
  order?: { column: string; ascending: boolean };
  limit?: number;
  single?: boolean;
}

export interface TableRequest {
  method: 'GET' | 'POST' | 'PATCH' | 'DELETE';
  // table name and encoded query, relative to rest/v1/
  path: string;
  headers: Record<string, string>;
  body?: string;
  // What the caller is promised: one row (a one-row read, a row-returning
  // insert), a list of rows (any other read), or nothing in particular.
  expects?: 'row' | 'rows';
}

const SINGLE_ROW = 'application/vnd.pgrst.object+json';
const MAX_REPETITIONS = 3;

// Form encoding: ASCII letters, digits and `*-._` stay, a blank becomes `+`,
// every other UTF-8 byte becomes %XX. Written out by hand so the wire form
// doesn't depend on the web view's URL implementation.
export function formEncode(text: string): string {
  let out = '';
  for (const byte of new TextEncoder().encode(text)) {
    const c = String.fromCharCode(byte);
    if (/[A-Za-z0-9*\-._]/.test(c)) out += c;
    else if (byte === 0x20) out += '+';
    else out += '%' + byte.toString(16).toUpperCase().padStart(2, '0');
  }
  return out;
}

// Blanks between column names carry no meaning, but inside a double-quoted
// name they are part of it.
export function compactColumns(columns: string): string {
  let quoted = false;
  let out = '';
  for (const c of columns) {
    if (c === '"') quoted = !quoted;
    if (!quoted && /\s/.test(c)) continue;
    out += c;
  }
  return out;
}

function withQuery(table: string, params: readonly (readonly [string, string])[]): string {
  if (params.length === 0) return table;
  return table + '?' + params.map(([k, v]) => `${formEncode(k)}=${formEncode(v)}`).join('&');
}

function filterParams(filters: readonly Filter[] = []): [string, string][] {
  return filters.map(([column, value]) => [column, `eq.${value}`]);
}

export function readRequest(read: ReadSpec): TableRequest {
  const params: [string, string][] = [['select', compactColumns(read.columns)], ...filterParams(read.filters)];
  if (read.order) params.push(['order', `${read.order.column}.${read.order.ascending ? 'asc' : 'desc'}`]);
  if (read.limit !== undefined) params.push(['limit', String(read.limit)]);
  const headers: Record<string, string> = { 'Accept-Profile': 'public' };
  if (!read.single) return { method: 'GET', path: withQuery(read.table, params), headers, expects: 'rows' };
  return { method: 'GET', path: withQuery(read.table, params), headers: { ...headers, Accept: SINGLE_ROW }, expects: 'row' };
}

const WRITE_HEADERS = { 'Content-Profile': 'public', 'Content-Type': 'application/json' };

export function insertRequest(table: string, record: object, returnRow: boolean): TableRequest {
  if (!returnRow) {
    return { method: 'POST', path: table, headers: { ...WRITE_HEADERS }, body: JSON.stringify(record) };
  }
  return {
    method: 'POST',
    path: withQuery(table, [['select', '*']]),
    headers: { ...WRITE_HEADERS, Accept: SINGLE_ROW, Prefer: 'return=representation' },
    body: JSON.stringify(record),
    expects: 'row',
  };
}

export function updateRequest(table: string, values: object, filters: readonly Filter[]): TableRequest {
  return {
    method: 'PATCH',
    path: withQuery(table, filterParams(filters)),
    headers: { ...WRITE_HEADERS },
    body: JSON.stringify(values),
  };
}

export function deleteRequest(table: string, filters: readonly Filter[]): TableRequest {
  return { method: 'DELETE', path: withQuery(table, filterParams(filters)), headers: { ...WRITE_HEADERS } };
}

function text(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

function tableError(status: number, message: string, details = '', hint = '', code = ''): BackendError {
  return new BackendError('table', message, status, code, { details, hint });
}

function parseJson(body: string): { ok: true; value: unknown } | { ok: false } {
  try {
    return { ok: true, value: JSON.parse(body) };
  } catch {
    return { ok: false };
  }
}

// Turns a received answer into data or an error value.
export function readAnswer(status: number, body: string, expects?: 'row' | 'rows'): Result<unknown> {
  const result = readBody(status, body);
  if (result.error || expects === undefined) return result;
  // A read that found nothing (empty body, empty 404) has no rows.
  if (expects === 'rows' && result.data === null) return { data: [], error: null };
  // Handing a caller anything but the promised shape would only move the
  // failure into the screen; it is reported here, with the status.
  if (expects === 'row' && !isRecord(result.data)) {
    return { data: null, error: tableError(status, 'The answer holds no row') };
  }
  if (expects === 'rows' && !Array.isArray(result.data)) {
    return { data: null, error: tableError(status, 'The answer holds no list of rows') };
  }
  return result;
}

function readBody(status: number, body: string): Result<unknown> {
  if (status >= 200 && status <= 299) {
    if (body === '') return { data: null, error: null };
    const parsed = parseJson(body);
    if (!parsed.ok) return { data: null, error: tableError(status, body) };
    return { data: parsed.value, error: null };
  }
  // A 404 with an empty body or an array means "nothing there", not a fault.
  if (status === 404 && body === '') return { data: null, error: null };
  const parsed = parseJson(body);
  if (!parsed.ok) return { data: null, error: tableError(status, body) };
  if (status === 404 && Array.isArray(parsed.value)) return { data: [], error: null };
  const r = parsed.value;
  if (!isRecord(r)) return { data: null, error: tableError(status, body) };
  return {
    data: null,
    error: tableError(status, typeof r.message === 'string' ? r.message : body, text(r.details), text(r.hint), text(r.code)),
  };
}

// No answer came: the HTTP layer's own kind and text of the failure.
export function noAnswerError(failure: unknown): BackendError {
  let message: string;
  let details: string;
  if (failure instanceof Error) {
    message = `${failure.name}: ${failure.message}`;
    details = failure.stack ?? message;
    // fetch in Node hides the socket-level reason in `cause`
    const cause = (failure as { cause?: unknown }).cause;
    if (cause !== undefined) details += `\nCaused by: ${cause instanceof Error ? cause.stack ?? cause.message : String(cause)}`;
  } else {
    message = `Error: ${String(failure)}`;
    details = message;
  }
  return tableError(0, message, details);
}

// Seconds in a Retry-After header; anything that isn't a plain number (an
// HTTP date, garbage) counts as no wait.
export function retryAfterMs(value: string): number {
  const trimmed = value.trim();
  if (!/^\d+(\.\d+)?$/.test(trimmed)) return 0;
  return Number(trimmed) * 1000;
}

type Attempt = { answered: true; status: number; body: string; retryAfter: string | null } | { answered: false; failure: unknown };

async function attempt(conn: RestConnection, request: TableRequest, repetition: number): Promise<Attempt> {
  try {
    const session = await conn.loadSessionForRequest();
    const headers: Record<string, string> = {
      ...conn.baseHeaders(),
      Authorization: `Bearer ${session?.access_token ?? conn.anonKey}`,
      ...request.headers,
    };
    if (repetition > 0) headers['X-Retry-Count'] = String(repetition);
    const init: RequestInit = { method: request.method, headers };
    if (request.body !== undefined) init.body = request.body;
    const response = await conn.fetch(`${conn.restUrl}/${request.path}`, init);
    const body = await response.text();
    return { answered: true, status: response.status, body, retryAfter: response.headers.get('Retry-After') };
  } catch (failure) {
    return { answered: false, failure };
  }
}

// Sends one request and reads its answer. Reads are repeated (at most three
// times) when no answer comes or the service says it is briefly unavailable;
// writes are sent once, since repeating one could apply it twice.
export async function sendTableRequest(conn: RestConnection, request: TableRequest): Promise<Result<unknown>> {
  try {
    for (let repetition = 0; ; repetition++) {
      const result = await attempt(conn, request, repetition);
      let wait: number | null = null;
      if (request.method === 'GET' && repetition < MAX_REPETITIONS) {
        const backoff = 1000 * 2 ** repetition;
        if (!result.answered) wait = backoff;
        else if (result.status === 503 || result.status === 520) {
          wait = result.retryAfter === null ? backoff : retryAfterMs(result.retryAfter);
        }
      }
      if (wait === null) {
        if (!result.answered) return { data: null, error: noAnswerError(result.failure) };
        return readAnswer(result.status, result.body, request.expects);
      }
      await conn.sleep(wait);
    }
  } catch (failure) {
    // Only an injected dependency misbehaving gets here; still an error value.
    return { data: null, error: noAnswerError(failure) };
  }
}

export function readRows(conn: RestConnection, read: ReadSpec): Promise<Result<unknown>> {
  return sendTableRequest(conn, readRequest(read));
}

export function insertRow(conn: RestConnection, table: string, record: object, returnRow: boolean): Promise<Result<unknown>> {
  return sendTableRequest(conn, insertRequest(table, record, returnRow));
}

export function updateRows(conn: RestConnection, table: string, values: object, filters: readonly Filter[]): Promise<Result<unknown>> {
  return sendTableRequest(conn, updateRequest(table, values, filters));
}

export function deleteRows(conn: RestConnection, table: string, filters: readonly Filter[]): Promise<Result<unknown>> {
  return sendTableRequest(conn, deleteRequest(table, filters));
}
