/**
 * End-to-end harness: the real host (test variant) under Xvfb, driven through
 * WebKitWebDriver for queries and scripts and through xdotool for real
 * keyboard and pointer input, against the real dev backend.
 *
 * Run by `vitest run --config vitest.e2e.config.ts` inside
 * `xvfb-run -a -s -noreset dbus-run-session` (scripts/test.sh does this). Binaries come
 * from build/ (override: QUORVEL_HOST_TEST_BIN, QUORVEL_DEV_BACKEND_BIN).
 *
 *   const backend = await startDevBackend();          // 127.0.0.1:54321, fresh database, --dev-endpoints
 *     backend.url, backend.anonKey
 *     await backend.outbox()                          // GET /_dev/outbox?format=json
 *     await backend.dev('some/helper', body?)         // POST (GET without body) /_dev/some/helper, JSON answer
 *     await backend.stop()
 *
 *   const app = await startApp({ dataDir?, env?, args?, automation? });
 *     await app.exec(script, ...args)                 // function or function-body text; returns its value
 *     await app.execAsync(fn, ...args)                // awaits fn's promise; a rejection throws Error(String(reason))
 *     await app.waitFor('#root[data-booted]', 5000)   // selector, or a function (+ args) polled until truthy; returns it
 *     await app.click('button.primary')               // real pointer click at the element's centre
 *     await app.key('ctrl+shift+z'); await app.type('hello')   // real keys into the focused window (delivered
 *                                                     //   asynchronously: wait for their effect)
 *     await app.fill('input[type=email]', 'a@b.c')   // click, select, type, wait until the field holds it
 *     await app.screenshot('/tmp/page.png')           // the page, through WebDriver
 *     await app.screenshotScreen('/tmp/screen.png')   // the whole display (dialogs included)
 *     await app.browserUrls()                         // URLs the host opened in the fake default browser
 *     await app.openerCalls()                         // every start of xdg-open by the host (its arguments)
 *     app.browser.visit(url)                          // fetch like a browser; .deepLink holds a quorvel: target
 *     await app.sendDeepLink('quorvel://auth-callback?code=abc')  // via xdg-open and the app's desktop entry
 *     await app.waitForNewWindow()                    // e.g. the confirmation dialog; returns its X id
 *     await app.pressIn(windowId, 'Return')           // real keys into that window
 *     app.windowId, app.dataDir
 *     await app.stop()                                // app.exitCode: the host's status (automation: false only)
 *
 * Every app gets its own session bus, so a host that is still closing can
 * never receive the next test's deep links. `automation: false` starts the
 * host directly (no WebDriver: exec/waitFor/screenshot are unavailable) —
 * for tests of persistence across restarts, since WebDriver sessions use
 * ephemeral storage. Give the same `dataDir` to both starts.
 */
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync, readFileSync, readdirSync, readlinkSync } from 'node:fs';
import { chmod, mkdir, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { devBackendBinary } from '../support/dev_backend';
import { FakeBrowser, sleep } from './fake_browser';
import { WebDriverSession } from './webdriver';
import { clickAt, findWindows, focusWindow, key, typeText, windowGeometry, xdotool } from './x11';

export { FakeBrowser, sleep } from './fake_browser';

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');

export function hostTestBinary(): string {
  return process.env.QUORVEL_HOST_TEST_BIN ?? join(repoRoot, 'build', 'host', 'quorvel-test');
}

function requireFile(path: string, what: string): void {
  if (!existsSync(path)) throw new Error(`${what} not found at ${path}: build first (scripts/build.sh)`);
}

async function until<T>(what: string, timeoutMs: number, probe: () => Promise<T | null | undefined | false>): Promise<T> {
  const deadline = Date.now() + timeoutMs;
  let last: unknown;
  for (;;) {
    try {
      const value = await probe();
      if (value) return value;
    } catch (error) {
      last = error;
    }
    if (Date.now() > deadline) throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}${last ? `: ${last}` : ''}`);
    await sleep(50);
  }
}

function freePort(): Promise<number> {
  return new Promise((resolvePort, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      server.close(() => resolvePort(typeof address === 'object' && address ? address.port : 0));
    });
  });
}

function portIsFree(port: number): Promise<boolean> {
  return new Promise((done) => {
    const server = createServer();
    server.once('error', () => done(false));
    server.listen(port, '127.0.0.1', () => server.close(() => done(true)));
  });
}

/** A child process with its recent output kept for error messages. */
class Child {
  output = '';
  exitCode: number | null = null;
  exited: Promise<void>;

  constructor(
    readonly name: string,
    readonly process: ChildProcess,
  ) {
    const keep = (chunk: Buffer) => {
      this.output = (this.output + chunk.toString()).slice(-8000);
    };
    process.stdout?.on('data', keep);
    process.stderr?.on('data', keep);
    this.exited = new Promise((done) => {
      process.once('exit', (code, signal) => {
        this.exitCode = code ?? (signal ? 128 : null);
        done();
      });
      process.once('error', (error) => {
        this.output += `\n${error.message}`;
        this.exitCode = -1;
        done();
      });
    });
  }

  get running(): boolean {
    return this.exitCode === null;
  }

  async stop(timeoutMs = 5_000): Promise<void> {
    if (!this.running) return;
    this.process.kill('SIGTERM');
    const timer = setTimeout(() => this.process.kill('SIGKILL'), timeoutMs);
    await this.exited;
    clearTimeout(timer);
  }
}

// ---- dev backend -------------------------------------------------------------

export type DevBackend = {
  url: string;
  anonKey: string;
  outbox(): Promise<unknown>;
  dev(path: string, body?: unknown): Promise<unknown>;
  stop(): Promise<void>;
};

/**
 * Starts the dev backend where the UI bundle expects it (127.0.0.1:54321 by
 * default) with a fresh database and its /_dev/ endpoints.
 */
export async function startDevBackend(opts: { port?: number; flags?: string[] } = {}): Promise<DevBackend> {
  const binary = devBackendBinary();
  requireFile(binary, 'the dev backend');
  const port = opts.port ?? 54321;
  // A backend of an earlier test may still be on its way out: give it time.
  await until(`127.0.0.1:${port} to be free (another dev backend or scripts/run.sh running?)`, 60_000, () =>
    portIsFree(port),
  );
  const root = await mkdtemp(join(tmpdir(), 'quorvel-e2e-backend-'));
  const anonKey = await new Promise<string>((done, fail) => {
    const child = spawn(binary, ['--print-anon-key'], { stdio: ['ignore', 'pipe', 'pipe'] });
    let out = '';
    child.stdout.on('data', (chunk: Buffer) => (out += chunk.toString()));
    child.once('exit', (code) => (code === 0 ? done(out.trim()) : fail(new Error(`--print-anon-key exited ${code}`))));
  });
  const child = new Child(
    'dev backend',
    spawn(
      binary,
      ['--listen', `127.0.0.1:${port}`, '--db', join(root, 'dev.sqlite3'), '--dev-endpoints', ...(opts.flags ?? [])],
      { stdio: ['ignore', 'pipe', 'pipe'] },
    ),
  );
  const url = `http://127.0.0.1:${port}`;
  try {
    await until('the dev backend to answer', 15_000, async () => {
      if (!child.running) throw new Error(`it exited: ${child.output}`);
      return (await fetch(`${url}/auth/v1/health`)).ok;
    });
  } catch (error) {
    await child.stop();
    await rm(root, { recursive: true, force: true });
    throw error;
  }
  const devCall = async (path: string, body?: unknown) => {
    const response = await fetch(`${url}/_dev/${path.replace(/^\/+/, '')}`, {
      method: body === undefined ? 'GET' : 'POST',
      headers: { accept: 'application/json', 'content-type': 'application/json' },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
    const text = await response.text();
    if (!response.ok) throw new Error(`/_dev/${path}: HTTP ${response.status} ${text}`);
    return text ? JSON.parse(text) : null;
  };
  return {
    url,
    anonKey,
    outbox: () => devCall('outbox?format=json'),
    dev: devCall,
    async stop() {
      await child.stop();
      await rm(root, { recursive: true, force: true });
    },
  };
}

// ---- the app -----------------------------------------------------------------

export type StartAppOptions = {
  /** XDG_DATA_HOME of the host (its web storage lives below); kept after stop(). */
  dataDir?: string;
  /** Extra environment for the host. */
  env?: Record<string, string>;
  /** Extra command-line arguments for the host, e.g. a quorvel: link for a cold start. */
  args?: string[];
  /** Drive the host through WebDriver (default true). */
  automation?: boolean;
};

export type App = Awaited<ReturnType<typeof startApp>>;

type Scriptable = string | ((...args: never[]) => unknown);

function scriptBody(script: Scriptable): string {
  return typeof script === 'function' ? `return (${script.toString()}).apply(null, arguments);` : script;
}

export async function startApp(opts: StartAppOptions = {}) {
  const binary = hostTestBinary();
  requireFile(binary, 'the test variant of the host');
  if (!process.env.DISPLAY) throw new Error('no DISPLAY: run the e2e suite under xvfb-run (see scripts/test.sh)');

  const root = await mkdtemp(join(tmpdir(), 'quorvel-e2e-'));
  const dataDir = opts.dataDir ?? join(root, 'data');
  const configDir = join(root, 'config');
  const browser = await FakeBrowser.install(root, dataDir, configDir);
  const children: Child[] = [];
  const cleanup = async () => {
    for (const child of children.reverse()) await child.stop();
    await rm(root, { recursive: true, force: true });
  };

  try {
    // A private session bus: the app's single-instance name and its deep
    // links stay within this test. It activates no services, so no portal
    // or accessibility daemons start behind the test's back and outlive it.
    const busConfig = join(root, 'session-bus.conf');
    await writeFile(
      busConfig,
      `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:tmpdir=${root}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`,
    );
    const bus = new Child('dbus-daemon', spawn('dbus-daemon', [`--config-file=${busConfig}`, '--nofork', '--print-address=1'], {
      stdio: ['ignore', 'pipe', 'pipe'],
    }));
    children.push(bus);
    const busAddress = await until('the session bus address', 10_000, async () =>
      bus.output.includes('\n') ? bus.output.split('\n')[0].trim() : null,
    );

    // Every start of the system's URL opener is logged before it runs, so
    // tests can tell that a refused URL started nothing at all.
    const binDir = join(root, 'bin');
    const openerLog = join(root, 'opener-calls.log');
    await mkdir(binDir);
    await writeFile(openerLog, '');
    await writeFile(
      join(binDir, 'xdg-open'),
      `#!/bin/sh\nprintf '%s\\n' "$*" >> '${openerLog}'\nexec /usr/bin/xdg-open "$@"\n`,
    );
    await chmod(join(binDir, 'xdg-open'), 0o755);

    // Declare the quorvel: scheme for this test's user with the run
    // command's own script, pointing at the test variant.
    await run(join(repoRoot, 'scripts', 'register-desktop.sh'), [], {
      ...process.env,
      XDG_DATA_HOME: dataDir,
      XDG_CONFIG_HOME: configDir,
      QUORVEL_DESKTOP_BIN: binary,
    });

    const env: Record<string, string> = {
      ...(process.env as Record<string, string>),
      PATH: `${binDir}:${process.env.PATH ?? '/usr/bin:/bin'}`,
      DBUS_SESSION_BUS_ADDRESS: busAddress,
      XDG_DATA_HOME: dataDir,
      XDG_CONFIG_HOME: configDir,
      XDG_CURRENT_DESKTOP: 'X-Generic', // xdg-open: use the x-scheme-handler defaults above
      GTK_A11Y: 'none', // nothing to talk to on the private bus
      NO_AT_BRIDGE: '1',
      ...opts.env,
    };

    let session: WebDriverSession | null = null;
    let host: Child | null = null;
    let hostPid: number;

    if (opts.automation ?? true) {
      const port = await freePort();
      const driver = new Child('WebKitWebDriver', spawn('WebKitWebDriver', [`--port=${port}`], {
        env,
        stdio: ['ignore', 'pipe', 'pipe'],
      }));
      children.push(driver);
      const base = `http://127.0.0.1:${port}`;
      await until('WebKitWebDriver to listen', 15_000, async () => {
        if (!driver.running) throw new Error(`it exited: ${driver.output}`);
        return (await fetch(`${base}/status`)).ok;
      });
      session = await WebDriverSession.create(base, {
        'webkitgtk:browserOptions': { binary, args: ['--automation', ...(opts.args ?? [])] },
        // A confirmation dialog is answered by the test through real input.
        unhandledPromptBehavior: 'ignore',
      });
      hostPid = await until('the host process', 10_000, async () => childPid(driver.process.pid!, binary));
    } else {
      host = new Child('host', spawn(binary, opts.args ?? [], { env, stdio: ['ignore', 'pipe', 'pipe'] }));
      children.push(host);
      hostPid = host.process.pid!;
    }

    const windowId = await until('the window "Quorvel"', 20_000, async () => {
      if (host && !host.running) throw new Error(`the host exited ${host.exitCode}: ${host.output}`);
      const found = await findWindows('^Quorvel$');
      return found.length > 0 ? found[found.length - 1] : null;
    });

    const needSession = (): WebDriverSession => {
      if (!session) throw new Error('this app was started without automation');
      return session;
    };

    const app = {
      windowId,
      dataDir,
      browser,
      /** The host's exit status once it has ended (started without automation only). */
      get exitCode(): number | null {
        return host ? host.exitCode : null;
      },
      get output(): string {
        return host?.output ?? '';
      },

      async exec<T = unknown>(script: Scriptable, ...args: unknown[]): Promise<T> {
        return (await needSession().command('POST', '/execute/sync', { script: scriptBody(script), args })) as T;
      },

      async execAsync<T = unknown>(script: Scriptable, ...args: unknown[]): Promise<T> {
        const wrapped =
          'const done = arguments[arguments.length - 1];' +
          `const run = function () { ${scriptBody(script)} };` +
          'Promise.resolve().then(() => run.apply(null, Array.prototype.slice.call(arguments, 0, -1)))' +
          '.then((value) => done({ ok: value === undefined ? null : value }), (error) => done({ error: String(error) }));';
        const result = (await needSession().command('POST', '/execute/async', { script: wrapped, args })) as {
          ok?: T;
          error?: string;
        };
        if (result && typeof result.error === 'string') throw new Error(result.error);
        return result.ok as T;
      },

      async waitFor<T = unknown>(
        what: string | ((...args: never[]) => T),
        timeoutMs = 10_000,
        ...args: unknown[]
      ): Promise<NonNullable<T>> {
        const probe: () => Promise<NonNullable<T>> =
          typeof what === 'string'
            ? () => app.exec('return document.querySelector(arguments[0]) !== null;', what)
            : () => app.exec(what, ...args);
        return until(typeof what === 'string' ? what : 'a condition in the page', timeoutMs, probe);
      },

      async screenshot(path: string): Promise<void> {
        const png = (await needSession().command('GET', '/screenshot')) as string;
        await writeFile(path, Buffer.from(png, 'base64'));
      },

      async screenshotScreen(path: string): Promise<void> {
        await run('import', ['-window', 'root', path]);
      },

      async focus(): Promise<void> {
        await focusWindow(windowId);
      },

      async key(combo: string): Promise<void> {
        await focusWindow(windowId);
        await key(combo);
      },

      async type(text: string): Promise<void> {
        await focusWindow(windowId);
        await typeText(text);
      },

      /**
       * Replaces the text of the field `selector` by clicking it, selecting
       * its text and typing `text` with real keys, then waits until the page
       * shows exactly that. Keys reach the page some time after xdotool
       * returns, so wait for their effect like this rather than reading at once.
       */
      async fill(selector: string, text: string): Promise<void> {
        let seen: unknown = null;
        for (let attempt = 0; attempt < 3; attempt++) {
          await app.click(selector);
          await app.exec('const el = document.querySelector(arguments[0]); el.focus(); if (el.select) el.select();', selector);
          await typeText(text);
          try {
            await until(`${selector} to hold the typed text`, 5_000, async () => {
              seen = await app.exec('return document.querySelector(arguments[0]).value;', selector);
              return seen === text;
            });
            return;
          } catch {
            // keys went astray (e.g. focus moved): select and type again
          }
        }
        throw new Error(`typing into ${selector} gave ${JSON.stringify(seen)}, not ${JSON.stringify(text)}`);
      },

      /** Presses a key combination in another window of the host, e.g. a dialog. */
      async pressIn(window: string, combo: string): Promise<void> {
        await focusWindow(window);
        await key(combo);
      },

      async click(selector: string): Promise<void> {
        const box = await app.exec<{ x: number; y: number; w: number; h: number } | null>(
          `const el = document.querySelector(arguments[0]);
           if (!el) return null;
           el.scrollIntoView({ block: 'center', inline: 'center' });
           const r = el.getBoundingClientRect();
           return { x: r.left + r.width / 2, y: r.top + r.height / 2, w: window.innerWidth, h: window.innerHeight };`,
          selector,
        );
        if (!box) throw new Error(`no element matches ${selector}`);
        // The web view fills the window below the menu bar.
        const g = await windowGeometry(windowId);
        await focusWindow(windowId);
        await clickAt(g.x + box.x + (g.width - box.w), g.y + box.y + (g.height - box.h));
      },

      /** Waits for a visible window of the host other than the main one (e.g. a dialog). */
      async waitForNewWindow(timeoutMs = 10_000): Promise<string> {
        return until('a new window of the host', timeoutMs, async () => {
          const out = await xdotool('search', '--onlyvisible', '--pid', String(hostPid)).catch(() => '');
          return out.split('\n').filter((w) => w && w !== windowId)[0] ?? null;
        });
      },

      /** The argument lists the host started the system's URL opener with. */
      async openerCalls(): Promise<string[]> {
        return (await readFile(openerLog, 'utf8')).split('\n').filter(Boolean);
      },

      async browserUrls(): Promise<string[]> {
        return browser.urls();
      },

      /**
       * Hands `url` to the running app the way a browser does: `xdg-open`
       * finds the app through its desktop entry and starts a second host
       * process with the link, which forwards it and exits. With
       * `{ direct: true }` that second process is started without xdg-open.
       */
      async sendDeepLink(url: string, opts: { direct?: boolean } = {}): Promise<number> {
        const [command, args] = opts.direct ? [binary, [url]] : ['/usr/bin/xdg-open', [url]];
        const forwarder = new Child('link forwarder', spawn(command, args, { env, stdio: ['ignore', 'pipe', 'pipe'] }));
        const timer = setTimeout(() => forwarder.process.kill('SIGKILL'), 15_000);
        await forwarder.exited;
        clearTimeout(timer);
        if (forwarder.exitCode !== 0) throw new Error(`forwarding ${url} exited ${forwarder.exitCode}: ${forwarder.output}`);
        return forwarder.exitCode;
      },

      /** Waits for the host to end by itself (e.g. after Quit); returns its status. */
      async waitForExit(timeoutMs = 10_000): Promise<number | null> {
        await until('the host to exit', timeoutMs, async () => !processAlive(hostPid));
        if (host) await host.exited;
        return app.exitCode;
      },

      async stop(): Promise<void> {
        if (session) {
          await Promise.race([session.delete().catch(() => undefined), sleep(10_000)]);
          session = null;
        }
        // Whatever closed or not, the host must be gone before the next test.
        if (processAlive(hostPid)) {
          if (host) {
            await host.stop();
          } else {
            process.kill(hostPid, 'SIGTERM');
            await until('the host to exit', 5_000, async () => !processAlive(hostPid)).catch(() =>
              process.kill(hostPid, 'SIGKILL'),
            );
          }
        }
        await cleanup();
      },
    };

    if (session) {
      await app.waitFor(() => location.protocol === 'quorvel-app:' && document.readyState === 'complete', 20_000);
    }
    return app;
  } catch (error) {
    await cleanup();
    throw error;
  }
}

function processAlive(pid: number): boolean {
  try {
    process.kill(pid, 0);
  } catch {
    return false;
  }
  // A zombie still answers signal 0; it has ended all the same.
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.split(') ')[1]?.[0] !== 'Z';
  } catch {
    return false;
  }
}

/** The pid of the child of `parent` running `binary`. */
function childPid(parent: number, binary: string): number | null {
  for (const entry of readdirSync('/proc')) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, 'utf8');
      const ppid = Number(stat.split(') ')[1]?.split(' ')[1]);
      if (ppid === parent && readlinkSync(`/proc/${entry}/exe`) === resolve(binary)) return Number(entry);
    } catch {
      // the process ended while we looked
    }
  }
  return null;
}

function run(command: string, args: string[], env: NodeJS.ProcessEnv = process.env): Promise<void> {
  return new Promise((done, fail) => {
    const child = spawn(command, args, { env, stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    child.stderr.on('data', (chunk: Buffer) => (stderr += chunk.toString()));
    child.once('exit', (code) => (code === 0 ? done() : fail(new Error(`${command} exited ${code}: ${stderr}`))));
  });
}
