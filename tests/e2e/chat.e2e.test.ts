// The workspace on the real host against the real dev backend: a message
// end to end with real keyboard input, selecting and deleting chats, a long
// stored conversation, and sign-out from the profile menu.
// Set QUORVEL_SCREENSHOT_DIR to keep screenshots of the main states.
import { join } from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, test } from 'vitest';
import { type App, type DevBackend, startApp, startDevBackend } from './harness';
import { createUser, rest, seedChat, signIn } from './chat_fixture';

let backend: DevBackend;
let app: App | null = null;

beforeAll(async () => {
  backend = await startDevBackend();
});
afterAll(async () => {
  await backend?.stop();
});
afterEach(async () => {
  await app?.stop();
  app = null;
});

async function screenshot(a: App, name: string) {
  const dir = process.env.QUORVEL_SCREENSHOT_DIR;
  if (dir) await a.screenshot(join(dir, `${name}.png`));
}

const historyTitles = (a: App) =>
  a.exec<{ title: string; active: boolean }[]>(() =>
    Array.from(document.querySelectorAll('.chat-history-item')).map((item) => ({
      title: item.querySelector('.ch-title')!.textContent ?? '',
      active: item.classList.contains('active'),
    })),
  );

const bubbles = (a: App) =>
  a.exec<[string, string][]>(() =>
    Array.from(document.querySelectorAll('.chat-messages > .chat-msg'))
      .filter((row) => !row.querySelector('.chat-typing'))
      .map((row) => [row.classList.contains('chat-msg-user') ? 'user' : 'assistant', row.querySelector('.chat-msg-bubble')!.textContent ?? '']),
  );

const item = (n: number) => `.chat-history > .chat-history-item:nth-child(${n})`;
const TASKS_TAB = '.sidebar-nav > .sidebar-nav-item:nth-child(2)';
const CHAT_TAB = '.sidebar-nav > .sidebar-nav-item:nth-child(1)';

