// Signed-in users on a real dev backend, for the integration tests of the
// table operations and the reply function. Each user gets a client of its
// own whose requests are recorded on the way out.
import { afterAll, afterEach, beforeAll } from 'vitest';
import { type DevBackend, startDevBackend } from '../../tests/support/dev_backend';
import { signUpWithEmail } from '../auth_flows';
import { BackendClient } from '../client';
import { memoryStorage } from '../key_storage';

export interface SentRequest {
  method: string;
  url: string;
  headers: Record<string, string>;
}

export interface TestUser {
  client: BackendClient;
  userId: string;
  sent: SentRequest[];
}

// One private backend per test file, with accounts confirmed at sign-up so
// that a user is one request away.
export interface FaultRule {
  method?: string;
  path: string;
  status?: number;
  retry_after?: string | number;
  body?: string | object;
  drop?: boolean;
  times?: number;
}

export function useDevBackend(): {
  backend: () => DevBackend;
  newUser: (label: string) => Promise<TestUser>;
  anonymous: () => TestUser;
  // Makes the next matching requests fail on the server; gives a function
  // that tells how many times the rule has fired so far.
  injectFault: (rule: FaultRule) => Promise<() => Promise<number>>;
  // Empties every table, accounts included; tokens already issued stay valid.
  resetData: () => Promise<void>;
} {
  let backend: DevBackend | null = null;
  const clients: BackendClient[] = [];
  beforeAll(async () => {
    backend = await startDevBackend(['--dev-endpoints', '--autoconfirm']);
  });
  // A rule left with firings to spare would hit the next test's requests.
  afterEach(async () => {
    await fetch(`${backend!.url}/_dev/faults`, { method: 'DELETE', headers: { apikey: backend!.anonKey } });
  });
  afterAll(async () => {
    for (const client of clients) client.close();
    await backend?.stop();
  });

  function makeClient(): TestUser {
    const sent: SentRequest[] = [];
    const client = new BackendClient(
      { backendUrl: backend!.url, backendAnonKey: backend!.anonKey },
      {
        storage: memoryStorage(),
        visibility: null,
        fetch: (input, init) => {
          sent.push({ method: init?.method ?? 'GET', url: String(input), headers: { ...(init?.headers as Record<string, string>) } });
          return globalThis.fetch(input, init);
        },
      },
    );
    clients.push(client);
    return { client, userId: '', sent };
  }

  let counter = 0;
  async function newUser(label: string): Promise<TestUser> {
    const user = makeClient();
    const email = `${label}-${process.pid}-${++counter}@example.com`;
    const { session, error } = await signUpWithEmail(user.client, email, 'correct horse battery');
    if (error || !session) throw new Error(`sign-up of ${email} failed: ${error?.message ?? 'no session'}`);
    user.sent.length = 0;
    return { ...user, userId: session.user.id };
  }

  async function injectFault(rule: FaultRule): Promise<() => Promise<number>> {
    const headers = { apikey: backend!.anonKey, 'Content-Type': 'application/json' };
    const added = await fetch(`${backend!.url}/_dev/faults`, { method: 'POST', headers, body: JSON.stringify(rule) });
    if (added.status !== 201) throw new Error(`fault rule refused: ${await added.text()}`);
    const { id } = (await added.json()) as { id: number };
    return async () => {
      const rules = (await (await fetch(`${backend!.url}/_dev/faults`, { headers })).json()) as { id: number; fired: number }[];
      return rules.find((r) => r.id === id)?.fired ?? 0;
    };
  }

  async function resetData(): Promise<void> {
    const reset = await fetch(`${backend!.url}/_dev/reset`, { method: 'POST', headers: { apikey: backend!.anonKey } });
    if (reset.status !== 204) throw new Error(`reset refused: ${await reset.text()}`);
  }

  return { backend: () => backend!, newUser, anonymous: makeClient, injectFault, resetData };
}
