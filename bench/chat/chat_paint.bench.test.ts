// Paint times of the chat view in the real host against the real dev
// backend:
// - from the answer of the message load to the list painted (its newest
//   rows in view), and to every row painted, for stored conversations of
//   100, 1,000 and 5,000 messages (baseline: 1 message);
// - from the Enter key to the user's bubble painted (baseline: a letter key
//   to the letter painted in the composer), in a new conversation and in an
//   open one of 1,000 messages, counted from the moment the page receives
//   the key (the time the system takes to deliver it is reported apart).
// "Painted" is the first task after the animation frame that follows the
// change, which runs once that frame has been drawn.
import { afterAll, beforeAll, test } from 'vitest';
import { type App, type DevBackend, startApp, startDevBackend } from '../../tests/e2e/harness';
import { createUser, seedChat, signIn } from '../../tests/e2e/chat_fixture';

const SIZES = [1, 100, 1000, 5000];
const ROUNDS = Number(process.env.QUORVEL_BENCH_ROUNDS ?? 5);

let backend: DevBackend;
let app: App;

beforeAll(async () => {
  backend = await startDevBackend();
  app = await startApp();
});
afterAll(async () => {
  await app?.stop();
  await backend?.stop();
});

type Stats = { median: number; min: number; max: number };
const stats = (values: number[]): Stats => {
  const sorted = [...values].sort((a, b) => a - b);
  return { median: sorted[Math.floor(sorted.length / 2)], min: sorted[0], max: sorted[sorted.length - 1] };
};
const ms = (s: Stats) => `median ${s.median.toFixed(1)} ms (min ${s.min.toFixed(1)}, max ${s.max.toFixed(1)})`;

/** Arms the page: the time the message load is answered, and the paint once `rows` rows show. */
function armListPaint(a: App, rows: number) {
  return a.exec((wanted: number) => {
    const page = window as unknown as {
      bench: { answer?: number; committed?: number; painted?: number; complete?: number };
      benchFetch?: typeof fetch;
    };
    page.bench = {};
    if (!page.benchFetch) {
      page.benchFetch = window.fetch;
      window.fetch = async (input: RequestInfo | URL, init?: RequestInit) => {
        const response = await page.benchFetch!(input, init);
        const url = typeof input === 'string' ? input : input instanceof URL ? input.href : input.url;
        if (url.includes('/rest/v1/quorvnest_messages') && (init?.method ?? 'GET') === 'GET') {
          const text = response.text.bind(response);
          const json = response.json.bind(response);
          response.text = async () => {
            const body = await text();
            page.bench.answer = performance.now();
            return body;
          };
          response.json = async () => {
            const body = await json();
            page.bench.answer = performance.now();
            return body;
          };
        }
        return response;
      };
    }
    // The list is painted when its newest rows show; a long chat mounts
    // its older rows afterwards, which is timed separately.
    let shown = false;
    const observer = new MutationObserver(() => {
      const rows = document.querySelectorAll('.chat-messages > .chat-msg');
      if (!shown && rows.length > 0 && rows[rows.length - 1].textContent!.startsWith(`Message ${wanted} of`)) {
        shown = true;
        page.bench.committed = performance.now();
        requestAnimationFrame(() => setTimeout(() => (page.bench.painted = performance.now())));
      }
      if (shown && rows.length >= wanted) {
        observer.disconnect();
        requestAnimationFrame(() => setTimeout(() => (page.bench.complete = performance.now())));
      }
    });
    observer.observe(document.body, { childList: true, subtree: true });
  }, rows);
}

/** Arms the page: the Enter (or any) key's time, and the paint of the next user bubble or field change. */
function armKeyPaint(a: App, what: 'bubble' | 'letter') {
  return a.exec((kind: string) => {
    const page = window as unknown as {
      bench: { key?: number; dispatched?: number; committed?: number; painted?: number };
    };
    page.bench = {};
    const field = document.querySelector('.chat-composer input[type=text]') as HTMLInputElement;
    const bubbles = document.querySelectorAll('.chat-msg-user').length;
    const value = field.value;
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== (kind === 'bubble' ? 'Enter' : 'e')) return;
      const now = performance.now();
      page.bench.key = event.timeStamp > now - 5000 && event.timeStamp <= now ? event.timeStamp : now;
      page.bench.dispatched = now;
      window.removeEventListener('keydown', onKey, true);
    };
    window.addEventListener('keydown', onKey, true);
    const changed = () =>
      kind === 'bubble' ? document.querySelectorAll('.chat-msg-user').length > bubbles : field.value !== value;
    const done = () => {
      page.bench.committed = performance.now();
      requestAnimationFrame(() => setTimeout(() => (page.bench.painted = performance.now())));
    };
    if (kind === 'bubble') {
      const observer = new MutationObserver(() => {
        if (!changed()) return;
        observer.disconnect();
        done();
      });
      observer.observe(document.body, { childList: true, subtree: true });
    } else {
      field.addEventListener('input', () => done(), { once: true });
    }
  }, what);
}

/** From the armed key to the change in the document and to its paint. */
async function keyToPaint(a: App): Promise<{ total: number; render: number; delivery: number }> {
  return a.waitFor(() => {
    const bench = (
      window as unknown as { bench: { key?: number; dispatched?: number; committed?: number; painted?: number } }
    ).bench;
    return bench.painted !== undefined && bench.dispatched !== undefined
      ? {
          total: bench.painted - bench.dispatched,
          render: bench.committed! - bench.dispatched,
          delivery: bench.dispatched - bench.key!,
        }
      : null;
  }, 60_000);
}

