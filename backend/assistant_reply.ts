// Replies from the backend function `ai-chat`, and prompt refinement built
// on it. Failures come back as texts that the screens show unchanged.
import type { RestConnection } from './rest';
import { isRecord } from './session';

export type FunctionConnection = Omit<RestConnection, 'sleep' | 'restUrl'>;

export type FunctionFailure =
  | { kind: 'fetch'; message: string; cause: unknown }
  | { kind: 'relay'; message: string; response: Response }
  | { kind: 'http'; message: string; response: Response }
  // a body declared as JSON that didn't parse; the answer is used up
  | { kind: 'body'; message: string; cause: unknown };

export type FunctionResult = { data: unknown; response: Response; error: null } | { data: null; error: FunctionFailure };

export type ReplyResult = { text: string; error: null } | { text: null; error: string };

export const PROVIDER_ERROR = "Sorry, I couldn't reach the AI provider just now. Please try again.";
export const UNEXPECTED_ERROR = 'Something went wrong reaching your AI assistant. Please try again.';
export const REFINE_ERROR = "Couldn't refine that prompt. Please try again.";

async function readFunctionBody(response: Response): Promise<unknown> {
  const type = (response.headers.get('Content-Type') ?? 'text/plain').split(';')[0].trim();
  switch (type) {
    case 'application/json':
      return JSON.parse(await response.text());
    case 'application/octet-stream':
    case 'application/pdf':
      return await response.blob();
    case 'text/event-stream':
      return response.body;
    case 'multipart/form-data':
      return await response.formData();
    default:
      return await response.text();
  }
}

// One POST to a backend function; no time limit and no retry, since the
// function may have acted on a request whose answer was lost.
export async function callFunction(client: FunctionConnection, name: string, body: object): Promise<FunctionResult> {
  let response: Response;
  try {
    const session = await client.loadSessionForRequest();
    response = await client.fetch(`${client.functionsUrl}/${name}`, {
      method: 'POST',
      headers: {
        ...client.baseHeaders(),
        Authorization: `Bearer ${session?.access_token ?? client.anonKey}`,
        'Content-Type': 'application/json',
      },
      body: JSON.stringify(body),
    });
  } catch (cause) {
    return { data: null, error: { kind: 'fetch', message: 'Failed to send a request to the Edge Function', cause } };
  }
  if (response.headers.get('x-relay-error') === 'true') {
    return { data: null, error: { kind: 'relay', message: 'Relay Error invoking the Edge Function', response } };
  }
  if (response.status < 200 || response.status > 299) {
    return { data: null, error: { kind: 'http', message: 'Edge Function returned a non-2xx status code', response } };
  }
  try {
    return { data: await readFunctionBody(response), response, error: null };
  } catch (cause) {
    return { data: null, error: { kind: 'body', message: 'Edge Function answer could not be read', cause } };
  }
}

function nonEmptyError(value: unknown): string | null {
  if (!isRecord(value)) return null;
  const error = value.error;
  return typeof error === 'string' && error !== '' ? error : null;
}

// The function's own error text, when a failed answer carries one.
async function failureText(failure: FunctionFailure): Promise<string> {
  if (failure.kind !== 'relay' && failure.kind !== 'http') return PROVIDER_ERROR;
  try {
    return nonEmptyError(JSON.parse(await failure.response.text())) ?? PROVIDER_ERROR;
  } catch {
    return PROVIDER_ERROR;
  }
}

export async function askAssistant(client: FunctionConnection, message: string, assistantId: string | null): Promise<ReplyResult> {
  try {
    // assistantId always travels, null for the general chat.
    const result = await callFunction(client, 'ai-chat', { message, assistantId: assistantId ?? null });
    if (result.error) return { text: null, error: await failureText(result.error) };
    const error = nonEmptyError(result.data);
    if (error !== null) return { text: null, error };
    const data = result.data;
    const reply = isRecord(data) ? data.reply : undefined;
    return { text: typeof reply === 'string' ? reply : '', error: null };
  } catch {
    return { text: null, error: UNEXPECTED_ERROR };
  }
}

export function rewritingInstruction(draft: string): string {
  return [
    'You are a prompt-rewriting tool, not an assistant answering a question. Your ONLY job is to rewrite the draft below into a clearer, more detailed, well-structured prompt \u2014 sharpening the same request, not fulfilling it. Do NOT answer it, respond to it, solve it, or add suggestions/opinions about its content. Output ONLY the rewritten prompt text itself \u2014 no preamble, no quotation marks, no explanation, no answer.',
    '',
    'Draft to rewrite:',
    '"""',
    draft,
    '"""',
  ].join('\n');
}

// Models often wrap the rewritten prompt in quotes despite being told not to;
// one quote at each end is taken off, and nothing more, so quoting that
// belongs to the prompt survives.
export function unwrapRefined(text: string): string {
  let out = text.trim();
  if (out.startsWith('"') || out.startsWith('\u201C')) out = out.slice(1);
  if (out.endsWith('"') || out.endsWith('\u201D')) out = out.slice(0, -1);
  return out;
}

export async function refinePrompt(client: FunctionConnection, draft: string): Promise<ReplyResult> {
  const reply = await askAssistant(client, rewritingInstruction(draft), null);
  if (reply.error !== null) return reply;
  const text = unwrapRefined(reply.text);
  return text === '' ? { text: null, error: REFINE_ERROR } : { text, error: null };
}
