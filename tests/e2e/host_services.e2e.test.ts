// The host's services seen from the page: the bridge's own command, the URL
// opener, deep links, the confirmation prompt and the Edit menu's keys, on
// the real host under Xvfb.
import { afterEach, describe, expect, it } from 'vitest';
import { startApp, sleep, type App } from './harness';
import { pageScript } from './page_modules';

let app: App | null = null;
afterEach(async () => {
  await app?.stop();
  app = null;
});

declare global {
  interface Window {
    QuorvelHostBridge: typeof import('../../ui/host_bridge');
    __links: Record<string, string[][]>;
    __stop: Record<string, () => Promise<void>>;
    __answer?: { value: boolean; at: number };
  }
}

/** Puts the UI's real host_bridge module into the page as window.QuorvelHostBridge. */
async function loadWrappers(target: App): Promise<void> {
  const code = await pageScript('ui/host_bridge.ts', 'QuorvelHostBridge');
  await target.exec(`${code}\nwindow.QuorvelHostBridge = QuorvelHostBridge;`);
}

describe('host bridge', () => {
  it('answers each request once, by command, capability and argument checks', async () => {
    app = await startApp();
    const cases: Array<{ cmd: string; args?: unknown; answer?: unknown; error?: string | RegExp }> = [
      { cmd: 'greet', args: { name: 'Ada' }, answer: /^Hello, Ada! \S/ },
      // Texts cross the bridge both ways unchanged, whatever they hold.
      { cmd: 'greet', args: { name: 'Zoë "\u2028\\</script>😀' }, answer: /^Hello, Zoë "\u2028\\<\/script>😀! \S/ },
      { cmd: 'greet', args: {}, error: /`name`.*`greet`.*missing/ },
      { cmd: 'greet', args: { name: 3 }, error: /`name`.*`greet`.*text/ },
      { cmd: 'open_path', args: { path: '/' }, error: 'Command open_path not allowed by ACL' },
      { cmd: 'register', args: {}, error: 'Command register not allowed by ACL' },
      { cmd: 'launch_rockets', args: {}, error: 'Command launch_rockets not found' },
      { cmd: 'greet', args: [1], error: /arguments of `greet` must be an object/ },
      { cmd: 'get_current', args: {}, answer: null },
      { cmd: 'unlisten', args: { event: 'deep-link-urls', eventId: 12345 }, answer: null },
      { cmd: 'listen', args: { event: 'deep-link-urls', handler: -1 }, error: /`handler`.*`listen`/ },
    ];
    for (const c of cases) {
      const outcome = await app.execAsync<{ ok?: unknown; error?: string }>(
        (cmd: string, args: Record<string, unknown>) =>
          window.__quorvelBridge!.invoke(cmd, args).then(
            (ok) => ({ ok }),
            (error: unknown) => ({ error: String(error) }),
          ),
        c.cmd,
        c.args,
      );
      if (c.error === undefined) {
        expect(outcome.error, c.cmd).toBeUndefined();
        if (c.answer instanceof RegExp) expect(outcome.ok).toMatch(c.answer);
        else expect(outcome.ok, c.cmd).toEqual(c.answer);
      } else if (c.error instanceof RegExp) {
        expect(outcome.error, c.cmd).toMatch(c.error);
      } else {
        expect(outcome.error, c.cmd).toBe(c.error);
      }
    }

    // Whatever else reaches the handler gets an error answer and the host lives on.
    const raw = await app.execAsync<string[]>(async () => {
      const post = (message: unknown) =>
        (window as unknown as { webkit: { messageHandlers: { quorvel: { postMessage(m: unknown): Promise<unknown> } } } })
          .webkit.messageHandlers.quorvel.postMessage(message)
          .then(
            () => 'answered',
            (error: unknown) => String(error instanceof Error ? error.message : error),
          );
      return Promise.all([post('not json'), post('{"args":{}}'), post(42), post({ cmd: 'greet' }), post('['.repeat(5000))]);
    });
    expect(raw).toEqual([
      'Malformed bridge request: not JSON',
      'Malformed bridge request: no command name',
      'Malformed bridge request: expected an object, got a number',
      'Invalid argument `name` for command `greet`: the required key is missing',
      'Malformed bridge request: nested too deeply',
    ]);
    expect(await app.execAsync(() => window.__quorvelBridge!.invoke('greet', { name: 'again' }))).toMatch(/^Hello, again!/);
  });
});

describe('openExternalUrl', () => {
  it('hands allowed URLs to the default browser and starts nothing for others', async () => {
    app = await startApp();
    await loadWrappers(app);
    const open = (url: string) =>
      app!.execAsync<string>(
        (u: string) =>
          window.QuorvelHostBridge.openExternalUrl(u).then(
            () => 'ok',
            (error: unknown) => String(error),
          ),
        url,
      );

    expect(await open('file:///etc/hostname')).toBe('Not allowed to open url file:///etc/hostname');
    expect(await open('quorvel://auth-callback?code=x')).toBe('Not allowed to open url quorvel://auth-callback?code=x');
    const url = 'https://accounts.example.com/o/oauth2/auth?client_id=a%20b&redirect_uri=https://x/cb#frag';
    expect(await open(url)).toBe('ok');

    expect(await app.browser.waitForUrls(1)).toEqual([url]);
    expect(await app.openerCalls()).toEqual([url]);
  });
});

describe('deep links', () => {
  it('delivers each list to the listeners that exist, once each, and nothing before or after', async () => {
    // Cold start through a link: remembered, but no page was listening.
    const cold = 'QUORVEL://auth-callback?code=cold start';
    app = await startApp({ args: [cold] });
    await loadWrappers(app);
    await app.execAsync(async () => {
      window.__links = { a: [], b: [] };
      window.__stop = {};
      for (const name of ['a', 'b']) {
        window.__stop[name] = await window.QuorvelHostBridge.onDeepLinkUrls((urls) => window.__links[name].push(urls));
      }
    });
    expect(await app.execAsync(() => window.__quorvelBridge!.invoke('get_current'))).toEqual([
      'quorvel://auth-callback?code=cold%20start',
    ]);

    await app.sendDeepLink('quorvel://auth-callback?code=abc');
    await app.waitFor(() => window.__links.a.length + window.__links.b.length >= 2);
    await sleep(300); // a duplicate delivery would show up by now
    expect(await app.exec(() => window.__links)).toEqual({
      a: [['quorvel://auth-callback?code=abc']],
      b: [['quorvel://auth-callback?code=abc']],
    });

    await app.execAsync(() => window.__stop.a());
    await app.sendDeepLink('quorvel://auth-callback?code=second');
    await app.waitFor(() => window.__links.b.length === 2);
    await sleep(300);
    expect(await app.exec(() => window.__links)).toEqual({
      a: [['quorvel://auth-callback?code=abc']],
      b: [['quorvel://auth-callback?code=abc'], ['quorvel://auth-callback?code=second']],
    });
    expect(await app.execAsync(() => window.__quorvelBridge!.invoke('get_current'))).toEqual([
      'quorvel://auth-callback?code=second',
    ]);
  });

  it('drops page listeners when the page loads again', async () => {
    app = await startApp();
    await loadWrappers(app);
    await app.execAsync(async () => {
      await window.QuorvelHostBridge.onDeepLinkUrls(() => {});
    });
    // The marker tells the new document from the old one, which stays in
    // place (complete) for a moment after reload() returns.
    await app.exec(() => {
      (window as unknown as { __oldPage: boolean }).__oldPage = true;
      location.reload();
    });
    await app.waitFor(() => (document.readyState === 'complete' && !('__oldPage' in window)) || null);
    await loadWrappers(app);
    await app.execAsync(async () => {
      window.__links = { c: [] };
      await window.QuorvelHostBridge.onDeepLinkUrls((urls) => window.__links.c.push(urls));
    });
    await app.sendDeepLink('quorvel://auth-callback?code=after-reload');
    await app.waitFor(() => window.__links.c.length === 1);
    // The new page's only listener got the list; the old page's listener
    // would have named an unknown callback, which the page side ignores.
    expect(await app.exec(() => window.__links.c)).toEqual([['quorvel://auth-callback?code=after-reload']]);
  });
});

describe('confirmation prompt', () => {
  it.each([
    { keyPress: 'Return', expected: true },
    { keyPress: 'Escape', expected: false },
  ])('blocks the page until $keyPress answers $expected', async ({ keyPress, expected }) => {
    app = await startApp();
    await app.exec(() => {
      delete window.__answer;
      setTimeout(() => {
        const value = window.confirm('Delete this assistant?');
        window.__answer = { value, at: Date.now() };
      }, 0);
    });
    const dialog = await app.waitForNewWindow();
    await sleep(200);
    const pressedAt = Date.now();
    await app.pressIn(dialog, keyPress);
    const answer = await app.waitFor(() => window.__answer);
    expect(answer.value).toBe(expected);
    expect(answer.at).toBeGreaterThanOrEqual(pressedAt);
  });
});

describe('keyboard and pointer', () => {
  it('keys reach the page from the start; Edit menu keys act on a text field', async () => {
    app = await startApp();
    await app.exec(() => {
      for (const [id, top] of [['e2e-field', 220], ['e2e-other', 300]] as const) {
        const field = document.createElement('textarea');
        field.id = id;
        field.style.cssText = `position:fixed;left:300px;top:${top}px;width:200px;height:40px;z-index:99999`;
        document.body.append(field);
      }
      document.getElementById('e2e-field')!.focus();
    });
    const field = () => app!.exec<{ value: string; start: number; end: number }>(() => {
      const f = document.getElementById('e2e-field') as HTMLTextAreaElement;
      return { value: f.value, start: f.selectionStart, end: f.selectionEnd };
    });
    const waitValue = (value: string) =>
      app!.waitFor((v: string) => (document.getElementById('e2e-field') as HTMLTextAreaElement).value === v || null, 5000, value);

    // No click first: the window gives the page the keyboard when it opens.
    await app.type('hello world');
    await waitValue('hello world');
    await app.key('ctrl+a');
    await app.waitFor(() => (document.getElementById('e2e-field') as HTMLTextAreaElement).selectionStart === 0 || null);
    expect(await field()).toEqual({ value: 'hello world', start: 0, end: 11 });
    const steps: Array<[string, string]> = [
      ['ctrl+x', ''],
      ['ctrl+v', 'hello world'],
      ['ctrl+v', 'hello worldhello world'],
      ['ctrl+z', 'hello world'],
      ['ctrl+shift+z', 'hello worldhello world'],
    ];
    for (const [combo, value] of steps) {
      await app.key(combo);
      await waitValue(value);
      expect((await field()).value, combo).toBe(value);
    }

    // A real pointer click moves the focus; shifted characters arrive intact.
    await app.fill('#e2e-other', 'User+1@Example.com');
    expect(await app.exec(() => document.activeElement?.id)).toBe('e2e-other');
    expect((await field()).value).toBe('hello worldhello world');
  });
});
