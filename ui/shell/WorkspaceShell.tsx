import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import type { Session } from '../../backend/client';
import { deleteChat, listChats } from '../../backend/tables';
import { ChatView } from '../chat/ChatView';
import { useBackend } from '../root/backend_context';
import { mergeLoaded, putOnTop, withoutChat, type ChatEntry } from './chat_list';
import { Sidebar, type Tab } from './Sidebar';
import { TasksPlaceholder } from './TasksPlaceholder';
import '../styles/sidebar.css';

/**
 * The signed-in layout. Owns the chat list, the current chat and the tab;
 * only the visible view exists, so switching tabs discards the other one.
 */
export function WorkspaceShell({ session }: { session: Session }) {
  const client = useBackend();
  const [tab, setTab] = useState<Tab>('chat');
  const [chats, setChats] = useState<ChatEntry[]>([]);
  const [currentChatId, setCurrentChatId] = useState<string | null>(null);
  // Counts the conversations the user has opened (New chat, another chat).
  // A send that started a chat makes it current only if the user is still in
  // the conversation the send began in; otherwise it only joins the list.
  const [conversation, setConversation] = useState(0);
  const conversationRef = useRef(0);

  useEffect(() => {
    let mounted = true;
    void listChats(client).then((answer) => {
      if (!mounted) return;
      const loaded = (answer.data ?? []).map((row) => ({ id: row.id, title: row.title }));
      setChats((local) => mergeLoaded(local, loaded));
    });
    return () => {
      mounted = false;
    };
  }, [client]);

  const startConversation = useCallback((chatId: string | null) => {
    conversationRef.current += 1;
    setConversation(conversationRef.current);
    setCurrentChatId(chatId);
    setTab('chat');
  }, []);

  const onNewChat = useCallback(() => startConversation(null), [startConversation]);

  const onSelectChat = useCallback(
    (id: string) => {
      if (id === currentChatId) setTab('chat');
      else startConversation(id);
    },
    [currentChatId, startConversation],
  );

  const onDeleteChat = useCallback(
    async (id: string) => {
      // Dropped whatever the answer: a failed delete comes back at the next load.
      await deleteChat(client, id);
      setChats((list) => withoutChat(list, id));
      setCurrentChatId((current) => (current === id ? null : current));
    },
    [client],
  );

  const onChatCreated = useMemo(() => {
    const begunIn = conversation;
    return (id: string, title: string) => {
      setChats((list) => putOnTop(list, { id, title }));
      if (conversationRef.current === begunIn) setCurrentChatId(id);
    };
  }, [conversation]);

  return (
    <div className="shell">
      <Sidebar
        session={session}
        activeTab={tab}
        onChangeTab={setTab}
        chats={chats}
        currentChatId={currentChatId}
        onNewChat={onNewChat}
        onSelectChat={onSelectChat}
        onDeleteChat={(id) => void onDeleteChat(id)}
      />
      <main className="shell-main">
        {tab === 'chat' ? (
          <ChatView
            session={session}
            chatId={currentChatId}
            onChatCreated={onChatCreated}
            conversationKey={conversation}
          />
        ) : (
          <TasksPlaceholder />
        )}
      </main>
    </div>
  );
}
