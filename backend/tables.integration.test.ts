// The table operations against the real dev backend over HTTP and SQLite.
import { describe, expect, it } from 'vitest';
import { insertRow } from './rest';
import type { Assistant } from './rows';
import * as tables from './tables';
import { useDevBackend, type TestUser } from './testing/signed_in_users';

const { newUser, injectFault, resetData } = useDevBackend();

// Assistants are made on the service's website, not in this app; tests put
// them in place through the same request layer.
async function makeAssistant(user: TestUser, name: string, extra: Partial<Assistant> = {}): Promise<Assistant> {
  const result = await insertRow(user.client, 'assistants', { name, owner_id: user.userId, ...extra }, true);
  if (result.error) throw result.error;
  return result.data as Assistant;
}

async function addToWorkforce(user: TestUser, assistantId: string): Promise<void> {
  const result = await insertRow(user.client, 'workforce_items', { user_id: user.userId, assistant_id: assistantId }, false);
  if (result.error) throw result.error;
}

const ASSISTANT_KEYS = ['id', 'name', 'purpose', 'category', 'role', 'personality', 'context', 'owner_id'];

describe('chats and messages', () => {
  it('creates, lists newest first, stores messages oldest first and deletes', async () => {
    const ann = await newUser('ann');
    expect(await tables.listChats(ann.client)).toEqual({ data: [], error: null });

    const first = await tables.createChat(ann.client, ann.userId, 'Trip to Zürich & back?');
    expect(first.error).toBeNull();
    expect(Array.isArray(first.data)).toBe(false);
    expect(first.data).toMatchObject({ user_id: ann.userId, title: 'Trip to Zürich & back?' });
    const second = await tables.createChat(ann.client, ann.userId, 'Second');
    const firstId = first.data!.id;
    const secondId = second.data!.id;

    const chats = await tables.listChats(ann.client);
    expect(chats.data!.map((c) => [c.id, c.title])).toEqual([
      [secondId, 'Second'],
      [firstId, 'Trip to Zürich & back?'],
    ]);
    expect(Object.keys(chats.data![0]).sort()).toEqual(['created_at', 'id', 'title']);

    for (const [role, content] of [['user', 'Hi "there" & welcome'], ['assistant', 'Hello!\nHow can I help?'], ['user', 'ß 日本 😀']] as const) {
      expect(await tables.addChatMessage(ann.client, firstId, role, content)).toEqual({ data: null, error: null });
    }
    expect(await tables.listChatMessages(ann.client, firstId)).toEqual({
      data: [
        { role: 'user', content: 'Hi "there" & welcome' },
        { role: 'assistant', content: 'Hello!\nHow can I help?' },
        { role: 'user', content: 'ß 日本 😀' },
      ],
      error: null,
    });

    expect(await tables.deleteChat(ann.client, firstId)).toEqual({ data: null, error: null });
    expect((await tables.listChats(ann.client)).data!.map((c) => c.id)).toEqual([secondId]);
  });

  it('lists only the signed-in user’s chats although no user filter is sent', async () => {
    const ann = await newUser('ann');
    const bob = await newUser('bob');
    await tables.createChat(ann.client, ann.userId, 'Ann only');
    const bobs = await tables.createChat(bob.client, bob.userId, 'Bob only');

    expect((await tables.listChats(bob.client)).data!.map((c) => c.id)).toEqual([bobs.data!.id]);
    const listing = bob.sent.filter((r) => r.url.includes('quorvnest_chats?select=id'));
    expect(listing.at(-1)!.url).not.toContain('user_id');
    // another user's chat gives no messages and takes none
    expect(await tables.listChatMessages(ann.client, bobs.data!.id)).toEqual({ data: [], error: null });
    expect((await tables.addChatMessage(ann.client, bobs.data!.id, 'user', 'sneaky')).error).not.toBeNull();
  });
});

