import { afterEach, describe, expect, it, vi } from 'vitest';
import { BackendClient } from './client';
import { memoryStorage } from './key_storage';
import * as tables from './tables';
import type { Result } from './tables';
import type { RestConnection } from './rest';
import { BASE_HEADERS, fakeConnection, json, text } from './testing/fake_rest_connection';

const USER = '5f1c2d3e-0000-4a4b-8c8d-123456789abc';
const REST = 'http://127.0.0.1:54321/rest/v1/';
const AUTH = { ...BASE_HEADERS, Authorization: 'Bearer user-token' };
const READ = { ...AUTH, 'Accept-Profile': 'public' };
const WRITE = { ...AUTH, 'Content-Profile': 'public', 'Content-Type': 'application/json' };
const ONE_ROW = 'application/vnd.pgrst.object+json';

type Call = (c: RestConnection) => Promise<Result<unknown>>;

// Every operation's exact request: method, URL with the encoded query,
// the whole header set and the body text.
const WIRE: [string, Call, string, string, Record<string, string>, string | undefined][] = [
  ['loadProfile', (c) => tables.loadProfile(c, USER), 'GET',
    `profiles?select=plan%2Cbilling_cycle%2Cfull_name&id=eq.${USER}`, { ...READ, Accept: ONE_ROW }, undefined],
  ['listOwnedAssistants', (c) => tables.listOwnedAssistants(c, USER), 'GET',
    `assistants?select=id%2Cname%2Cpurpose%2Ccategory%2Crole%2Cpersonality%2Ccontext%2Cowner_id%2Cstatus&owner_id=eq.${USER}&order=created_at.desc`, READ, undefined],
  ['updateAssistantKnowledge', (c) => tables.updateAssistantKnowledge(c, 'as-1', null), 'PATCH',
    'assistants?id=eq.as-1', WRITE, '{"context":null}'],
  ['updateAssistantSettings', (c) => tables.updateAssistantSettings(c, 'as-1', { category: 'Ops', purpose: null, personality: 'calm', role: 'Lead', name: 'Ava' }), 'PATCH',
    'assistants?id=eq.as-1', WRITE, '{"name":"Ava","role":"Lead","personality":"calm","purpose":null,"category":"Ops"}'],
  ['deleteAssistant', (c) => tables.deleteAssistant(c, 'as-1'), 'DELETE',
    'assistants?id=eq.as-1', WRITE, undefined],
  ['listWorkforceAssistants', (c) => tables.listWorkforceAssistants(c, USER), 'GET',
    `workforce_items?select=assistants%28id%2Cname%2Cpurpose%2Ccategory%2Crole%2Cpersonality%2Ccontext%2Cowner_id%29&user_id=eq.${USER}`, READ, undefined],
  ['listRecentTasks', (c) => tables.listRecentTasks(c, USER), 'GET',
    `tasks?select=id%2Ctitle%2Cstatus%2Coutput%2Cassistant_id%2Ccreated_at&user_id=eq.${USER}&order=created_at.desc&limit=50`, READ, undefined],
  ['createTask', (c) => tables.createTask(c, USER, 'as-1', 'Plan Q3 & café launch'), 'POST',
    'tasks', WRITE, `{"user_id":"${USER}","assistant_id":"as-1","title":"Plan Q3 & café launch"}`],
  ['deleteTask', (c) => tables.deleteTask(c, 'tk-9'), 'DELETE',
    'tasks?id=eq.tk-9', WRITE, undefined],
  ['listChats', (c) => tables.listChats(c), 'GET',
    'quorvnest_chats?select=id%2Ctitle%2Ccreated_at&order=created_at.desc', READ, undefined],
  ['createChat', (c) => tables.createChat(c, USER, 'Trip to Zürich?'), 'POST',
    'quorvnest_chats?select=*', { ...WRITE, Accept: ONE_ROW, Prefer: 'return=representation' }, `{"user_id":"${USER}","title":"Trip to Zürich?"}`],
  ['deleteChat', (c) => tables.deleteChat(c, 'ch-2'), 'DELETE',
    'quorvnest_chats?id=eq.ch-2', WRITE, undefined],
  ['listChatMessages', (c) => tables.listChatMessages(c, 'ch-2'), 'GET',
    'quorvnest_messages?select=role%2Ccontent&chat_id=eq.ch-2&order=created_at.asc', READ, undefined],
  ['addChatMessage', (c) => tables.addChatMessage(c, 'ch-2', 'assistant', 'Hi "there"\n'), 'POST',
    'quorvnest_messages', WRITE, '{"chat_id":"ch-2","role":"assistant","content":"Hi \\"there\\"\\n"}'],
];

function okAnswer(method: string, headers: Record<string, string>): Response {
  if (headers.Accept === ONE_ROW) return json(method === 'GET' ? 200 : 201, { id: 'x' });
  return method === 'GET' ? json(200, []) : text(204, '');
}