describe('chat', () => {
  test('a message, end to end', async () => {
    const user = await createUser(backend);
    const a = (app = await startApp());
    await signIn(a, user);
    await a.waitFor('.chat-welcome .activity-ghost');
    await a.waitFor(() => getComputedStyle(document.querySelector('.chat-welcome')!).opacity === '1');
    await screenshot(a, 'welcome');

    // What the page shows at the first change after Enter, before any answer.
    await a.exec(() => {
      const page = window as unknown as { firstShown: unknown };
      page.firstShown = null;
      const observer = new MutationObserver(() => {
        if (!document.querySelector('.chat-msg-user')) return;
        page.firstShown = {
          typing: document.querySelector('.chat-msg-assistant .chat-typing') !== null,
          spinning: document.querySelector('.chat-typing')?.parentElement?.querySelector('.ghost-mark') !== null,
          welcome: document.querySelector('.chat-welcome') !== null,
          replies: document.querySelectorAll('.chat-msg-assistant').length,
        };
        observer.disconnect();
      });
      observer.observe(document.body, { childList: true, subtree: true });
    });
    const message = 'Plan a three-day trip to Lisbon with museums, food and a day by the sea';
    await a.fill('.chat-composer input[type=text]', message);
    await a.key('Return');
    const first = await a.waitFor(() => (window as unknown as { firstShown: unknown }).firstShown);
    expect(first).toEqual({ typing: true, spinning: true, welcome: false, replies: 1 });

    await a.waitFor(
      () => document.querySelector('.chat-typing') === null && document.querySelectorAll('.chat-msg-assistant').length === 1,
      20_000,
    );
    const shown = await bubbles(a);
    expect(shown[0]).toEqual(['user', message]);
    expect(shown[1][0]).toBe('assistant');
    expect(shown[1][1].length).toBeGreaterThan(0);
    const title = `${message.slice(0, 46)}...`;
    expect(await historyTitles(a)).toEqual([{ title, active: true }]);
    expect(await a.exec(() => (document.querySelector('.chat-composer input[type=text]') as HTMLInputElement).disabled)).toBe(false);
    await a.waitFor(() => {
      const scroll = document.querySelector('.chat-scroll')!;
      return scroll.scrollTop + scroll.clientHeight >= scroll.scrollHeight - 2;
    });
    await screenshot(a, 'conversation');

    // Stored on the server, in order, under the chat the sidebar shows.
    const [chat] = (await rest(backend, user, 'GET', 'quorvnest_chats?select=id,title')) as { id: string; title: string }[];
    expect(chat.title).toBe(title);
    const stored = async () =>
      (await rest(backend, user, 'GET', `quorvnest_messages?select=role,content&chat_id=eq.${chat.id}&order=created_at.asc`)) as {
        role: string;
        content: string;
      }[];
    for (let tries = 0; (await stored()).length < 2 && tries < 50; tries++) await new Promise((r) => setTimeout(r, 100));
    expect((await stored()).map((m) => [m.role, m.content])).toEqual(shown);

    // Switching tabs discards the view; coming back loads the chat from the server.
    await a.click(TASKS_TAB);
    await a.waitFor(() => document.querySelector('.chat-view') === null);
    expect((await historyTitles(a))[0].active).toBe(false);
    await a.click(CHAT_TAB);
    await a.waitFor(() => document.querySelectorAll('.chat-messages > .chat-msg').length === 2, 20_000);
    expect(await bubbles(a)).toEqual(shown);
  });

  test('selecting and deleting chats', async () => {
    const user = await createUser(backend);
    const older = await seedChat(backend, user, 'Older chat', 3, new Date(Date.UTC(2026, 0, 1)));
    await seedChat(backend, user, 'Newer chat', 4, new Date(Date.UTC(2026, 0, 2)));
    const a = (app = await startApp());
    await signIn(a, user);
    await a.waitFor(() => document.querySelectorAll('.chat-history-item').length === 2);
    expect(await historyTitles(a)).toEqual([
      { title: 'Newer chat', active: false },
      { title: 'Older chat', active: false },
    ]);

    await a.click(item(2));
    await a.waitFor(() => document.querySelectorAll('.chat-messages > .chat-msg').length === 3, 20_000);
    expect((await bubbles(a))[0]).toEqual(['user', 'Message 1 of Older chat']);
    expect((await historyTitles(a)).map((h) => h.active)).toEqual([false, true]);

    // Another chat: it leaves, the shown one stays selected.
    await a.click(`${item(1)} .ch-delete`);
    await a.waitFor(() => document.querySelectorAll('.chat-history-item').length === 1, 5_000);
    expect(await historyTitles(a)).toEqual([{ title: 'Older chat', active: true }]);
    expect((await bubbles(a)).length).toBe(3);
    expect(await rest(backend, user, 'GET', 'quorvnest_chats?select=id')).toEqual([{ id: older }]);

    // The current chat: it leaves and the welcome comes back.
    await a.click(`${item(1)} .ch-delete`);
    await a.waitFor('.chat-history-empty', 5_000);
    await a.waitFor('.chat-welcome');
    expect(await rest(backend, user, 'GET', 'quorvnest_chats?select=id')).toEqual([]);
  });

  test('a chat with 2,000 stored messages opens scrolled to the bottom', async () => {
    const user = await createUser(backend);
    await seedChat(backend, user, 'Long chat', 2000);
    const a = (app = await startApp());
    await signIn(a, user);
    await a.waitFor('.chat-history-item');
    await a.click(item(1));
    await a.waitFor(() => document.querySelectorAll('.chat-messages > .chat-msg').length === 2000, 30_000);
    await a.waitFor(() => {
      const scroll = document.querySelector('.chat-scroll')!;
      return scroll.scrollTop > 0 && scroll.scrollTop + scroll.clientHeight >= scroll.scrollHeight - 2;
    }, 15_000);
    const last = await a.exec(() => {
      const rows = document.querySelectorAll('.chat-messages > .chat-msg');
      const box = rows[rows.length - 1].getBoundingClientRect();
      const view = document.querySelector('.chat-scroll')!.getBoundingClientRect();
      return { text: rows[rows.length - 1].textContent, visible: box.bottom <= view.bottom + 1 && box.top >= view.top };
    });
    expect(last).toEqual({ text: 'Message 2000 of Long chat', visible: true });
  });

  test('sign-out from the profile menu returns to the sign-in screen', async () => {
    const user = await createUser(backend);
    const a = (app = await startApp());
    await signIn(a, user);
    await a.click('.profile-btn');
    await a.waitFor('.profile-popover');
    expect(await a.exec(() => document.querySelector('.profile-popover-email')!.textContent)).toBe(user.email);
    await a.waitFor(() => document.querySelector('.profile-popover')!.getAnimations().length === 0);
    await screenshot(a, 'profile-menu');
    await a.click('.profile-popover-signout');
    await a.waitFor('.auth-card', 10_000);
    expect(await a.exec(() => document.querySelector('.shell') === null)).toBe(true);
  });
});
