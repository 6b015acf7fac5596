import { describe, expect, it } from 'vitest';
import {
  askAssistant,
  callFunction,
  PROVIDER_ERROR,
  REFINE_ERROR,
  refinePrompt,
  rewritingInstruction,
  UNEXPECTED_ERROR,
  unwrapRefined,
} from './assistant_reply';
import { BASE_HEADERS, fakeConnection, json, noAnswer, text, type Scripted } from './testing/fake_rest_connection';

describe('the function request', () => {
  it.each([
    ['the general chat sends assistantId as null', null, '{"message":"Hi","assistantId":null}'],
    ['an assistant chat sends its id', 'as-7', '{"message":"Hi","assistantId":"as-7"}'],
  ])('%s', async (_name, assistantId, body) => {
    const fake = fakeConnection([json(200, { reply: 'Hello' })]);
    expect(await askAssistant(fake.connection, 'Hi', assistantId)).toEqual({ text: 'Hello', error: null });
    expect(fake.requests).toEqual([
      {
        url: 'http://127.0.0.1:54321/functions/v1/ai-chat',
        method: 'POST',
        headers: { ...BASE_HEADERS, Authorization: 'Bearer user-token', 'Content-Type': 'application/json' },
        body,
      },
    ]);
  });

  it('is made with the anonymous key without a session, and never repeated', async () => {
    const fake = fakeConnection([text(503, 'busy', { 'Retry-After': '1' }), json(200, { reply: 'late' })], { session: null });
    expect(await askAssistant(fake.connection, 'Hi', null)).toEqual({ text: null, error: PROVIDER_ERROR });
    expect(fake.requests).toHaveLength(1);
    expect(fake.requests[0].headers.Authorization).toBe('Bearer anon-key');
  });
});

describe('reading the function answer', () => {
  it.each([
    ['application/json', '{"a":1}', { a: 1 }],
    ['Application/Json', '{"a":1}', '{"a":1}'],
    [' application/json ; charset=utf-8', '[1]', [1]],
    ['text/html', '<b>x</b>', '<b>x</b>'],
    [null, 'plain', 'plain'],
  ])('a %j body is read accordingly', async (type, body, data) => {
    const headers: Record<string, string> = type === null ? {} : { 'Content-Type': type };
    const answer = new Response(body, { headers });
    if (type === null) answer.headers.delete('Content-Type');
    const fake = fakeConnection([answer]);
    expect(await callFunction(fake.connection, 'ai-chat', {})).toMatchObject({ data, error: null });
  });

  // Node's and the test DOM's Blob and stream classes differ, so these are
  // recognised by what they can do.
  it.each([
    ['application/octet-stream', async (d: unknown) => (d as Blob).text()],
    ['application/pdf', async (d: unknown) => (d as Blob).text()],
    ['text/event-stream', async (d: unknown) => new TextDecoder().decode((await (d as ReadableStream<Uint8Array>).getReader().read()).value)],
  ])('a %s body is handed over as bytes or a stream', async (type, read) => {
    const fake = fakeConnection([new Response('abc', { headers: { 'Content-Type': type } })]);
    const result = await callFunction(fake.connection, 'f', {});
    expect(typeof result.data).toBe('object');
    await expect(read(result.data)).resolves.toBe('abc');
  });

  it.each([
    ['no answer', noAnswer(), 'fetch', 'Failed to send a request to the Edge Function'],
    ['a relay error', json(200, { reply: 'x' }, { 'x-relay-error': 'true' }), 'relay', 'Relay Error invoking the Edge Function'],
    ['a failure status', json(500, { error: 'x' }), 'http', 'Edge Function returned a non-2xx status code'],
    ['JSON that does not parse', text(200, '{"reply":', { 'Content-Type': 'application/json' }), 'body', undefined],
  ])('%s is a failure', async (_name, answer, kind, message) => {
    const fake = fakeConnection([answer]);
    const result = await callFunction(fake.connection, 'ai-chat', {});
    expect(result.data).toBeNull();
    expect(result.error?.kind).toBe(kind);
    if (message) expect(result.error?.message).toBe(message);
  });

  it('leaves the body of a failure status unread for the caller', async () => {
    const fake = fakeConnection([json(502, { error: 'upstream' })]);
    const result = await callFunction(fake.connection, 'ai-chat', {});
    expect(result.error?.kind === 'http' && (await result.error.response.json())).toEqual({ error: 'upstream' });
  });
});

const reply = (status: number, value: unknown, headers: Record<string, string> = {}) => () => json(status, value, headers);

