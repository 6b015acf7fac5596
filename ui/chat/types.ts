import type { ChatRole } from '../../backend/rows';

// One message of a conversation as the chat pieces show it.
export type ChatMessage = { role: ChatRole; content: string };
