// Users, chats and messages for the chat end-to-end tests and the chat
// benchmark, stored through the dev backend's public REST interface with the
// user's own token, and the sign-in through the real sign-in screen.
import type { App, DevBackend } from './harness';

export type SeededUser = { email: string; password: string; token: string; id: string };

let serial = 0;

export async function createUser(backend: DevBackend): Promise<SeededUser> {
  const email = `chat${Date.now()}-${++serial}@example.com`;
  const password = 'chat-pass-123';
  const answer = await fetch(`${backend.url}/auth/v1/signup`, {
    method: 'POST',
    headers: { apikey: backend.anonKey, 'content-type': 'application/json' },
    body: JSON.stringify({ email, password }),
  });
  const body = (await answer.json()) as { access_token?: string; user?: { id: string } };
  if (!answer.ok || !body.access_token || !body.user) {
    throw new Error(`sign-up of ${email} gave no session (is the dev backend auto-confirming?): ${JSON.stringify(body)}`);
  }
  return { email, password, token: body.access_token, id: body.user.id };
}

export async function rest(backend: DevBackend, user: SeededUser, method: string, path: string, body?: unknown) {
  const answer = await fetch(`${backend.url}/rest/v1/${path}`, {
    method,
    headers: {
      apikey: backend.anonKey,
      authorization: `Bearer ${user.token}`,
      'content-type': 'application/json',
      prefer: 'return=representation',
    },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const text = await answer.text();
  if (!answer.ok) throw new Error(`${method} ${path}: HTTP ${answer.status} ${text}`);
  return text ? JSON.parse(text) : null;
}

/** A chat with `count` messages alternating user/assistant, oldest first; returns its id. */
export async function seedChat(
  backend: DevBackend,
  user: SeededUser,
  title: string,
  count: number,
  createdAt = new Date(Date.UTC(2026, 0, 1)),
): Promise<string> {
  const [chat] = (await rest(backend, user, 'POST', 'quorvnest_chats?select=*', {
    user_id: user.id,
    title,
    created_at: createdAt.toISOString(),
  })) as { id: string }[];
  const start = createdAt.getTime();
  for (let from = 0; from < count; from += 500) {
    const rows = [];
    for (let i = from; i < Math.min(count, from + 500); i++) {
      rows.push({
        chat_id: chat.id,
        role: i % 2 === 0 ? 'user' : 'assistant',
        content: `Message ${i + 1} of ${title}` + (i % 7 === 3 ? `\nwith a second line\nand a third` : ''),
        created_at: new Date(start + (i + 1) * 1000).toISOString(),
      });
    }
    await rest(backend, user, 'POST', 'quorvnest_messages', rows);
  }
  return chat.id;
}

/** Signs in through the sign-in screen with real keyboard input and waits for the workspace. */
export async function signIn(app: App, user: SeededUser) {
  await app.waitFor('.auth-card', 20_000);
  await app.fill('input[type=email]', user.email);
  await app.fill('input[type=password]', user.password);
  await app.key('Return');
  try {
    await app.waitFor('.shell', 20_000);
  } catch (error) {
    const page = await app.exec(() => ({
      error: document.querySelector('.auth-error')?.textContent ?? null,
      email: (document.querySelector('input[type=email]') as HTMLInputElement | null)?.value ?? null,
    }));
    throw new Error(`${error}; sign-in screen shows ${JSON.stringify(page)} for ${user.email}`);
  }
}
