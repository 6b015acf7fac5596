// Sign-in on the real host against the real dev backend: e-mail sign-up with
// confirmation, password sign-in, Google sign-in through the fake browser and
// a real quorvel: link, and the stored session surviving a restart.
import { execFile } from 'node:child_process';
import { mkdir, mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, afterEach, beforeAll, describe, expect, test } from 'vitest';
import { type App, type DevBackend, hostTestBinary, sleep, startApp, startDevBackend } from './harness';
import { clickAt, windowGeometry, xdotool } from './x11';

const SIGNED_IN = '.shell';

let backend: DevBackend;
let app: App | null = null;

beforeAll(async () => {
  // Sign-up needs the confirmation link from the outbox, as on the hosted service.
  backend = await startDevBackend({ flags: ['--no-autoconfirm'] });
});
afterAll(async () => {
  await backend?.stop();
});
afterEach(async () => {
  await app?.stop();
  app = null;
});

let serial = 0;
const freshEmail = () => `user${Date.now()}-${++serial}@example.com`;

async function signedInApp(): Promise<App> {
  app = await startApp();
  await app.waitFor('.auth-card');
  return app;
}

/**
 * Types through real key presses into the focused window. Under load xdotool
 * now and then drops keys and it mistypes "@" on the test display, so the
 * text goes slowly, "@" as Shift+2 (US layout).
 */
async function typeKeys(a: App, text: string) {
  await a.focus();
  const parts = text.split('@');
  for (const [i, part] of parts.entries()) {
    if (i > 0) await xdotool('key', '--clearmodifiers', 'shift+2');
    if (part) await xdotool('type', '--clearmodifiers', '--delay', '60', '--', part);
  }
}

/** Replaces a field's text by typing; tries again when keys went missing. */
async function fill(a: App, selector: string, text: string) {
  let value: string | null = null;
  for (let attempt = 0; attempt < 3 && value !== text; attempt++) {
    await click(a, selector);
    await a.exec('document.querySelector(arguments[0]).select();', selector);
    await sleep(200); // the first key right after the click is sometimes lost
    await typeKeys(a, text);
    value = await a.exec<string>('return document.querySelector(arguments[0]).value;', selector);
  }
  expect(value).toBe(text);
}

/**
 * A real click. The pointer is moved away first: `xdotool mousemove --sync`
 * waits forever when the pointer already sits on the target.
 */
async function click(a: App, selector: string) {
  await xdotool('mousemove', '0', '0');
  await a.click(selector);
}

/** Polls a script (with arguments) until it answers truthy. */
async function until(a: App, script: string, ...args: unknown[]) {
  for (let tries = 0; tries < 100; tries++) {
    if (await a.exec(script, ...args)) return;
    await sleep(100);
  }
  throw new Error(`timed out waiting for: ${script}`);
}

const text = (a: App, selector: string) =>
  a.exec<string | null>('const el = document.querySelector(arguments[0]); return el ? el.textContent : null;', selector);

/** The line above the Google button, if any. */
const callbackLine = (a: App) =>
  a.exec<string | null>(
    "const el = document.querySelector('.oauth-btn').previousElementSibling; return el.className === 'auth-error' ? el.textContent : null;",
  );

async function createConfirmedUser(email: string, password: string) {
  const signUp = await fetch(`${backend.url}/auth/v1/signup`, {
    method: 'POST',
    headers: { apikey: backend.anonKey, 'content-type': 'application/json' },
    body: JSON.stringify({ email, password }),
  });
  expect(signUp.ok).toBe(true);
  await confirmThroughOutbox(email);
}

async function confirmThroughOutbox(email: string) {
  const mail = (await backend.outbox()) as { to: string; link: string }[];
  const letter = mail.filter((m) => m.to === email).at(-1);
  expect(letter, `a confirmation mail to ${email}`).toBeDefined();
  const confirmed = await fetch(letter!.link, { redirect: 'manual' });
  expect(confirmed.status).toBeLessThan(400);
}

describe('e-mail and password', () => {
  test('a new user signs up, confirms through the outbox, and signs in', async () => {
    const a = await signedInApp();
    const email = freshEmail();
    await click(a, '.auth-switch');
    await a.waitFor(() => document.querySelector('button[type=submit]')?.textContent === 'Create Account');
    await fill(a, 'input[type=email]', email);
    await fill(a, 'input[type=password]', 'secret-pass-1');
    await a.key('Return');
    await a.waitFor('.auth-info');
    expect(await text(a, '.auth-info')).toBe('Account created. Check your email to confirm, then sign in.');
    expect(await text(a, 'button[type=submit]')).toBe('Create Account');

    await confirmThroughOutbox(email);

    await click(a, '.auth-switch');
    // Back in sign-in mode the green line is gone.
    await until(a, "return document.querySelector('.auth-info') === null && document.querySelector('button[type=submit]').textContent === 'Sign In';");
    await click(a, 'button[type=submit]');
    await a.waitFor(SIGNED_IN);
  });

  test('a wrong password shows the service message; a 5-character password sends nothing', async () => {
    const email = freshEmail();
    await createConfirmedUser(email, 'right-password');
    const a = await signedInApp();
    await fill(a, 'input[type=email]', email);
    await fill(a, 'input[type=password]', 'wrong-password');
    await a.key('Return');
    await a.waitFor('form .auth-error');
    expect(await text(a, 'form .auth-error')).toBe('Invalid login credentials');

    // The platform's own validation stops the form: the old line stays, nothing is sent.
    await fill(a, 'input[type=password]', 'short');
    await a.key('Return');
    await sleep(800);
    expect(await a.exec('return document.querySelector("input[type=password]").validity.tooShort;')).toBe(true);
    expect(await text(a, 'button[type=submit]')).toBe('Sign In');
    expect(await text(a, 'form .auth-error')).toBe('Invalid login credentials');

    await fill(a, 'input[type=password]', 'right-password');
    await click(a, 'button[type=submit]');
    await a.waitFor(SIGNED_IN);
  });
});