describe('tasks', () => {
  it('carries a title with blanks, & and non-ASCII letters in the body and lists the 50 newest first', async () => {
    const ann = await newUser('ann');
    const scout = await makeAssistant(ann, 'Scout');
    const title = 'Draft Q3 plan & budget for Zoë’s café';
    expect(await tables.createTask(ann.client, ann.userId, scout.id, title)).toEqual({ data: null, error: null });
    const post = ann.sent.at(-1)!;
    expect(post.method).toBe('POST');
    expect(post.url).toMatch(/\/rest\/v1\/tasks$/);

    const tasks = await tables.listRecentTasks(ann.client, ann.userId);
    expect(tasks.error).toBeNull();
    expect(tasks.data).toEqual([
      { id: expect.any(String), title, status: expect.any(String), output: expect.toBeOneOf([null, expect.any(String)]), assistant_id: scout.id, created_at: expect.any(String) },
    ]);
    expect(tasks.data![0].status).not.toBe('');

    for (let n = 1; n <= 50; n++) await tables.createTask(ann.client, ann.userId, scout.id, `Task ${n}`);
    const recent = await tables.listRecentTasks(ann.client, ann.userId);
    expect(recent.data!.map((t) => t.title)).toEqual(Array.from({ length: 50 }, (_, i) => `Task ${50 - i}`));

    expect(await tables.deleteTask(ann.client, recent.data![0].id)).toEqual({ data: null, error: null });
    expect((await tables.listRecentTasks(ann.client, ann.userId)).data!.map((t) => t.title).slice(0, 2)).toEqual(['Task 49', 'Task 48']);
  });
});

describe('assistants', () => {
  it('lists the user’s own newest first, updates knowledge and settings, and deletes', async () => {
    const ann = await newUser('ann');
    const bob = await newUser('bob');
    const older = await makeAssistant(ann, 'Older', { status: 'published' });
    const newer = await makeAssistant(ann, 'Newer', { context: 'Old facts' });
    await makeAssistant(bob, 'Bob’s', { status: 'published' });

    const owned = await tables.listOwnedAssistants(ann.client, ann.userId);
    expect(owned.data!.map((a) => [a.name, a.status])).toEqual([
      ['Newer', 'draft'],
      ['Older', 'published'],
    ]);
    expect(Object.keys(owned.data![0]).sort()).toEqual([...ASSISTANT_KEYS, 'status'].sort());

    expect(await tables.updateAssistantKnowledge(ann.client, newer.id, 'Prices: €5 & up')).toEqual({ data: null, error: null });
    const settings = { name: 'Renamed', role: 'Analyst', personality: null, purpose: 'Read "reports"', category: 'Finance' };
    expect(await tables.updateAssistantSettings(ann.client, newer.id, settings)).toEqual({ data: null, error: null });
    expect((await tables.listOwnedAssistants(ann.client, ann.userId)).data![0]).toMatchObject({ ...settings, context: 'Prices: €5 & up' });
    expect(await tables.updateAssistantKnowledge(ann.client, newer.id, null)).toEqual({ data: null, error: null });
    expect((await tables.listOwnedAssistants(ann.client, ann.userId)).data![0].context).toBeNull();

    expect(await tables.deleteAssistant(ann.client, older.id)).toEqual({ data: null, error: null });
    expect((await tables.listOwnedAssistants(ann.client, ann.userId)).data!.map((a) => a.id)).toEqual([newer.id]);
  });

  it('unwraps the workforce in row order and skips an assistant that was deleted', async () => {
    const ann = await newUser('ann');
    const bob = await newUser('bob');
    const a = await makeAssistant(ann, 'A');
    const c = await makeAssistant(bob, 'C', { status: 'published' });
    const b = await makeAssistant(ann, 'B', { context: 'facts' });
    for (const assistant of [a, c, b]) await addToWorkforce(ann, assistant.id);

    const before = await tables.listWorkforceAssistants(ann.client, ann.userId);
    expect(before.data!.map((x) => x.name)).toEqual(['A', 'C', 'B']);
    expect(Object.keys(before.data![0]).sort()).toEqual([...ASSISTANT_KEYS].sort());

    expect(await tables.deleteAssistant(bob.client, c.id)).toEqual({ data: null, error: null });
    const after = await tables.listWorkforceAssistants(ann.client, ann.userId);
    expect(after).toEqual({ data: [expect.objectContaining({ id: a.id }), expect.objectContaining({ id: b.id, context: 'facts' })], error: null });
  });
});