/** Polls a page function called with `args` until it answers truthy. */
async function poll<T>(fn: (...args: never[]) => T, ...args: unknown[]): Promise<T> {
  for (const deadline = Date.now() + 60_000; Date.now() < deadline; ) {
    const value = await app.exec<T>(fn, ...args);
    if (value) return value;
    await new Promise((wake) => setTimeout(wake, 50));
  }
  throw new Error('timed out polling the page');
}

const idle = () => app.waitFor(() => document.querySelector('.chat-typing') === null && document.querySelector('.chat-loading') === null, 30_000);

test('chat paint times', async () => {
  const user = await createUser(backend);
  const chats = new Map<number, string>();
  for (const [i, size] of SIZES.entries()) {
    await seedChat(backend, user, `Chat of ${size}`, size, new Date(Date.UTC(2026, 0, 1 + i)));
    chats.set(size, `Chat of ${size}`);
  }
  await signIn(app, user);
  await poll((n: number) => document.querySelectorAll('.chat-history-item').length === n, SIZES.length);

  const listTimes = new Map<number, number[]>(SIZES.map((size) => [size, []]));
  // The part spent before the rows are in the document (parsing, rendering).
  const renderTimes = new Map<number, number[]>(SIZES.map((size) => [size, []]));
  // Until every row of the chat is painted (older rows of a long chat come after the newest).
  const completeTimes = new Map<number, number[]>(SIZES.map((size) => [size, []]));
  for (let round = 0; round < ROUNDS; round++) {
    for (const size of SIZES) {
      await app.exec(() => (document.querySelector('.new-chat-btn') as HTMLElement).click());
      await app.waitFor('.chat-welcome');
      await armListPaint(app, size);
      await app.exec((title: string) => {
        const item = Array.from(document.querySelectorAll('.chat-history-item')).find(
          (el) => el.querySelector('.ch-title')!.textContent === title,
        ) as HTMLElement;
        item.click();
      }, chats.get(size)!);
      const times = await app.waitFor(
        () => {
          const bench = (
            window as unknown as { bench: { answer?: number; committed?: number; painted?: number; complete?: number } }
          ).bench;
          return bench.complete !== undefined && bench.painted !== undefined && bench.answer !== undefined
            ? { total: bench.painted - bench.answer, render: bench.committed! - bench.answer, all: bench.complete - bench.answer }
            : null;
        },
        60_000,
      );
      listTimes.get(size)!.push(times.total);
      renderTimes.get(size)!.push(times.render);
      completeTimes.get(size)!.push(times.all);
    }
  }

  const keyTimes = { letter: [] as number[], newChat: [] as number[], openChat: [] as number[] };
  const keyRenders = { letter: [] as number[], newChat: [] as number[], openChat: [] as number[] };
  const keyDelivery: number[] = [];
  const record = (where: keyof typeof keyTimes, times: { total: number; render: number; delivery: number }) => {
    keyTimes[where].push(times.total);
    keyRenders[where].push(times.render);
    keyDelivery.push(times.delivery);
  };
  for (let round = 0; round < ROUNDS; round++) {
    for (const where of ['newChat', 'openChat'] as const) {
      if (where === 'newChat') {
        await app.exec(() => (document.querySelector('.new-chat-btn') as HTMLElement).click());
        await app.waitFor('.chat-welcome');
      } else {
        await app.exec(() => {
          const item = Array.from(document.querySelectorAll('.chat-history-item')).find(
            (el) => el.querySelector('.ch-title')!.textContent === 'Chat of 1000',
          ) as HTMLElement;
          item.click();
        });
        await app.waitFor(() => document.querySelectorAll('.chat-messages > .chat-msg').length >= 1000, 30_000);
      }
      await idle();
      // Keys arrive late on a loaded machine: the field must hold them all before timing starts.
      await app.fill('.chat-composer input[type=text]', 'How long does this tak');
      await armKeyPaint(app, 'letter');
      await app.type('e');
      record('letter', await keyToPaint(app));
      await armKeyPaint(app, 'bubble');
      await app.key('Return');
      record(where, await keyToPaint(app));
      await idle();
    }
  }

  const lines = ['Chat paint benchmark (real host, real dev backend)'];
  for (const size of SIZES) {
    lines.push(`  load answer -> list painted, ${String(size).padStart(5)} messages${size === 1 ? ' (baseline)' : ''}: ${ms(stats(listTimes.get(size)!))}`);
    lines.push(`      of which until the rows are in the document: ${ms(stats(renderTimes.get(size)!))}`);
    lines.push(`      every row painted: ${ms(stats(completeTimes.get(size)!))}`);
  }
  const keyLines = [
    ['letter', 'key -> letter painted in the composer (baseline)'],
    ['newChat', 'Enter -> bubble painted, new conversation'],
    ['openChat', 'Enter -> bubble painted, open chat of 1,000'],
  ] as const;
  for (const [where, label] of keyLines) {
    lines.push(`  ${label}: ${ms(stats(keyTimes[where]))}`);
    lines.push(`      of which until the change is in the document: ${ms(stats(keyRenders[where]))}`);
  }
  lines.push(`  (key times start when the page receives the key; the system took ${ms(stats(keyDelivery))} to deliver it)`);
  console.log(lines.join('\n'));
});
