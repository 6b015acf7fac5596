// The reply function against the real dev backend over HTTP.
import { describe, expect, it } from 'vitest';
import { askAssistant, PROVIDER_ERROR, refinePrompt } from './assistant_reply';
import { insertRow } from './rest';
import { useDevBackend } from './testing/signed_in_users';

const { newUser, anonymous, injectFault } = useDevBackend();

async function makeAssistant(owner: Awaited<ReturnType<typeof newUser>>, name: string): Promise<string> {
  const result = await insertRow(owner.client, 'assistants', { name, owner_id: owner.userId, role: 'Researcher' }, true);
  if (result.error) throw result.error;
  return (result.data as { id: string }).id;
}

describe('askAssistant', () => {
  it('gets a reply from the general assistant with the user’s token and a null assistantId', async () => {
    const ann = await newUser('ann');
    const reply = await askAssistant(ann.client, 'Give me three ideas for a team lunch', null);
    expect(reply.error).toBeNull();
    expect(reply.text).not.toBe('');
    const sent = ann.sent.at(-1)!;
    expect(sent.url).toMatch(/\/functions\/v1\/ai-chat$/);
    expect(sent.headers.Authorization).toBe(`Bearer ${(await ann.client.loadSessionForRequest())!.access_token}`);
  });

  it('answers as one of the user’s assistants', async () => {
    const ann = await newUser('ann');
    const id = await makeAssistant(ann, 'Marlowe');
    const reply = await askAssistant(ann.client, 'Who are you?', id);
    expect(reply.error).toBeNull();
    expect(reply.text).toContain('Marlowe');
  });

  it.each([
    ['an assistant the user may not read', true],
    ['no signed-in user', false],
  ])('passes on the function’s own error text for %s', async (_name, signedIn) => {
    const ann = await newUser('ann');
    const hidden = await makeAssistant(ann, 'Private');
    const asker = signedIn ? (await newUser('bob')).client : anonymous().client;
    const reply = await askAssistant(asker, 'Hello', hidden);
    expect(reply.text).toBeNull();
    expect(reply.error).toEqual(expect.any(String));
    expect(reply.error).not.toBe('');
    expect(reply.error).not.toBe(PROVIDER_ERROR);
  });
});

describe('askAssistant when the function fails on the way', () => {
  it.each([
    ['a dropped connection, sent once', { drop: true, times: 2 }, PROVIDER_ERROR],
    ['a failure status whose body is not JSON', { status: 502, body: 'Bad Gateway' }, PROVIDER_ERROR],
    ['a failure status with an error text', { status: 500, body: { error: 'The model is overloaded.' } }, 'The model is overloaded.'],
  ])('%s', async (_name, fault, expected) => {
    const ann = await newUser('ann');
    const fired = await injectFault({ method: 'POST', path: '/functions/v1/ai-chat', ...fault });
    expect(await askAssistant(ann.client, 'Hello', null)).toEqual({ text: null, error: expected });
    expect(await fired()).toBe(1);
  });
});

describe('refinePrompt', () => {
  it('gives a rewritten prompt, trimmed and without wrapping quotes', async () => {
    const ann = await newUser('ann');
    const refined = await refinePrompt(ann.client, 'write email to boss about late report');
    expect(refined.error).toBeNull();
    expect(refined.text).toBe(refined.text!.trim());
    expect(refined.text).not.toMatch(/^["\u201C]|["\u201D]$/);
    expect(refined.text!.length).toBeGreaterThan('write email to boss about late report'.length);
  });
});
