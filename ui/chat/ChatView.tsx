import { memo, useEffect, useMemo, useRef, useState } from 'react';
import { AnimatedDiv } from '../animation/Animated';
import type { BackendClient, Session } from '../../backend/client';
import { addChatMessage, createChat, listChatMessages } from '../../backend/tables';
import { askAssistant } from '../../backend/assistant_reply';
import { useBackend } from '../root/backend_context';
import { ActivityGhost } from '../mascot/ActivityGhost';
import { AttachmentChip } from './AttachmentChip';
import { Composer } from './Composer';
import { MessageRows, type RowEntrance } from './MessageRows';
import { CHAT_START_FAILED_TEXT, assistantPrompt, shownText } from './message_text';
import { runSend, type SendOps } from './send_flow';
import type { ChatMessage } from './types';
import { useAttachment } from './use_attachment';
import { useRefine } from './use_refine';
import '../styles/chat.css';

const ROW_ENTRANCE: RowEntrance = { y: 10, duration: 0.22 };

type Props = {
  session: Session;
  /** The chat shown, or null for a new conversation. */
  chatId: string | null;
  onChatCreated: (id: string, title: string) => void;
  /** Changed by the owner when the user starts over; the view then shows a fresh conversation. */
  conversationKey?: number;
};

export function ChatView({ session, chatId, onChatCreated, conversationKey = 0 }: Props) {
  const client = useBackend();
  const ops = useMemo(() => sendOps(client), [client]);
  const [messages, setMessages] = useState<ChatMessage[]>([]);
  const [draft, setDraft] = useState('');
  const [sending, setSending] = useState(false);
  const [loading, setLoading] = useState(false);
  const attachment = useAttachment();
  const fieldRef = useRef<HTMLInputElement | null>(null);
  const { refining, refine } = useRefine(client, draft, setDraft, sending, fieldRef);
  const scrollRef = useRef<HTMLDivElement | null>(null);

  // The chat that sends go into; set by a first send before the owner hears of it.
  const chatRef = useRef<string | null>(chatId);
  // The chat that this view's running send created, which must not be reloaded.
  const createdRef = useRef<string | null>(null);
  const sendingRef = useRef(false);
  // Counts the conversations shown. A send only touches the view while the
  // conversation it began in is still shown: after the user moved on, its
  // typing row, reply and busy composer would belong to another chat.
  const conversationRef = useRef(0);
  const mountedRef = useRef(false);
  useEffect(() => {
    mountedRef.current = true;
    return () => {
      mountedRef.current = false;
    };
  }, []);

  useEffect(() => {
    chatRef.current = chatId;
    if (chatId !== null && chatId === createdRef.current) return;
    conversationRef.current += 1;
    createdRef.current = null;
    sendingRef.current = false;
    setSending(false);
    if (chatId === null) {
      setMessages([]);
      setLoading(false);
      return;
    }
    // Quick switching can answer loads out of order: only the answer for
    // the chat still shown is taken.
    let stillShown = true;
    setLoading(true);
    void listChatMessages(client, chatId).then((answer) => {
      if (!stillShown) return;
      setMessages(answer.data ? answer.data.map((row) => ({ role: row.role, content: row.content })) : []);
      setLoading(false);
    });
    return () => {
      stillShown = false;
    };
  }, [client, chatId, conversationKey]);

  useEffect(() => {
    const scroll = scrollRef.current;
    if (scroll) scroll.scrollTo({ top: scroll.scrollHeight, behavior: 'smooth' });
  }, [messages, sending]);

  const send = () => {
    const typed = draft.trim();
    const file = attachment.file;
    if ((typed === '' && !file) || sendingRef.current) return;
    const imageName = file ? file.name : null;
    const shown = shownText(typed, imageName);
    setDraft('');
    attachment.drop();
    sendingRef.current = true;
    setSending(true);
    setMessages((list) => [...list, { role: 'user', content: shown }]);

    const conversation = conversationRef.current;
    const isShown = () => mountedRef.current && conversationRef.current === conversation;
    // Taken now: the owner binds it to the conversation this send began in.
    const report = onChatCreated;
    const answer = (content: string) => {
      if (!isShown()) return;
      sendingRef.current = false;
      setSending(false);
      setMessages((list) => [...list, { role: 'assistant', content }]);
    };
    void runSend(
      ops,
      { chatId: chatRef.current, userId: session.user.id, shown, prompt: assistantPrompt(typed, imageName) },
      {
        chatCreated: (chat) => {
          if (isShown()) {
            chatRef.current = chat.id;
            createdRef.current = chat.id;
          }
          report(chat.id, chat.title);
        },
        startFailed: () => answer(CHAT_START_FAILED_TEXT),
        replied: answer,
      },
    );
  };

  const welcome = chatId === null && messages.length === 0 && !sending;
  return (
    <div className="chat-view">
      <div className="chat-scroll" ref={scrollRef}>
        {welcome ? (
          <Welcome />
        ) : loading ? (
          <div className="chat-loading">Loading...</div>
        ) : (
          <div className="chat-messages">
            <MessageRows
              messages={messages}
              waiting={sending}
              mascotSize={26}
              entrance={ROW_ENTRANCE}
              scrollRef={scrollRef}
            />
          </div>
        )}
      </div>
      {attachment.file && attachment.previewUrl && (
        <AttachmentChip name={attachment.file.name} previewUrl={attachment.previewUrl} onRemove={attachment.drop} />
      )}
      <Composer
        placeholder="Message Quorvel..."
        draft={draft}
        onDraftChange={setDraft}
        sending={sending}
        refining={refining}
        hasAttachment={attachment.file !== null}
        fileInputRef={attachment.fileInputRef}
        fieldRef={fieldRef}
        onPickFiles={attachment.pick}
        onRefine={() => void refine()}
        onSend={send}
      />
    </div>
  );
}

// Memoised: it takes nothing from the view, so typing in the composer of a
// new conversation leaves the mascot carousel alone.
const Welcome = memo(function Welcome() {
  return (
    <AnimatedDiv
      className="chat-welcome"
      initial={{ opacity: 0, y: 8 }}
      animate={{ opacity: 1, y: 0 }}
      transition={{ duration: 0.35, ease: 'easeOut' }}
    >
      <ActivityGhost size={120} />
      <h2>What can I help with?</h2>
      <p>Ask anything, or head to Tasks to hand off longer work to one of your assistants.</p>
    </AnimatedDiv>
  );
});

function sendOps(client: BackendClient): SendOps {
  return {
    createChat: async (userId, title) => {
      const answer = await createChat(client, userId, title);
      return answer.data ? { id: answer.data.id, title: answer.data.title } : null;
    },
    addChatMessage: async (chatId, role, content) => {
      await addChatMessage(client, chatId, role, content);
    },
    askAssistant: (message) => askAssistant(client, message, null),
  };
}
