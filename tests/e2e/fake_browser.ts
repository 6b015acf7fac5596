// A fake default browser for the host under test. An `xdg-mime` default
// handler for http and https, declared in test-only XDG data and config
// folders, whose program appends every URL it is given to a file. The test
// can also "visit" a URL the way a browser would: follow HTTP redirects and
// meta refreshes until a page answers or a quorvel: link comes up.
import { chmod, mkdir, readFile, writeFile } from 'node:fs/promises';
import { execFile } from 'node:child_process';
import { join } from 'node:path';

export const FAKE_BROWSER_DESKTOP_ID = 'quorvel-fake-browser.desktop';

export type Page = {
  url: string;
  status: number;
  body: string;
  /** The quorvel: link the page (or a redirect) sends the browser to, if any. */
  deepLink: string | null;
};

export class FakeBrowser {
  constructor(private readonly urlsFile: string) {}

  /**
   * Declares the handler in `dataHome` / `configHome` (the XDG_DATA_HOME and
   * XDG_CONFIG_HOME the host will run with).
   */
  static async install(root: string, dataHome: string, configHome: string): Promise<FakeBrowser> {
    const urlsFile = join(root, 'browser-urls.log');
    const program = join(root, 'fake-browser');
    await writeFile(urlsFile, '');
    await writeFile(program, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${urlsFile}'\n`);
    await chmod(program, 0o755);
    const apps = join(dataHome, 'applications');
    await mkdir(apps, { recursive: true });
    await mkdir(configHome, { recursive: true });
    await writeFile(
      join(apps, FAKE_BROWSER_DESKTOP_ID),
      [
        '[Desktop Entry]',
        'Type=Application',
        'Name=Fake browser (Quorvel tests)',
        `Exec=${program} %u`,
        'MimeType=x-scheme-handler/http;x-scheme-handler/https;',
        'NoDisplay=true',
        '',
      ].join('\n'),
    );
    await new Promise<void>((resolve, reject) =>
      execFile(
        'xdg-mime',
        ['default', FAKE_BROWSER_DESKTOP_ID, 'x-scheme-handler/http', 'x-scheme-handler/https'],
        { env: { ...process.env, XDG_DATA_HOME: dataHome, XDG_CONFIG_HOME: configHome } },
        (error, _out, stderr) => (error ? reject(new Error(`xdg-mime failed: ${stderr || error.message}`)) : resolve()),
      ),
    );
    return new FakeBrowser(urlsFile);
  }

  /** Every URL the host has opened so far, in order. */
  async urls(): Promise<string[]> {
    const text = await readFile(this.urlsFile, 'utf8');
    return text.split('\n').filter(Boolean);
  }

  /** Waits until at least `count` URLs were opened; returns them all. */
  async waitForUrls(count: number, timeoutMs = 10_000): Promise<string[]> {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
      const urls = await this.urls();
      if (urls.length >= count) return urls;
      if (Date.now() > deadline) throw new Error(`fake browser got ${urls.length} URL(s), expected ${count}: ${urls.join(', ')}`);
      await sleep(50);
    }
  }

  /**
   * Loads `url` like a browser: follows redirects (and a zero-delay meta
   * refresh) across http(s) pages. Stops at a quorvel: target without
   * loading it; `deepLink` then holds it (hand it to the app with
   * `app.sendDeepLink`). `init` is used for the first request only (e.g. a
   * form POST).
   */
  async visit(url: string, init?: RequestInit): Promise<Page> {
    let current = url;
    let request: RequestInit | undefined = init;
    for (let hop = 0; hop < 20; hop++) {
      if (!/^https?:/i.test(current)) return { url: current, status: 0, body: '', deepLink: current };
      const response = await fetch(current, { ...request, redirect: 'manual' });
      request = undefined;
      const location = response.headers.get('location');
      if (response.status >= 300 && response.status < 400 && location) {
        current = new URL(location, current).href;
        continue;
      }
      const body = await response.text();
      const refresh = /<meta\s+http-equiv=["']refresh["']\s+content=["']\s*0\s*;\s*url=([^"']+)["']/i.exec(body);
      if (refresh) {
        const target = new URL(decodeHtml(refresh[1]), current).href;
        if (!/^https?:/i.test(target)) return { url: current, status: response.status, body, deepLink: target };
        current = target;
        continue;
      }
      return { url: current, status: response.status, body, deepLink: null };
    }
    throw new Error(`too many redirects from ${url}`);
  }
}

function decodeHtml(text: string): string {
  return text
    .replace(/&quot;/g, '"')
    .replace(/&#39;/g, "'")
    .replace(/&lt;/g, '<')
    .replace(/&gt;/g, '>')
    .replace(/&amp;/g, '&');
}

export function sleep(ms: number): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, ms));
}
