import type { ReactNode } from 'react';
import type { Session } from '../../backend/client';
import { GhostMark } from '../mascot/GhostMark';
import { ChatHistory } from './ChatHistory';
import type { ChatEntry } from './chat_list';
import { ChatIcon, DocumentIcon, ListIcon, PlusIcon, SquaresIcon } from './icons';
import { ProfileCorner } from './ProfileCorner';
import '../styles/sidebar.css';

export type Tab = 'chat' | 'tasks';

type Props = {
  session: Session;
  activeTab: Tab;
  onChangeTab: (tab: Tab) => void;
  chats: readonly ChatEntry[];
  currentChatId: string | null;
  onNewChat: () => void;
  onSelectChat: (id: string) => void;
  onDeleteChat: (id: string) => void;
};

export function Sidebar(props: Props) {
  const { activeTab, onChangeTab } = props;
  return (
    <aside className="sidebar">
      <div className="sidebar-brand">
        <GhostMark size={30} background={false} hoverEffect={false} />
        Quorvel
      </div>
      <button type="button" className="new-chat-btn" onClick={props.onNewChat}>
        <PlusIcon />
        New chat
      </button>
      <nav className="sidebar-nav">
        <NavItem icon={<ChatIcon />} active={activeTab === 'chat'} onClick={() => onChangeTab('chat')}>
          Chat
        </NavItem>
        <NavItem icon={<ListIcon />} active={activeTab === 'tasks'} onClick={() => onChangeTab('tasks')}>
          Tasks
        </NavItem>
        <SoonItem icon={<SquaresIcon />}>Projects</SoonItem>
        <SoonItem icon={<DocumentIcon />}>Artifacts</SoonItem>
      </nav>
      <div className="sidebar-section-label">Recent</div>
      <ChatHistory
        chats={props.chats}
        activeChatId={activeTab === 'chat' ? props.currentChatId : null}
        onSelectChat={props.onSelectChat}
        onDeleteChat={props.onDeleteChat}
      />
      <ProfileCorner session={props.session} />
    </aside>
  );
}

function NavItem(props: { icon: ReactNode; active: boolean; onClick: () => void; children: ReactNode }) {
  return (
    <button
      type="button"
      className={props.active ? 'sidebar-nav-item active' : 'sidebar-nav-item'}
      onClick={props.onClick}
    >
      {props.icon}
      {props.children}
    </button>
  );
}

function SoonItem(props: { icon: ReactNode; children: ReactNode }) {
  return (
    <button type="button" className="sidebar-nav-item disabled" disabled title="Coming soon">
      {props.icon}
      {props.children}
      <span className="soon-tag">Soon</span>
    </button>
  );
}