describe('Google', () => {
  /** Clicks the Google button and returns the authorize URL the fake browser got. */
  async function startGoogle(a: App): Promise<string> {
    const before = (await a.browserUrls()).length;
    await click(a, '.oauth-btn');
    const urls = await a.browser.waitForUrls(before + 1);
    await a.waitFor(() => document.querySelector('.oauth-btn')?.textContent === 'Continue with Google');
    return urls[before];
  }

  /** Answers the dev backend's consent page like a user would. */
  async function consent(authorizeUrl: string, action: 'continue' | 'cancel', email: string) {
    const page = await app!.browser.visit(authorizeUrl);
    const state = /name="state" value="([^"]*)"/.exec(page.body)?.[1];
    expect(state, 'the consent form').toBeDefined();
    const done = await app!.browser.visit(new URL('/auth/v1/authorize/consent', authorizeUrl).href, {
      method: 'POST',
      headers: { 'content-type': 'application/x-www-form-urlencoded' },
      body: new URLSearchParams({ state: state!.replace(/&amp;/g, '&'), email, action }).toString(),
    });
    expect(done.deepLink).toMatch(/^quorvel:\/\/auth-callback\?/);
    return done.deepLink!;
  }

  test('signs in through the browser, the consent page, the callback page and a quorvel: link', async () => {
    const a = await signedInApp();
    const authorize = await startGoogle(a);
    expect(authorize).toMatch(/\/auth\/v1\/authorize\?provider=google&redirect_to=[^&]+&code_challenge=[^&]+&code_challenge_method=s256$/);
    const link = await consent(authorize, 'continue', freshEmail());
    expect(link).toMatch(/[?&]code=/);
    await a.sendDeepLink(link);
    await a.waitFor(SIGNED_IN);
  });

  test('a cancelled sign-in shows the provider description above the Google button', async () => {
    const a = await signedInApp();
    const link = await consent(await startGoogle(a), 'cancel', freshEmail());
    const description = new URL(link).searchParams.get('error_description');
    expect(description).toBeTruthy();
    await a.sendDeepLink(link);
    await a.waitFor('.auth-card > .auth-error');
    expect(await callbackLine(a)).toBe(description);
    // A later attempt does not clear it.
    await startGoogle(a);
    expect(await callbackLine(a)).toBe(description);
  });
});

describe('layout', () => {
  const shots = process.env.QUORVEL_SCREENSHOT_DIR;

  test.each([
    { width: 800, height: 600, pictures: 6 },
    { width: 480, height: 600, pictures: 0 },
  ])('at $width x $height the screen shows $pictures scattered pictures and the whole card', async ({ width, height, pictures }) => {
    const a = await signedInApp();
    await xdotool('windowsize', '--sync', a.windowId, String(width), String(height));
    await until(a, "return innerWidth === arguments[0] && document.querySelector('.auth-card').getAnimations().length === 0;", width);
    const layout = await a.exec<{ shown: number; card: { left: number; right: number }; scrolls: boolean }>(`
      const shown = [...document.querySelectorAll('.ghost-field-item-wrap')]
        .filter((el) => getComputedStyle(el).display !== 'none').length;
      const r = document.querySelector('.auth-card').getBoundingClientRect();
      return { shown, card: { left: r.left, right: r.right }, scrolls: document.scrollingElement.scrollHeight > innerHeight };`);
    expect(layout.shown).toBe(pictures);
    expect(layout.card.left).toBeGreaterThanOrEqual(24);
    expect(layout.card.right).toBeLessThanOrEqual(width - 24);
    expect(layout.scrolls).toBe(false);
    // The mascot pictures come from the bundle: every one decodes at full size.
    await until(a, "return [...document.images].every((img) => img.complete);");
    expect(await a.exec('return [...document.images].map((img) => img.naturalWidth);')).toEqual(Array(7).fill(1024));
    // Both families come from the bundle itself, with no network.
    const fonts = await a.execAsync<string[]>(`
      return Promise.all(['400 1em Inter', '700 1em Inter', '700 1em "Space Grotesk"'].map((f) => document.fonts.load(f)))
        .then((faces) => faces.map((list) => list.map((face) => face.family + ' ' + face.weight + ' ' + face.status).join()));`);
    expect(fonts).toEqual(['Inter 400 loaded', 'Inter 700 loaded', 'Space Grotesk 700 loaded']);
    if (shots) {
      await mkdir(shots, { recursive: true });
      await a.screenshot(join(shots, `signin-${width}x${height}.png`));
    }
  });

  test('a window lower than the card scrolls the card, keeping 24px above and below', async () => {
    const a = await signedInApp();
    await xdotool('windowsize', '--sync', a.windowId, '800', '400');
    await until(a, 'return innerHeight < 500;');
    // The new size may still be settling; give it a moment, and allow a
    // pixel of rounding from centring.
    await sleep(500);
    const box = await a.exec<{ top: number; bottom: number; inner: number; scroll: number; client: number }>(`
      const card = document.querySelector('.auth-card'); const r = card.getBoundingClientRect();
      return { top: r.top, bottom: r.bottom, inner: innerHeight, scroll: card.scrollHeight, client: card.clientHeight };`);
    expect(Math.abs(box.top - 24)).toBeLessThanOrEqual(1);
    expect(Math.abs(box.inner - box.bottom - 24)).toBeLessThanOrEqual(1);
    expect(box.scroll).toBeGreaterThan(box.client);
  });
});

