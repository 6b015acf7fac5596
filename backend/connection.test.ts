// @vitest-environment node
import { describe, expect, it } from 'vitest';
import { BackendClient } from './client';
import { Connection, endpointsFrom, readAuthAnswer } from './connection';
import { BackendError } from './errors';

const V2024 = { 'X-Supabase-Api-Version': '2024-01-01' };

function answer(status: number, body: string, headers: Record<string, string> = {}) {
  return new Response(body, { status, headers });
}

async function errorOf(response: Response): Promise<BackendError> {
  try {
    await readAuthAnswer(response);
  } catch (error) {
    return error as BackendError;
  }
  throw new Error('answer was read as a success');
}

describe('reading authentication answers', () => {
  it('gives the JSON body of a 2xx answer', async () => {
    expect(await readAuthAnswer(answer(200, '{"a":1}'))).toEqual({ a: 1 });
  });

  it.each([
    {
      name: 'unparsable 2xx body',
      response: () => answer(200, '<html>'),
      expected: { kind: 'retryable', status: 0 },
      messageLike: /JSON/,
    },
    ...[500, 503, 504, 520, 530].map((status) => ({
      name: `server failure ${status}`,
      response: () => answer(status, '{}'),
      expected: { kind: 'retryable', status },
      messageLike: new RegExp(`^The service is unavailable right now \\(HTTP ${status}\\)`),
    })),
    {
      name: '505 is an ordinary error',
      response: () => answer(505, '{"msg":"nope"}'),
      expected: { kind: 'api', status: 505, message: 'nope' },
    },
    {
      name: 'msg first',
      response: () => answer(400, '{"msg":"m","message":"x","error_description":"d","error":"e"}'),
      expected: { kind: 'api', status: 400, message: 'm' },
    },
    {
      name: 'then message',
      response: () => answer(400, '{"message":"x","error_description":"d","error":"e"}'),
      expected: { message: 'x' },
    },
    {
      name: 'then error_description',
      response: () => answer(400, '{"error_description":"d","error":"e"}'),
      expected: { message: 'd' },
    },
    { name: 'then error', response: () => answer(400, '{"error":"e"}'), expected: { message: 'e' } },
    {
      name: 'else the JSON text',
      response: () => answer(418, '{"x":[1]}'),
      expected: { kind: 'api', status: 418, message: '{"x":[1]}', code: null },
    },
    {
      name: 'error status with a body that is not JSON',
      response: () => answer(422, 'plain words'),
      expected: { kind: 'unknown', status: 422 },
      messageLike: /JSON/,
    },
    {
      name: 'code from `code` with API version 2024-01-01',
      response: () => answer(400, '{"code":"new_code","error_code":"old_code","msg":"m"}', V2024),
      expected: { code: 'new_code' },
    },
    {
      name: 'code from `code` with a later API version',
      response: () =>
        answer(400, '{"code":"new_code","error_code":"old_code"}', { 'X-Supabase-Api-Version': '2025-06-30' }),
      expected: { code: 'new_code' },
    },
    {
      name: 'code from `error_code` before that version',
      response: () =>
        answer(400, '{"code":400,"error_code":"old_code"}', { 'X-Supabase-Api-Version': '2023-12-31' }),
      expected: { code: 'old_code' },
    },
    {
      name: 'code from `error_code` without the header',
      response: () => answer(400, '{"code":400,"error_code":"old_code"}'),
      expected: { code: 'old_code' },
    },
    {
      name: 'weak password with its reasons',
      response: () =>
        answer(
          422,
          '{"code":"weak_password","msg":"Password is too weak","weak_password":{"reasons":["length","characters"]}}',
          V2024,
        ),
      expected: {
        kind: 'weak_password',
        status: 422,
        code: 'weak_password',
        message: 'Password is too weak',
        reasons: ['length', 'characters'],
      },
    },
    {
      name: 'session_not_found',
      response: () => answer(403, '{"code":"session_not_found","msg":"Session from session_id claim in JWT does not exist"}', V2024),
      expected: { kind: 'session_missing', status: 400, message: 'Auth session missing!' },
    },
  ])('$name', async ({ response, expected, messageLike }) => {
    const error = await errorOf(response());
    expect(error).toBeInstanceOf(BackendError);
    expect(error).toMatchObject(expected);
    if (messageLike) expect(error.message).toMatch(messageLike);
  });

  it('turns a request that got no answer into a retryable error with the HTTP layer text', async () => {
    const connection = new Connection(endpointsFrom('http://h.example', 'k'), 'k', async () => {
      throw new TypeError('Load failed');
    });
    await expect(connection.authRequest({ method: 'POST', path: '/logout' })).rejects.toMatchObject({
      kind: 'retryable',
      status: 0,
      message: 'Load failed',
    });
  });
});

describe('settings', () => {
  it.each([
    { backendUrl: '', anonKey: 'k', problem: /backendUrl is empty/ },
    { backendUrl: 'ftp://h.example', anonKey: 'k', problem: /must begin with http/ },
    { backendUrl: '127.0.0.1:54321', anonKey: 'k', problem: /must begin with http/ },
    { backendUrl: 'http://', anonKey: 'k', problem: /not a valid URL/ },
    { backendUrl: 'https://exa mple.com', anonKey: 'k', problem: /not a valid URL/ },
    { backendUrl: 'https://h.example', anonKey: '', problem: /backendAnonKey is empty/ },
  ])('refuses $backendUrl / "$anonKey"', ({ backendUrl, anonKey, problem }) => {
    let thrown: unknown;
    try {
      new BackendClient({ backendUrl, backendAnonKey: anonKey }, { fetch: async () => new Response() });
    } catch (error) {
      thrown = error;
    }
    expect(thrown).toBeInstanceOf(BackendError);
    expect(thrown).toMatchObject({ kind: 'config' });
    expect((thrown as Error).message).toMatch(problem);
  });

  it.each([
    {
      url: 'http://127.0.0.1:54321',
      auth: 'http://127.0.0.1:54321/auth/v1',
      rest: 'http://127.0.0.1:54321/rest/v1',
      functions: 'http://127.0.0.1:54321/functions/v1',
      label: '127',
    },
    {
      url: 'HTTPS://proj-ref.example.com/',
      auth: 'https://proj-ref.example.com/auth/v1',
      rest: 'https://proj-ref.example.com/rest/v1',
      functions: 'https://proj-ref.example.com/functions/v1',
      label: 'proj-ref',
    },
    {
      url: 'https://gateway.example.com/project',
      auth: 'https://gateway.example.com/project/auth/v1',
      rest: 'https://gateway.example.com/project/rest/v1',
      functions: 'https://gateway.example.com/project/functions/v1',
      label: 'gateway',
    },
    {
      url: 'http://localhost:8000',
      auth: 'http://localhost:8000/auth/v1',
      rest: 'http://localhost:8000/rest/v1',
      functions: 'http://localhost:8000/functions/v1',
      label: 'localhost',
    },
  ])('derives the endpoints of $url', ({ url, auth, rest, functions, label }) => {
    expect(endpointsFrom(url, 'k')).toEqual({
      backendUrl: url,
      authUrl: auth,
      restUrl: rest,
      functionsUrl: functions,
      hostLabel: label,
    });
  });
});
