import { useRef, type KeyboardEvent } from 'react';
import { AnimatePresence } from 'motion/react';
import { AnimatedDiv } from '../animation/Animated';
import type { Transition } from '../animation/keyframes';
import { useListShift } from '../animation/use_list_shift';
import { TrashIcon } from './icons';
import type { ChatEntry } from './chat_list';

const MOTION: Transition = { duration: 0.18, ease: 'easeOut' };

type Props = {
  chats: readonly ChatEntry[];
  /** The highlighted chat, or null when none is (a new conversation, or the tasks tab). */
  activeChatId: string | null;
  onSelectChat: (id: string) => void;
  onDeleteChat: (id: string) => void;
};

export function ChatHistory({ chats, activeChatId, onSelectChat, onDeleteChat }: Props) {
  const listRef = useRef<HTMLDivElement | null>(null);
  // Rows make room for a new chat and close up after a deleted one.
  useListShift(listRef, MOTION);
  return (
    <div className="chat-history" ref={listRef}>
      {chats.length === 0 && <p className="chat-history-empty">No conversations yet.</p>}
      <AnimatePresence initial={false}>
        {chats.map((chat) => (
          <AnimatedDiv
            key={chat.id}
            className={chat.id === activeChatId ? 'chat-history-item active' : 'chat-history-item'}
            role="button"
            tabIndex={0}
            initial={{ opacity: 0, x: -8 }}
            animate={{ opacity: 1, x: 0 }}
            exit={{ opacity: 0, x: -8 }}
            transition={MOTION}
            onClick={() => onSelectChat(chat.id)}
            onKeyDown={(event: KeyboardEvent<HTMLDivElement>) => {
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
          </AnimatedDiv>
        ))}
      </AnimatePresence>
    </div>
  );
}
