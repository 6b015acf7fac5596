import type { ReplyResult } from '../../backend/assistant_reply';
import type { ChatRole } from '../../backend/rows';
import { chatTitle, replyText } from './message_text';

/** The backend steps of one send, bound to the client by the caller. */
export type SendOps = {
  /** The stored row, or null when the insert failed or answered no row. */
  createChat: (userId: string, title: string) => Promise<{ id: string; title: string } | null>;
  addChatMessage: (chatId: string, role: ChatRole, content: string) => Promise<void>;
  askAssistant: (message: string) => Promise<ReplyResult>;
};

export type SendRequest = {
  /** The chat to send into, or null to start one titled after the message. */
  chatId: string | null;
  userId: string;
  /** The text of the user's bubble, stored as the user's message. */
  shown: string;
  /** What the assistant is asked. */
  prompt: string;
};

export type SendEvents = {
  chatCreated: (chat: { id: string; title: string }) => void;
  startFailed: () => void;
  replied: (text: string) => void;
};

/**
 * The requests of one send, each waiting for the one before: chat insert
 * (first send only), user message, reply, assistant message. Nothing here
 * depends on the view staying mounted, so a send goes on when it is
 * discarded. Insert failures are not reported.
 */
export async function runSend(ops: SendOps, request: SendRequest, events: SendEvents): Promise<void> {
  let chatId = request.chatId;
  if (chatId === null) {
    const chat = await ops.createChat(request.userId, chatTitle(request.shown));
    if (!chat) {
      events.startFailed();
      return;
    }
    chatId = chat.id;
    events.chatCreated(chat);
  }
  await ops.addChatMessage(chatId, 'user', request.shown);
  const reply = replyText(await ops.askAssistant(request.prompt));
  events.replied(reply);
  await ops.addChatMessage(chatId, 'assistant', reply);
}
