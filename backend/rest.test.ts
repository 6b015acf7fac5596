import { describe, expect, it } from 'vitest';
import { compactColumns, formEncode, readAnswer, retryAfterMs, sendTableRequest, readRequest, insertRequest, type TableRequest } from './rest';
import { BASE_HEADERS, fakeConnection, json, noAnswer, text } from './testing/fake_rest_connection';

describe('form encoding of query values', () => {
  it.each([
    ['AZaz09*-._', 'AZaz09*-._'],
    ['plan, billing_cycle', 'plan%2C+billing_cycle'],
    ['assistants(id,name)', 'assistants%28id%2Cname%29'],
    ['&=+?/#%~!\'"', '%26%3D%2B%3F%2F%23%25%7E%21%27%22'],
    ['é', '%C3%A9'],
    ['日本', '%E6%97%A5%E6%9C%AC'],
    ['😀', '%F0%9F%98%80'],
    ['a\tb\nc', 'a%09b%0Ac'],
    ['', ''],
  ])('%j travels as %j', (value, wire) => {
    expect(formEncode(value)).toBe(wire);
  });
});

describe('column lists', () => {
  it.each([
    ['plan, billing_cycle, full_name', 'plan,billing_cycle,full_name'],
    [' id ,\n\ttitle ', 'id,title'],
    ['id, "full name", "a , b"', 'id,"full name","a , b"'],
    ['assistants( id, name )', 'assistants(id,name)'],
  ])('%j becomes %j', (columns, compact) => {
    expect(compactColumns(columns)).toBe(compact);
  });
});

describe('reading an answer', () => {
  it.each([
    ['2xx with an empty body is no data', 201, '', { data: null }],
    ['2xx JSON array is the rows', 200, '[{"id":"a"}]', { data: [{ id: 'a' }] }],
    ['2xx JSON object is the row', 200, '{"id":"a","n":null}', { data: { id: 'a', n: null } }],
    ['404 with a JSON array is no rows', 404, '[]', { data: [] }],
    ['404 with an empty body is no data', 404, '', { data: null }],
  ])('%s', (_name, status, body, expected) => {
    expect(readAnswer(status, body)).toEqual({ ...expected, error: null });
  });

  it.each([
    ['2xx that is not JSON', 200, '<html>oops</html>', { message: '<html>oops</html>', status: 200, details: '', hint: '', code: '' }],
    ['404 that is not JSON', 404, 'Not Found', { message: 'Not Found', status: 404 }],
    [
      'an error record',
      406,
      '{"code":"PGRST116","details":"The result contains 0 rows","hint":null,"message":"Cannot coerce the result to a single JSON object"}',
      { message: 'Cannot coerce the result to a single JSON object', status: 406, details: 'The result contains 0 rows', hint: '', code: 'PGRST116' },
    ],
    ['403 with a record without a message', 403, '{"code":"42501"}', { message: '{"code":"42501"}', status: 403, code: '42501' }],
    ['500 with a JSON text', 500, '"boom"', { message: '"boom"', status: 500 }],
  ])('%s is an error', (_name, status, body, expected) => {
    const result = readAnswer(status, body);
    expect(result.data).toBeNull();
    expect(result.error).toMatchObject({ kind: 'table', ...expected });
  });

  it.each([
    ['a list read with no data has no rows', '', 'rows', { data: [], error: null }],
    ['a list read answered with a record', '{"id":"a"}', 'rows', { data: null, error: { message: 'The answer holds no list of rows' } }],
    ['a one-row request with no data', '', 'row', { data: null, error: { message: 'The answer holds no row', status: 200 } }],
    ['a one-row request answered with a list', '[{"id":"a"}]', 'row', { data: null, error: { message: 'The answer holds no row' } }],
  ] as const)('%s', (_name, body, expects, expected) => {
    expect(readAnswer(200, body, expects)).toMatchObject(expected);
  });
});

describe('Retry-After', () => {
  it.each([
    ['2', 2000],
    [' 3 ', 3000],
    ['0', 0],
    ['1.5', 1500],
    ['soon', 0],
    ['Wed, 21 Oct 2026 07:28:00 GMT', 0],
    ['-1', 0],
    ['', 0],
  ])('%j waits %i ms', (header, ms) => {
    expect(retryAfterMs(header)).toBe(ms);
  });
});

const GET_CHATS = readRequest({ table: 'quorvnest_chats', columns: 'id', order: { column: 'created_at', ascending: false } });
const POST_TASK = insertRequest('tasks', { title: 't' }, false);
const PATCH: TableRequest = { method: 'PATCH', path: 'assistants?id=eq.a', headers: {}, body: '{}' };
const DELETE: TableRequest = { method: 'DELETE', path: 'tasks?id=eq.a', headers: {} };

