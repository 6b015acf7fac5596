// The stored session and PKCE verifier, as JSON texts under keys formed from
// the backend's host. When the page's storage can't be written (private mode,
// storage disabled) the same keys live in memory for the run instead.

export interface StorageLike {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

export function memoryStorage(): StorageLike {
  const values = new Map<string, string>();
  return {
    getItem: (key) => values.get(key) ?? null,
    setItem: (key, value) => void values.set(key, String(value)),
    removeItem: (key) => void values.delete(key),
  };
}

const PROBE_KEY = '__quorvel_storage_probe__';

function writable(storage: StorageLike | null | undefined): storage is StorageLike {
  if (!storage) return false;
  try {
    storage.setItem(PROBE_KEY, PROBE_KEY);
    storage.removeItem(PROBE_KEY);
    return true;
  } catch {
    return false;
  }
}

export type SessionKeys = { session: string; verifier: string; user: string };

export function sessionKeys(hostLabel: string): SessionKeys {
  const session = `sb-${hostLabel}-auth-token`;
  return { session, verifier: `${session}-code-verifier`, user: `${session}-user` };
}

export class KeyStorage {
  private readonly storage: StorageLike;
  readonly inMemory: boolean;

  constructor(storage: StorageLike | null | undefined) {
    this.inMemory = !writable(storage);
    this.storage = this.inMemory ? memoryStorage() : (storage as StorageLike);
  }

  /** The parsed value; a text that isn't JSON comes back as the text itself; nothing as null. */
  read(key: string): unknown {
    const text = this.storage.getItem(key);
    if (text === null) return null;
    try {
      return JSON.parse(text);
    } catch {
      return text;
    }
  }

  write(key: string, value: unknown): void {
    this.storage.setItem(key, JSON.stringify(value));
  }

  remove(key: string): void {
    this.storage.removeItem(key);
  }
}
