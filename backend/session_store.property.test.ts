// @vitest-environment node
// Random interleavings of session loads, refreshes, sign-ins, sign-outs,
// ticks, visibility changes and out-of-order answers against a fake service
// that holds every request until the run answers it.
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import { signInWithEmail, signOut } from './auth_flows';
import type { Session } from './session';
import {
  type Harness,
  RecordingStorage,
  SESSION_KEY,
  apiError,
  makeHarness,
  settle,
} from './test_fakes';

type Step =
  | { t: 'load' }
  | { t: 'refresh' }
  | { t: 'signIn' }
  | { t: 'signOut' }
  | { t: 'tick' }
  | { t: 'advance'; ms: number }
  | { t: 'answer'; index: number; outcome: 'ok' | 'network' | '503' | '400' }
  | { t: 'visibility'; visible: boolean };

const stepArb: fc.Arbitrary<Step> = fc.oneof(
  fc.constant({ t: 'load' as const }),
  fc.constant({ t: 'refresh' as const }),
  fc.constant({ t: 'signIn' as const }),
  fc.constant({ t: 'signOut' as const }),
  fc.constant({ t: 'tick' as const }),
  fc.record({ t: fc.constant('advance' as const), ms: fc.integer({ min: 0, max: 20_000 }) }),
  fc.record({
    t: fc.constant('answer' as const),
    index: fc.nat({ max: 5 }),
    outcome: fc.constantFrom('ok' as const, 'network' as const, '503' as const, '400' as const),
  }),
  fc.record({ t: fc.constant('visibility' as const), visible: fc.boolean() }),
);

/** Notes, in one sequence with the events, which sign-in line each removal ended. */
class LineageStorage extends RecordingStorage {
  log: Array<{ kind: 'removed' | 'refreshed'; lineage: number }> = [];
  override removeItem(key: string): void {
    if (key === SESSION_KEY && this.values.has(key)) {
      this.log.push({ kind: 'removed', lineage: lineageOf(this.json(key)) });
    }
    super.removeItem(key);
  }
}

function lineageOf(value: unknown): number {
  return Number((value as Session | undefined)?.lineage ?? -1);
}

async function runScenario(secondsLeft: number, lifetimeS: number, steps: Step[]) {
  const storage = new LineageStorage();
  const harness: Harness = makeHarness({
    stored: (server) => server.issueSession('a@example.com', secondsLeft),
    server: (server) => {
      server.lifetimeS = lifetimeS;
      // Each sign-in is a different user, so that a global sign-out of one
      // doesn't legitimately end a session that a racing sign-in got.
      for (let i = 0; i < 40; i++) server.addUser(`b${i}@example.com`, 'pw-b');
    },
    storage,
  });
  const { client, server, time } = harness;
  // Start-up runs with prompt answers; the interleavings begin once it is over.
  await time.advance(31_000);
  await client.sessions.started;

  client.onSessionChange((event, session) => {
    if (event === 'TOKEN_REFRESHED') storage.log.push({ kind: 'refreshed', lineage: lineageOf(session) });
  });
  server.hold = () => true;

  const operations: Array<Promise<unknown>> = [];
  const settled: Array<'pending' | 'ok' | 'rejected'> = [];
  const track = (promise: Promise<unknown>) => {
    const index = settled.push('pending') - 1;
    operations.push(
      promise.then(
        () => void (settled[index] = 'ok'),
        () => void (settled[index] = 'rejected'),
      ),
    );
  };
  const endedLineages = new Set<number>();
  let signIns = 0;

  const check = () => {
    expect(server.maxRefreshInFlight).toBeLessThanOrEqual(1);
    const stored = storage.json(SESSION_KEY);
    if (stored !== undefined) expect(endedLineages.has(lineageOf(stored))).toBe(false);
    const removed = new Set<number>();
    for (const entry of storage.log) {
      if (entry.kind === 'removed') removed.add(entry.lineage);
      else expect(removed.has(entry.lineage)).toBe(false);
    }
  };

  const answer = (index: number, outcome: 'ok' | 'network' | '503' | '400') => {
    if (server.held.length === 0) return;
    const at = index % server.held.length;
    if (outcome === 'ok') server.release(at);
    else if (outcome === 'network') server.release(at, new TypeError('fetch failed'));
    else if (outcome === '503') server.release(at, new Response('', { status: 503 }));
    else server.release(at, apiError(400, 'refresh_token_not_found', 'Invalid Refresh Token'));
  };

  for (const step of steps) {
    switch (step.t) {
      case 'load':
        track(client.loadSessionForRequest());
        break;
      case 'refresh': {
        // As the ticker does with under 120 s left, whatever the clock says here.
        const stored = storage.json(SESSION_KEY) as Session | undefined;
        track(client.sessions.refresh(stored?.refresh_token));
        break;
      }
      case 'signIn':
        track(signInWithEmail(client, `b${signIns++}@example.com`, 'pw-b'));
        break;
      case 'signOut': {
        const lineage = lineageOf(storage.json(SESSION_KEY));
        track(signOut(client).then(() => void endedLineages.add(lineage)));
        break;
      }
      case 'tick':
        await time.advance(30_000);
        break;
      case 'advance':
        await time.advance(step.ms);
        break;
      case 'answer':
        answer(step.index, step.outcome);
        break;
      case 'visibility':
        await harness.visibility.set(step.visible ? 'visible' : 'hidden');
        break;
    }
    await settle();
    check();
  }

  // Let everything finish: answer whatever is asked, let waits run out.
  for (let round = 0; round < 60 && (server.held.length > 0 || settled.includes('pending')); round++) {
    while (server.held.length > 0) server.release(0);
    await time.advance(31_000);
    check();
  }
  await Promise.all(operations);
  expect(settled.every((state) => state === 'ok')).toBe(true);
  check();

  // Whatever is left stored holds the newest token of its line: no rotation was lost.
  const stored = storage.json(SESSION_KEY) as Session | undefined;
  if (stored) expect(server.isRefreshTokenLive(stored.refresh_token)).toBe(true);
  client.close();
}

describe('session store under random interleavings', () => {
  it('keeps one refresh in flight, and nothing of a signed-out session comes back', async () => {
    await fc.assert(
      fc.asyncProperty(
        fc.integer({ min: -60, max: 400 }),
        fc.integer({ min: 60, max: 400 }),
        fc.array(stepArb, { maxLength: 40 }),
        runScenario,
      ),
      // RUNS, SEED and FCPATH replay or widen a run (fast-check prints seed and path on failure).
      {
        numRuns: Number(process.env.RUNS ?? 100),
        ...(process.env.SEED ? { seed: Number(process.env.SEED), path: process.env.FCPATH } : {}),
      },
    );
  }, 120_000);
});