describe('the shipped host', () => {
  const shippedBinary = () => join(hostTestBinary(), '..', 'quorvel');

  /** The left strip of the window as a PNG file (the sidebar when signed in). */
  async function leftStrip(a: App, dir: string, name: string): Promise<string> {
    const screen = join(dir, `${name}-screen.png`);
    const strip = join(dir, `${name}.png`);
    await a.screenshotScreen(screen);
    const g = await windowGeometry(a.windowId);
    await run('convert', [screen, '-crop', `160x${g.height - 120}+${g.x}+${g.y + 60}`, '+repage', strip]);
    return strip;
  }

  /** Number of differing pixels between two images of the same size. */
  async function difference(a: string, b: string): Promise<number> {
    const out = await run('compare', ['-metric', 'AE', a, b, 'null:'], true);
    return Number(out.trim().split(/\s/)[0]);
  }

  /**
   * The left strip once the page shows something dark (the UI, not the
   * web view's blank start) and has stopped changing.
   */
  async function settledStrip(a: App, dir: string, name: string, unlike?: string): Promise<string> {
    let previous: string | null = null;
    for (let i = 0; i < 60; i++) {
      await sleep(500);
      const strip = await leftStrip(a, dir, `${name}-${i}`);
      const brightness = Number(await run('convert', [strip, '-format', '%[fx:mean]', 'info:']));
      const changed = unlike === undefined || (await difference(unlike, strip)) > 2000;
      if (brightness < 0.3 && changed && previous && (await difference(previous, strip)) < 50) return strip;
      previous = brightness < 0.3 && changed ? strip : null;
    }
    throw new Error(`the window of ${name} never settled`);
  }

  test('finds the stored session after quit and restart', async () => {
    const root = await mkdtemp(join(tmpdir(), 'quorvel-e2e-persist-'));
    const previous = process.env.QUORVEL_HOST_TEST_BIN;
    try {
      const email = freshEmail();
      await createConfirmedUser(email, 'persist-pass');
      process.env.QUORVEL_HOST_TEST_BIN = shippedBinary();
      const dataDir = join(root, 'data');

      // Without WebDriver the screen is read from pixels: first the sign-in
      // screen, then the workspace after a sign-in made with the keyboard.
      app = await startApp({ dataDir, automation: false });
      const signIn = await settledStrip(app, root, 'signin');
      // A click on the empty background gives the page the focus; Tab then
      // walks Google button, e-mail, password.
      const g = await windowGeometry(app.windowId);
      await clickAt(g.x + 8, g.y + g.height - 8);
      await sleep(200);
      await app.key('Tab');
      await app.key('Tab');
      await typeKeys(app, email);
      await app.key('Tab');
      await typeKeys(app, 'persist-pass');
      await sleep(200);
      await app.key('Return');
      const workspace = await settledStrip(app, root, 'workspace', signIn);

      await app.key('ctrl+q');
      expect(await app.waitForExit()).toBe(0);
      // The host has gone; this ends its session bus and removes its files.
      await app.stop();
      app = null;

      app = await startApp({ dataDir, automation: false });
      const restarted = await settledStrip(app, root, 'restarted');
      expect(await difference(workspace, restarted)).toBeLessThan(200);
    } finally {
      if (previous === undefined) delete process.env.QUORVEL_HOST_TEST_BIN;
      else process.env.QUORVEL_HOST_TEST_BIN = previous;
      if (process.env.QUORVEL_KEEP_E2E_FILES) console.log('kept', root);
      else await rm(root, { recursive: true, force: true });
    }
  });
});

function run(command: string, args: string[], allowFailure = false): Promise<string> {
  return new Promise((resolve, reject) => {
    execFile(command, args, (error, stdout, stderr) => {
      // `compare` exits 1 when the images differ and prints the metric on stderr.
      if (error && !allowFailure) reject(new Error(`${command} failed: ${stderr || error.message}`));
      else resolve(`${stderr}${stdout}`);
    });
  });
}