describe('profiles', () => {
  it('loads the user’s profile as one record', async () => {
    const ann = await newUser('ann');
    const profile = await tables.loadProfile(ann.client, ann.userId);
    expect(profile.error).toBeNull();
    expect(profile.data).toEqual({ plan: 'free', billing_cycle: expect.toBeOneOf([null, expect.any(String)]), full_name: expect.toBeOneOf([null, expect.any(String)]) });
  });

  it('gives an error, not an empty profile, for a user without a profile row', async () => {
    const ann = await newUser('ann');
    // Every test makes its own users, so emptying the tables takes nothing
    // from the others; Ann's token still works but her row is gone.
    await resetData();
    const profile = await tables.loadProfile(ann.client, ann.userId);
    expect(profile.data).toBeNull();
    expect(profile.error).toMatchObject({ kind: 'table', status: 406, code: 'PGRST116' });
  });

  it('gives an error when the profile row is someone else’s', async () => {
    const ann = await newUser('ann');
    const bob = await newUser('bob');
    // Bob's row exists but only Bob may read it: to Ann there is no row.
    const profile = await tables.loadProfile(ann.client, bob.userId);
    expect(profile.data).toBeNull();
    expect(profile.error).toMatchObject({ kind: 'table', status: 406, code: 'PGRST116' });
  });
});

describe('retries against the server', () => {
  const retryCounts = (user: TestUser, fragment: string) =>
    user.sent.filter((r) => r.url.includes(fragment)).map((r) => r.headers['X-Retry-Count']);

  it('repeats a read answered 503 with Retry-After, counting the repetition', async () => {
    const ann = await newUser('ann');
    await tables.createChat(ann.client, ann.userId, 'Kept');
    const fired = await injectFault({ method: 'GET', path: '/rest/v1/quorvnest_chats', status: 503, retry_after: '1', times: 1 });
    const chats = await tables.listChats(ann.client);
    expect(chats.error).toBeNull();
    expect(chats.data!.map((c) => c.title)).toEqual(['Kept']);
    expect(await fired()).toBe(1);
    expect(retryCounts(ann, 'quorvnest_chats?select=id')).toEqual([undefined, '1']);
  });

  it('repeats a read whose connection was dropped, after 1 s and 2 s', async () => {
    const ann = await newUser('ann');
    const fired = await injectFault({ method: 'GET', path: '/rest/v1/quorvnest_chats', drop: true, times: 2 });
    expect(await tables.listChats(ann.client)).toEqual({ data: [], error: null });
    expect(await fired()).toBe(2);
    expect(retryCounts(ann, 'quorvnest_chats?select=id')).toEqual([undefined, '1', '2']);
  });

  it('gives the status-0 error once three repetitions got no answer', async () => {
    const ann = await newUser('ann');
    const fired = await injectFault({ method: 'GET', path: '/rest/v1/profiles', drop: true, times: 5 });
    const profile = await tables.loadProfile(ann.client, ann.userId);
    expect(profile.data).toBeNull();
    expect(profile.error).toMatchObject({ kind: 'table', status: 0, hint: '', code: '' });
    expect(profile.error!.message).toMatch(/^\w+: ./);
    expect(await fired()).toBe(4);
  });

  it('sends a write answered 503 once', async () => {
    const ann = await newUser('ann');
    const chat = await tables.createChat(ann.client, ann.userId, 'Quiet');
    const fired = await injectFault({ method: 'POST', path: '/rest/v1/quorvnest_messages', status: 503, retry_after: '0', times: 2 });
    const added = await tables.addChatMessage(ann.client, chat.data!.id, 'user', 'lost');
    expect(added.error).toMatchObject({ status: 503 });
    expect(await fired()).toBe(1);
    expect(await tables.listChatMessages(ann.client, chat.data!.id)).toEqual({ data: [], error: null });
  });
});
