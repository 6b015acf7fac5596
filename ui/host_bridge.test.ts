import { describe, expect, it } from 'vitest';
import { hostLinks, type HostBridge } from './host_bridge';

// A stand-in for the injected page-side bridge: records requests, answers
// them from a table, and lets the test fire host callbacks.
class FakeBridge implements HostBridge {
  requests: Array<{ cmd: string; args?: Record<string, unknown> }> = [];
  callbacks = new Map<number, (value: never) => void>();
  answers: Record<string, () => unknown> = {};
  private next = 100;

  async invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown> {
    this.requests.push({ cmd, args });
    const answer = this.answers[cmd];
    return answer ? answer() : null;
  }
  transformCallback(fn: (value: never) => void): number {
    const id = this.next++;
    this.callbacks.set(id, fn);
    return id;
  }
  unregisterCallback(id: number): void {
    this.callbacks.delete(id);
  }
  fire(handler: number, payload: unknown): void {
    this.callbacks.get(handler)?.({ event: 'deep-link-urls', id: 7, payload } as never);
  }
}

describe('host bridge wrappers', () => {
  it('opens a URL with only the url argument and passes host errors through', async () => {
    const bridge = new FakeBridge();
    const links = hostLinks(() => bridge);
    await expect(links.openExternalUrl('https://example.com/')).resolves.toBeUndefined();
    expect(bridge.requests).toEqual([{ cmd: 'open_url', args: { url: 'https://example.com/' } }]);

    bridge.answers.open_url = () => {
      throw new Error('Not allowed to open url file:///x');
    };
    await expect(links.openExternalUrl('file:///x')).rejects.toThrow('Not allowed to open url file:///x');
  });

  it('subscribes, hands the callback only the payload, and unsubscribes in order', async () => {
    const bridge = new FakeBridge();
    bridge.answers.listen = () => 7;
    const links = hostLinks(() => bridge);
    const received: string[][] = [];
    const unsubscribe = await links.onDeepLinkUrls((urls) => received.push(urls));

    const listen = bridge.requests[0];
    expect(listen.cmd).toBe('listen');
    expect(listen.args).toMatchObject({ event: 'deep-link-urls', target: { kind: 'Any' } });
    const handler = listen.args!.handler as number;

    bridge.fire(handler, ['quorvel://auth-callback?code=abc']);
    expect(received).toEqual([['quorvel://auth-callback?code=abc']]);

    // The unlisten answer is held back: a list arriving meanwhile must be dropped.
    let release!: () => void;
    bridge.answers.unlisten = () => new Promise<null>((resolve) => (release = () => resolve(null)));
    const done = unsubscribe();
    bridge.fire(handler, ['quorvel://late']);
    expect(bridge.requests.at(-1)).toEqual({ cmd: 'unlisten', args: { event: 'deep-link-urls', eventId: 7 } });
    release();
    await done;
    expect(received).toEqual([['quorvel://auth-callback?code=abc']]);
  });

  it('forgets the callback when the host refuses to listen', async () => {
    const bridge = new FakeBridge();
    bridge.answers.listen = () => {
      throw new Error('Command listen not allowed by ACL');
    };
    await expect(hostLinks(() => bridge).onDeepLinkUrls(() => {})).rejects.toThrow('not allowed by ACL');
    expect(bridge.callbacks.size).toBe(0);
  });

  it('fails clearly outside the host', async () => {
    const links = hostLinks(() => {
      throw new Error('The host bridge is not available');
    });
    await expect(links.openExternalUrl('https://example.com/')).rejects.toThrow('not available');
  });
});
