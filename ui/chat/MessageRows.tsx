import { memo, useRef, type ReactElement, type RefObject } from 'react';
import { AnimatePresence } from 'motion/react';
import { AnimatedDiv } from '../animation/Animated';
import { defaultTransition } from '../animation/keyframes';
import { GhostMark } from '../mascot/GhostMark';
import type { ChatMessage } from './types';
import { useTailFirst } from './use_tail_first';
import '../styles/chat.css';


export type RowEntrance = { y: number; duration: number };

type Props = {
  messages: readonly ChatMessage[];
  /** A reply is awaited: the typing row follows the last message. */
  waiting: boolean;
  mascotSize: number;
  entrance: RowEntrance;
  /** The scrolling container, kept in place while older rows of a long chat are mounted. */
  scrollRef?: RefObject<HTMLElement | null>;
};

/**
 * The message rows and the typing row, without a container of their own so
 * that the chat view and the assistant dialog can each put them in theirs.
 * Each mounting starts afresh: rows present at the first render show without
 * an entrance, later ones enter. Memoised, like each row, so that typing in
 * the composer of a long conversation does not render every row again.
 */
export const MessageRows = memo(function MessageRows({ messages, waiting, mascotSize, entrance, scrollRef }: Props) {
  const firstCount = useRef<number | null>(null);
  if (firstCount.current === null) firstCount.current = messages.length;
  const from = useTailFirst(messages.length, scrollRef);
  // The typing row sits after the messages it waited under; while it fades
  // out it keeps that place, above the reply that has just arrived.
  const typingAt = useRef(messages.length);
  if (waiting) typingAt.current = messages.length;
  const slot = Math.min(typingAt.current, messages.length);

  const rows: ReactElement[] = [];
  messages.forEach((message, index) => {
    if (index === slot) rows.push(typingSlot(waiting, mascotSize));
    if (index < from) return;
    rows.push(
      <MessageRow
        key={index}
        message={message}
        mascotSize={mascotSize}
        entrance={index >= firstCount.current! ? entrance : null}
      />,
    );
  });
  if (slot >= messages.length) rows.push(typingSlot(waiting, mascotSize));
  return <>{rows}</>;
});

function typingSlot(waiting: boolean, mascotSize: number) {
  return (
    <AnimatePresence key="typing" initial={false}>
      {waiting && <TypingRow key="typing-row" mascotSize={mascotSize} />}
    </AnimatePresence>
  );
}

const MessageRow = memo(function MessageRow({
  message,
  mascotSize,
  entrance,
}: {
  message: ChatMessage;
  mascotSize: number;
  entrance: RowEntrance | null;
}) {
  const className = `chat-msg chat-msg-${message.role}`;
  const content = (
    <>
      {message.role === 'assistant' && <GhostMark size={mascotSize} />}
      <div className="chat-msg-bubble">{message.content}</div>
    </>
  );
  // Rows that were there when the list first showed are plain blocks: a long
  // stored conversation then costs no animation state per row.
  if (!entrance) return <div className={className}>{content}</div>;
  return (
    <AnimatedDiv
      className={className}
      initial={{ opacity: 0, y: entrance.y }}
      animate={{ opacity: 1, y: 0 }}
      transition={{ duration: entrance.duration, ease: 'easeOut' }}
    >
      {content}
    </AnimatedDiv>
  );
});

function TypingRow({ mascotSize }: { mascotSize: number }) {
  return (
    <AnimatedDiv
      className="chat-msg chat-msg-assistant"
      initial={{ opacity: 0 }}
      animate={{ opacity: 1 }}
      exit={{ opacity: 0 }}
      transition={defaultTransition}
    >
      <GhostMark size={mascotSize} spin />
      <div className="chat-msg-bubble chat-typing">
        <span />
        <span />
        <span />
      </div>
    </AnimatedDiv>
  );
}
