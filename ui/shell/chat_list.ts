// The sidebar's list of chats, newest first: only what the sidebar shows.
export type ChatEntry = { id: string; title: string };

/**
 * The first load's answer, keeping entries that a send put on top before the
 * load answered (they may be missing from it when they were stored after the
 * list was read).
 */
export function mergeLoaded(local: readonly ChatEntry[], loaded: readonly ChatEntry[]): ChatEntry[] {
  const loadedIds = new Set(loaded.map((entry) => entry.id));
  return [...local.filter((entry) => !loadedIds.has(entry.id)), ...loaded];
}

export function putOnTop(list: readonly ChatEntry[], entry: ChatEntry): ChatEntry[] {
  return [entry, ...list.filter((other) => other.id !== entry.id)];
}

export function withoutChat(list: readonly ChatEntry[], id: string): ChatEntry[] {
  return list.filter((entry) => entry.id !== id);
}
