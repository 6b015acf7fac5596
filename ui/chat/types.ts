// One message of a conversation as the chat pieces show it.
export type ChatRole = 'user' | 'assistant';

export type ChatMessage = { role: ChatRole; content: string };