describe('sending a request', () => {
  it('puts the base headers, the bearer token and the request headers on the wire', async () => {
    const fake = fakeConnection([json(200, [])]);
    await sendTableRequest(fake.connection, GET_CHATS);
    expect(fake.requests).toEqual([
      {
        url: 'http://127.0.0.1:54321/rest/v1/quorvnest_chats?select=id&order=created_at.desc',
        method: 'GET',
        headers: { ...BASE_HEADERS, Authorization: 'Bearer user-token', 'Accept-Profile': 'public' },
        body: undefined,
      },
    ]);
  });

  it('falls back to the anonymous key without a session', async () => {
    const fake = fakeConnection([json(200, [])], { session: null });
    await sendTableRequest(fake.connection, GET_CHATS);
    expect(fake.requests[0].headers.Authorization).toBe('Bearer anon-key');
  });

  it('repeats a read answered 503 with Retry-After after that many seconds, counting the repetition', async () => {
    const fake = fakeConnection([text(503, 'busy', { 'Retry-After': '2' }), json(200, [{ id: 'c1' }])]);
    const result = await sendTableRequest(fake.connection, GET_CHATS);
    expect(result).toEqual({ data: [{ id: 'c1' }], error: null });
    expect(fake.log).toEqual(['GET', 'sleep 2000', 'GET']);
    expect(fake.requests[0].headers).not.toHaveProperty('X-Retry-Count');
    expect(fake.requests[1].headers['X-Retry-Count']).toBe('1');
    // each repetition is its own request, with its own session load
    expect(fake.sessionLoads()).toBe(2);
  });

  it('repeats a read that got no answer after 1, 2 and 4 s, then gives the status-0 error', async () => {
    const fake = fakeConnection([noAnswer(), noAnswer(), noAnswer(), noAnswer()]);
    const result = await sendTableRequest(fake.connection, GET_CHATS);
    expect(fake.log).toEqual(['GET', 'sleep 1000', 'GET', 'sleep 2000', 'GET', 'sleep 4000', 'GET']);
    expect(fake.requests.map((r) => r.headers['X-Retry-Count'])).toEqual([undefined, '1', '2', '3']);
    expect(result.data).toBeNull();
    expect(result.error).toMatchObject({ status: 0, message: 'TypeError: fetch failed', hint: '', code: '' });
    expect(result.error?.details).toContain('other side closed');
  });

  it.each([
    ['503 without Retry-After backs off like a lost answer', [text(503, ''), text(503, ''), json(200, [])], ['GET', 'sleep 1000', 'GET', 'sleep 2000', 'GET']],
    ['520 is repeated like 503', [text(520, '', { 'Retry-After': '1' }), json(200, [])], ['GET', 'sleep 1000', 'GET']],
    ['a Retry-After that is not a number means no wait', [text(503, '', { 'Retry-After': 'later' }), json(200, [])], ['GET', 'sleep 0', 'GET']],
    ['a lost answer and then a 503 share the count', [noAnswer(), text(503, '', { 'Retry-After': '3' }), json(200, [])], ['GET', 'sleep 1000', 'GET', 'sleep 3000', 'GET']],
    ['500 is final', [json(500, { message: 'x' })], ['GET']],
    ['502 is final', [text(502, 'Bad Gateway')], ['GET']],
  ])('%s', async (_name, script, log) => {
    const fake = fakeConnection(script);
    await sendTableRequest(fake.connection, GET_CHATS);
    expect(fake.log).toEqual(log);
  });

  it('stops after three repetitions of a 503 and reads the last answer as the error', async () => {
    const busy = (n: number) => json(503, { message: `busy ${n}`, code: 'PGRST000' }, { 'Retry-After': '0' });
    const fake = fakeConnection([busy(0), busy(1), busy(2), busy(3), json(200, [])]);
    const result = await sendTableRequest(fake.connection, GET_CHATS);
    expect(fake.requests).toHaveLength(4);
    expect(result.error).toMatchObject({ status: 503, message: 'busy 3', code: 'PGRST000' });
  });

  it.each([
    ['POST', POST_TASK],
    ['PATCH', PATCH],
    ['DELETE', DELETE],
  ])('%s is sent once, whether answered 503 or not at all', async (_method, request) => {
    const busy = fakeConnection([text(503, '{"message":"busy"}', { 'Retry-After': '1' }), json(201, [])]);
    expect((await sendTableRequest(busy.connection, request)).error).toMatchObject({ status: 503, message: 'busy' });
    expect(busy.log).toEqual([request.method]);

    const lost = fakeConnection([noAnswer(), json(201, [])]);
    expect((await sendTableRequest(lost.connection, request)).error).toMatchObject({ status: 0 });
    expect(lost.log).toEqual([request.method]);
  });

  it('turns a failing session load into an error value, never a rejection', async () => {
    const fake = fakeConnection([]);
    fake.connection.loadSessionForRequest = async () => {
      throw new Error('storage unavailable');
    };
    const result = await sendTableRequest(fake.connection, POST_TASK);
    expect(result.error).toMatchObject({ status: 0, message: 'Error: storage unavailable' });
  });
});