describe('askAssistant', () => {
  it.each<[string, Scripted, { text: string | null; error: string | null }]>([
    ['500 with a JSON error', reply(500, { error: 'Model quota exceeded' }), { text: null, error: 'Model quota exceeded' }],
    ['500 that is not JSON', () => text(500, 'Internal Server Error'), { text: null, error: PROVIDER_ERROR }],
    ['500 with an empty error', reply(500, { error: '' }), { text: null, error: PROVIDER_ERROR }],
    ['500 with a non-text error', reply(500, { error: { code: 1 } }), { text: null, error: PROVIDER_ERROR }],
    ['a relay error with a JSON error', reply(200, { error: 'Relay down' }, { 'x-relay-error': 'true' }), { text: null, error: 'Relay down' }],
    ['no answer at all', noAnswer, { text: null, error: PROVIDER_ERROR }],
    ['200 declared as JSON that does not parse', () => text(200, 'not json', { 'Content-Type': 'application/json' }), { text: null, error: PROVIDER_ERROR }],
    ['200 with error and reply both present', reply(200, { reply: 'Hi', error: 'Assistant not found' }), { text: null, error: 'Assistant not found' }],
    ['200 with an empty error and a reply', reply(200, { reply: 'Hi', error: '' }), { text: 'Hi', error: null }],
    ['200 with a reply', reply(200, { reply: 'Hello there' }), { text: 'Hello there', error: null }],
    ['200 without a reply', reply(200, {}), { text: '', error: null }],
    ['200 with a reply that is not text', reply(200, { reply: 42 }), { text: '', error: null }],
    ['200 with a JSON array', reply(200, [{ reply: 'x' }]), { text: '', error: null }],
    ['200 with a text/plain body', () => text(200, '{"reply":"x"}', { 'Content-Type': 'text/plain' }), { text: '', error: null }],
    ['something that is not an answer', () => ({}) as Response, { text: null, error: UNEXPECTED_ERROR }],
  ])('%s', async (_name, answer, expected) => {
    const fake = fakeConnection([answer]);
    expect(await askAssistant(fake.connection, 'Hi', null)).toEqual(expected);
  });
});

const INSTRUCTION_HEAD =
  'You are a prompt-rewriting tool, not an assistant answering a question. Your ONLY job is to rewrite the draft below into a clearer, more detailed, well-structured prompt — sharpening the same request, not fulfilling it. Do NOT answer it, respond to it, solve it, or add suggestions/opinions about its content. Output ONLY the rewritten prompt text itself — no preamble, no quotation marks, no explanation, no answer.';

describe('prompt refinement', () => {
  it('wraps the draft in the six-line rewriting instruction', () => {
    const instruction = rewritingInstruction('fix my "code"');
    expect(instruction).toBe(`${INSTRUCTION_HEAD}\n\nDraft to rewrite:\n"""\nfix my "code"\n"""`);
    expect(instruction.split('\n')).toHaveLength(6);
    expect([...INSTRUCTION_HEAD].filter((c) => c === '\u2014')).toHaveLength(2);
  });

  it('asks the general assistant with the instruction', async () => {
    const fake = fakeConnection([json(200, { reply: 'Better prompt' })]);
    expect(await refinePrompt(fake.connection, 'draft')).toEqual({ text: 'Better prompt', error: null });
    expect(JSON.parse(fake.requests[0].body!)).toEqual({ message: rewritingInstruction('draft'), assistantId: null });
  });

  it.each([
    ['curly quotes around a sentence', '\u201CWrite a haiku about rain.\u201D', 'Write a haiku about rain.'],
    ['two straight quotes at each end', '""Write a haiku.""', '"Write a haiku."'],
    ['blanks just inside the quotes', '"  padded  "', '  padded  '],
    ['white space and line breaks outside', '\n\t "Do X" \r\n', 'Do X'],
    ['a straight quote at the start only', '"Do X', 'Do X'],
    ['a left curly quote at the end stays', 'Do X\u201C', 'Do X\u201C'],
    ['a right curly quote at the start stays', '\u201DDo X', '\u201DDo X'],
    ['mixed quote kinds', '\u201CDo X"', 'Do X'],
    ['no quotes', 'Do X', 'Do X'],
    ['a lone quote', '"', ''],
  ])('%s', (_name, answer, refined) => {
    expect(unwrapRefined(answer)).toBe(refined);
  });

  it.each<[string, Scripted, { text: string | null; error: string | null }]>([
    ['a lone quote is a refine error', reply(200, { reply: '"' }), { text: null, error: REFINE_ERROR }],
    ['blanks only are a refine error', reply(200, { reply: ' \n ' }), { text: null, error: REFINE_ERROR }],
    ['an empty pair of quotes is a refine error', reply(200, { reply: '""' }), { text: null, error: REFINE_ERROR }],
    ['a function error is passed on', reply(500, { error: 'Rate limited' }), { text: null, error: 'Rate limited' }],
    ['no answer is passed on', noAnswer, { text: null, error: PROVIDER_ERROR }],
    ['a quoted reply is unwrapped', reply(200, { reply: ' \u201CAsk clearly.\u201D\n' }), { text: 'Ask clearly.', error: null }],
  ])('%s', async (_name, answer, expected) => {
    const fake = fakeConnection([answer]);
    expect(await refinePrompt(fake.connection, 'draft')).toEqual(expected);
  });
});
