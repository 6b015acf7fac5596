// A stand-in for BackendClient's request side: records every request and
// every wait, answers from a script, and never really sleeps.
import type { RestConnection } from '../rest';

export interface RecordedRequest {
  url: string;
  method: string;
  headers: Record<string, string>;
  body: string | undefined;
}

// A scripted answer: a Response, or an Error thrown as if no answer came.
export type Scripted = Response | Error | (() => Response | Error);

export const BASE_HEADERS = { apikey: 'anon-key', 'X-Client-Info': 'quorvel-test/0.0.0; runtime=web' };

export function fakeConnection(script: Scripted[], options: { session?: { access_token: string } | null } = {}) {
  const requests: RecordedRequest[] = [];
  // requests and waits in the order they happened, e.g. ['GET', 'sleep 2000', 'GET']
  const log: string[] = [];
  let sessionLoads = 0;
  const session = options.session === undefined ? { access_token: 'user-token' } : options.session;
  const connection: RestConnection = {
    restUrl: 'http://127.0.0.1:54321/rest/v1',
    functionsUrl: 'http://127.0.0.1:54321/functions/v1',
    anonKey: 'anon-key',
    baseHeaders: () => ({ ...BASE_HEADERS }),
    loadSessionForRequest: async () => {
      sessionLoads++;
      return session;
    },
    sleep: async (ms) => {
      log.push(`sleep ${ms}`);
    },
    fetch: async (url, init) => {
      requests.push({
        url,
        method: init.method ?? 'GET',
        headers: { ...(init.headers as Record<string, string>) },
        body: init.body as string | undefined,
      });
      log.push(init.method ?? 'GET');
      const next = script.shift();
      if (next === undefined) throw new Error(`unscripted request ${init.method} ${url}`);
      const answer = typeof next === 'function' ? next() : next;
      if (answer instanceof Error) throw answer;
      return answer;
    },
  };
  return { connection, requests, log, sessionLoads: () => sessionLoads };
}

export function json(status: number, value: unknown, headers: Record<string, string> = {}): Response {
  return new Response(JSON.stringify(value), { status, headers: { 'Content-Type': 'application/json; charset=utf-8', ...headers } });
}

export function text(status: number, body: string, headers: Record<string, string> = {}): Response {
  return new Response(body === '' && (status === 204 || status === 205) ? null : body, { status, headers });
}

export function noAnswer(): Error {
  return new TypeError('fetch failed', { cause: new Error('other side closed') });
}
