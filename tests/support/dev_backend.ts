// Starts the real dev backend for integration tests. As vitest's globalSetup it
// runs one shared instance (fresh in-memory database, dev endpoints on, e-mail
// confirmation required) and provides its URL and anon key to every test file
// through `inject('backendUrl')` / `inject('backendAnonKey')`. Tests that need
// other flags start a private instance with `startDevBackend`.
//
// It builds nothing: scripts/test.sh builds first. A missing binary fails the
// run with a message saying what to build.
import { execFile, spawn } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');

/** The binary under test; QUORVEL_DEV_BACKEND_BIN points elsewhere (another build tree). */
export function devBackendBinary(): string {
  return process.env.QUORVEL_DEV_BACKEND_BIN ?? join(repoRoot, 'build', 'dev-backend', 'quorvel-dev-backend');
}

export type DevBackend = {
  url: string;
  anonKey: string;
  /** Stops the process and removes its temporary files. */
  stop(): Promise<void>;
};

export const SHARED_FLAGS = ['--dev-endpoints', '--no-autoconfirm'];

function requireBinary(binary: string): void {
  if (!existsSync(binary)) {
    throw new Error(
      `Integration tests need the dev backend binary at ${binary}, which does not exist. ` +
        'Build it first (scripts/build.sh, or scripts/test.sh which builds before testing), ' +
        'or set QUORVEL_DEV_BACKEND_BIN to a built binary.',
    );
  }
}

function printAnonKey(binary: string): Promise<string> {
  return new Promise((resolvePromise, reject) => {
    execFile(binary, ['--print-anon-key'], { timeout: 10_000 }, (error, stdout, stderr) => {
      if (error) reject(new Error(`${binary} --print-anon-key failed: ${stderr || error.message}`));
      else resolvePromise(stdout.trim());
    });
  });
}

async function waitForPort(portFile: string, exited: () => string | null): Promise<number> {
  const deadline = Date.now() + 15_000;
  while (Date.now() < deadline) {
    const failure = exited();
    if (failure !== null) throw new Error(`dev backend exited before listening: ${failure}`);
    const text = await readFile(portFile, 'utf8').catch(() => '');
    const port = Number.parseInt(text.trim(), 10);
    if (port > 0) return port;
    await new Promise((wake) => setTimeout(wake, 25));
  }
  throw new Error('dev backend did not write its port within 15 s');
}

/** Starts a dev backend on an ephemeral loopback port with a fresh in-memory database. */
export async function startDevBackend(flags: string[] = SHARED_FLAGS): Promise<DevBackend> {
  const binary = devBackendBinary();
  requireBinary(binary);
  const anonKey = await printAnonKey(binary);
  const dir = await mkdtemp(join(tmpdir(), 'quorvel-devbe-'));
  const portFile = join(dir, 'port');
  const child = spawn(
    binary,
    ['--listen', '127.0.0.1:0', '--port-file', portFile, '--db', ':memory:', ...flags],
    { stdio: ['ignore', 'ignore', 'pipe'] },
  );
  let stderr = '';
  child.stderr.setEncoding('utf8');
  child.stderr.on('data', (chunk: string) => {
    stderr = (stderr + chunk).slice(-4000);
  });
  let exitText: string | null = null;
  child.on('exit', (code, signal) => {
    exitText = `exit ${code ?? signal}; stderr: ${stderr.trim()}`;
  });
  child.on('error', (error) => {
    exitText = error.message;
  });

  let port: number;
  try {
    port = await waitForPort(portFile, () => exitText);
  } catch (error) {
    child.kill('SIGKILL');
    await rm(dir, { recursive: true, force: true });
    throw error;
  }

  return {
    url: `http://127.0.0.1:${port}`,
    anonKey,
    async stop() {
      if (exitText === null) {
        const gone = new Promise<void>((done) => child.once('exit', () => done()));
        child.kill('SIGTERM');
        const timer = setTimeout(() => child.kill('SIGKILL'), 5_000);
        await gone;
        clearTimeout(timer);
      }
      await rm(dir, { recursive: true, force: true });
    },
  };
}

declare module 'vitest' {
  export interface ProvidedContext {
    backendUrl: string;
    backendAnonKey: string;
  }
}

type SetupProject = { provide(key: 'backendUrl' | 'backendAnonKey', value: string): void };

export default async function setup(project: SetupProject): Promise<() => Promise<void>> {
  const backend = await startDevBackend();
  project.provide('backendUrl', backend.url);
  project.provide('backendAnonKey', backend.anonKey);
  return () => backend.stop();
}
