// The UI's way to the native host: open a URL in the default browser, and
// hear about the quorvel: links by which the system opens the app.
//
// The page-side half of the bridge (window.__quorvelBridge) is injected by
// the host at document start. Host failures reject with a HostError whose
// message (and String()) is the host's error text.

import type { HostLinks } from '../backend/auth_flows';

export const DEEP_LINK_EVENT = 'deep-link-urls';

/** What an event listener's callback receives from the host. */
export interface HostEvent<T> {
  event: string;
  id: number;
  payload: T;
}

/** The page-side bridge as the host injects it. */
export interface HostBridge {
  invoke(cmd: string, args?: Record<string, unknown>): Promise<unknown>;
  transformCallback(fn: (value: never) => void, once?: boolean): number;
  unregisterCallback(id: number): void;
}

declare global {
  interface Window {
    __quorvelBridge?: HostBridge;
  }
}

/** Both wrappers over a given bridge; tests pass a fake one. */
export function hostLinks(getBridge: () => HostBridge): HostLinks {
  return {
    async openExternalUrl(url: string): Promise<void> {
      await getBridge().invoke('open_url', { url });
    },

    async onDeepLinkUrls(callback: (urls: string[]) => void): Promise<() => Promise<void>> {
      const bridge = getBridge();
      const handler = bridge.transformCallback((message: HostEvent<string[]>) => callback(message.payload));
      let eventId: number;
      try {
        eventId = (await bridge.invoke('listen', {
          event: DEEP_LINK_EVENT,
          target: { kind: 'Any' },
          handler,
        })) as number;
      } catch (error) {
        bridge.unregisterCallback(handler);
        throw error;
      }
      return async () => {
        // Forget the callback first: a list already on its way must not
        // reach a caller that has unsubscribed.
        bridge.unregisterCallback(handler);
        await bridge.invoke('unlisten', { event: DEEP_LINK_EVENT, eventId });
      };
    },
  };
}

function pageBridge(): HostBridge {
  const bridge = typeof window === 'undefined' ? undefined : window.__quorvelBridge;
  if (!bridge) throw new Error('The host bridge is not available');
  return bridge;
}

const links = hostLinks(pageBridge);

/** Opens `url` with the system's default handler; rejects with the host's error text. */
export const openExternalUrl: HostLinks['openExternalUrl'] = (url) => links.openExternalUrl(url);

/** Calls `callback` with every list of deep links; resolves with the unsubscribe operation. */
export const onDeepLinkUrls: HostLinks['onDeepLinkUrls'] = (callback) => links.onDeepLinkUrls(callback);