describe('the request of each operation', () => {
  it.each(WIRE)('%s', async (_name, call, method, path, headers, body) => {
    const fake = fakeConnection([okAnswer(method, headers)]);
    const result = await call(fake.connection);
    expect(result.error).toBeNull();
    expect(fake.requests).toEqual([{ url: REST + path, method, headers, body }]);
  });

  it('encodes identifiers by the query rule', async () => {
    const fake = fakeConnection([json(200, [])]);
    await tables.listChatMessages(fake.connection, 'a b&c=d/é');
    expect(fake.requests[0].url).toBe(`${REST}quorvnest_messages?select=role%2Ccontent&chat_id=eq.a+b%26c%3Dd%2F%C3%A9&order=created_at.asc`);
  });

  it('carries a task title only in the JSON body, never in the query', async () => {
    const title = 'Draft Q3 plan & budget for Zoë’s café';
    const fake = fakeConnection([text(201, '')]);
    expect(await tables.createTask(fake.connection, USER, 'as-1', title)).toEqual({ data: null, error: null });
    expect(fake.requests[0].url).toBe(`${REST}tasks`);
    expect(JSON.parse(fake.requests[0].body!).title).toBe(title);
  });
});

const assistant = (id: string) => ({ id, name: id, purpose: null, category: null, role: null, personality: null, context: null, owner_id: 'o' });

describe('what the operations give back', () => {
  it('unwraps workforce items in row order and leaves out deleted assistants', async () => {
    const fake = fakeConnection([json(200, [{ assistants: assistant('a') }, { assistants: null }, { assistants: assistant('c') }])]);
    expect(await tables.listWorkforceAssistants(fake.connection, USER)).toEqual({ data: [assistant('a'), assistant('c')], error: null });
  });

  it('gives the created chat as one record', async () => {
    const chat = { id: 'ch-1', user_id: USER, title: 'Hello', created_at: '2026-01-01T00:00:00Z' };
    const fake = fakeConnection([json(201, chat)]);
    expect(await tables.createChat(fake.connection, USER, 'Hello')).toEqual({ data: chat, error: null });
  });

  it('reports a missing profile row as an error, not an empty profile', async () => {
    const fake = fakeConnection([
      json(406, { code: 'PGRST116', details: 'The result contains 0 rows', hint: null, message: 'Cannot coerce the result to a single JSON object' }),
    ]);
    const result = await tables.loadProfile(fake.connection, USER);
    expect(result.data).toBeNull();
    expect(result.error).toMatchObject({ status: 406, code: 'PGRST116' });
  });

  it.each([
    ['an empty 404', text(404, '')],
    ['a 404 with an array', json(404, [])],
    ['an empty 200', text(200, '')],
  ])('gives a list read answered with %s no rows', async (_name, answer) => {
    const fake = fakeConnection([answer]);
    expect(await tables.listChats(fake.connection)).toEqual({ data: [], error: null });
  });

  it('gives a plain insert answered with an empty body no data and no error', async () => {
    const fake = fakeConnection([text(201, '')]);
    expect(await tables.addChatMessage(fake.connection, 'ch-1', 'user', 'hi')).toEqual({ data: null, error: null });
  });

  it('passes row values on as received', async () => {
    const rows = [{ id: 't1', title: 'x', status: 'in_progress', output: null, assistant_id: 'a', created_at: '2026-01-02', extra: { n: 1 } }];
    const fake = fakeConnection([json(200, rows)]);
    expect(await tables.listRecentTasks(fake.connection, USER)).toEqual({ data: rows, error: null });
  });

  it('gives an error value, not a rejection, for a workforce answer that is not a list', async () => {
    const fake = fakeConnection([json(200, { assistants: assistant('a') })]);
    const result = await tables.listWorkforceAssistants(fake.connection, USER);
    expect(result.data).toBeNull();
    expect(result.error).toMatchObject({ kind: 'table', status: 200 });
  });
});

describe('through the real client with fake timers', () => {
  afterEach(() => vi.useRealTimers());

  it('repeats a read answered 503 only once Retry-After has passed, with the session token', async () => {
    vi.useFakeTimers({ now: Date.UTC(2026, 0, 1) });
    const session = { access_token: 'stored-token', refresh_token: 'r', expires_in: 3600, expires_at: Date.UTC(2026, 0, 1) / 1000 + 3600, user: { id: USER } };
    const storage = memoryStorage();
    storage.setItem('sb-127-auth-token', JSON.stringify(session));
    const sent: RequestInit[] = [];
    const answers = [text(503, 'busy', { 'Retry-After': '2' }), json(200, [{ id: 'c1', title: 'T', created_at: 'x' }])];
    const client = new BackendClient(
      { backendUrl: 'http://127.0.0.1:54321', backendAnonKey: 'anon-key' },
      {
        storage,
        visibility: null,
        now: () => Date.now(),
        timers: {
          setTimeout: (cb, ms) => setTimeout(cb, ms),
          clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
          setInterval: (cb, ms) => setInterval(cb, ms),
          clearInterval: (h) => clearInterval(h as ReturnType<typeof setInterval>),
        },
        fetch: async (_url, init) => {
          sent.push(init ?? {});
          return answers.shift()!;
        },
      },
    );
    try {
      const pending = tables.listChats(client);
      await vi.advanceTimersByTimeAsync(1999);
      expect(sent).toHaveLength(1);
      await vi.advanceTimersByTimeAsync(1);
      expect(await pending).toEqual({ data: [{ id: 'c1', title: 'T', created_at: 'x' }], error: null });
      expect(sent.map((init) => (init.headers as Record<string, string>)['X-Retry-Count'])).toEqual([undefined, '1']);
      expect((sent[1].headers as Record<string, string>).Authorization).toBe('Bearer stored-token');
    } finally {
      client.close();
    }
  });
});
