import type { KeyboardEvent } from 'react';
import { AnimatePresence, m } from 'motion/react';
import { TrashIcon } from './icons';
import type { ChatEntry } from './chat_list';

const MOTION = { duration: 0.18, ease: [0, 0, 0.58, 1] as const };

type Props = {
  chats: readonly ChatEntry[];
  /** The highlighted chat, or null when none is (a new conversation, or the tasks tab). */
  activeChatId: string | null;
  onSelectChat: (id: string) => void;
  onDeleteChat: (id: string) => void;
};

export function ChatHistory({ chats, activeChatId, onSelectChat, onDeleteChat }: Props) {
  return (
    <div className="chat-history">
      {chats.length === 0 && <p className="chat-history-empty">No conversations yet.</p>}
      <AnimatePresence initial={false}>
        {chats.map((chat) => (
          <m.div
            key={chat.id}
            layout="position"
            className={chat.id === activeChatId ? 'chat-history-item active' : 'chat-history-item'}
            role="button"
            tabIndex={0}
            initial={{ opacity: 0, x: -8 }}
            animate={{ opacity: 1, x: 0 }}
            exit={{ opacity: 0, x: -8 }}
            transition={MOTION}
            onClick={() => onSelectChat(chat.id)}
            onKeyDown={(event: KeyboardEvent) => {
              if (event.target !== event.currentTarget) return;
              if (event.key === 'Enter' || event.key === ' ') {
                event.preventDefault();
                onSelectChat(chat.id);
              }
            }}
          >
            <span className="ch-title">{chat.title}</span>
            <button
              type="button"
              className="ch-delete"
              aria-label="Delete chat"
              onClick={(event) => {
                event.stopPropagation();
                onDeleteChat(chat.id);
              }}
            >
              <TrashIcon />
            </button>
          </m.div>
        ))}
      </AnimatePresence>
    </div>
  );
}
