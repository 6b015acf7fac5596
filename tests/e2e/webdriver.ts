// A minimal W3C WebDriver client over fetch: just the commands the harness
// uses. WebKitWebDriver answers element clicks, send-keys and actions with
// "unsupported operation" for WebKitGTK 6.0, so input goes through xdotool.

export class WebDriverError extends Error {
  constructor(
    readonly error: string,
    message: string,
  ) {
    super(`${error}: ${message}`);
    this.name = 'WebDriverError';
  }
}

export class WebDriverSession {
  private constructor(
    private readonly base: string,
    readonly id: string,
  ) {}

  static async create(base: string, capabilities: Record<string, unknown>): Promise<WebDriverSession> {
    const value = (await call(base, 'POST', '/session', { capabilities: { alwaysMatch: capabilities } })) as {
      sessionId: string;
    };
    return new WebDriverSession(base, value.sessionId);
  }

  command(method: 'GET' | 'POST' | 'DELETE', path: string, body?: unknown): Promise<unknown> {
    return call(this.base, method, `/session/${this.id}${path}`, body);
  }

  delete(): Promise<unknown> {
    return call(this.base, 'DELETE', `/session/${this.id}`);
  }
}

async function call(base: string, method: string, path: string, body?: unknown): Promise<unknown> {
  const response = await fetch(base + path, {
    method,
    headers: { 'content-type': 'application/json; charset=utf-8' },
    body: method === 'POST' ? JSON.stringify(body ?? {}) : undefined,
  });
  const text = await response.text();
  let parsed: { value?: { error?: string; message?: string } & Record<string, unknown> };
  try {
    parsed = JSON.parse(text);
  } catch {
    throw new WebDriverError('invalid answer', `${method} ${path}: HTTP ${response.status} ${text.slice(0, 200)}`);
  }
  const value = parsed.value;
  if (!response.ok || (value && typeof value === 'object' && typeof value.error === 'string')) {
    throw new WebDriverError(value?.error ?? `HTTP ${response.status}`, `${method} ${path}: ${value?.message ?? text}`);
  }
  return value;
}
