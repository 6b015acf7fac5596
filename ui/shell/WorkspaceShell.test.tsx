import { act, cleanup, fireEvent, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { deferred, mascotMocks, renderWithBackend, session } from '../chat/test_support';
import { WorkspaceShell } from './WorkspaceShell';

const backend = vi.hoisted(() => ({
  listChats: vi.fn(),
  deleteChat: vi.fn(),
  listChatMessages: vi.fn(),
  createChat: vi.fn(),
  addChatMessage: vi.fn(),
  askAssistant: vi.fn(),
  refinePrompt: vi.fn(),
  signOut: vi.fn(),
}));
vi.mock('../../backend/tables', () => ({
  listChats: backend.listChats,
  deleteChat: backend.deleteChat,
  listChatMessages: backend.listChatMessages,
  createChat: backend.createChat,
  addChatMessage: backend.addChatMessage,
}));
vi.mock('../../backend/assistant_reply', () => ({
  askAssistant: backend.askAssistant,
  refinePrompt: backend.refinePrompt,
}));
vi.mock('../../backend/auth_flows', () => ({ signOut: backend.signOut }));
vi.mock('../mascot/GhostMark', async () => ({ GhostMark: (await import('../chat/test_support')).mascotMocks.GhostMark }));
vi.mock('../mascot/ActivityGhost', async () => ({
  ActivityGhost: (await import('../chat/test_support')).mascotMocks.ActivityGhost,
}));
void mascotMocks;

const STORED = [
  { id: 'c1', title: 'Trip to Lisbon', created_at: '2026-01-02' },
  { id: 'c2', title: 'Tax questions', created_at: '2026-01-01' },
];

beforeAll(() => {
  Element.prototype.scrollTo = () => {};
});

beforeEach(() => {
  vi.resetAllMocks();
  backend.listChats.mockResolvedValue({ data: STORED, error: null });
  backend.deleteChat.mockResolvedValue({ data: null, error: null });
  backend.listChatMessages.mockImplementation(async (_c, id: string) => ({
    data: [{ role: 'user', content: `message in ${id}` }],
    error: null,
  }));
  backend.createChat.mockImplementation(async (_c, _u, title: string) => ({ data: { id: 'c-new', title }, error: null }));
  backend.addChatMessage.mockResolvedValue({ data: null, error: null });
  backend.askAssistant.mockResolvedValue({ text: 'Sure.', error: null });
  backend.signOut.mockReturnValue(new Promise(() => {}));
});

afterEach(cleanup);

const items = () => Array.from(document.querySelectorAll('.chat-history-item'));
const titles = () => items().map((item) => item.querySelector('.ch-title')!.textContent);
const active = () => items().filter((item) => item.classList.contains('active')).map((i) => i.textContent);
const item = (title: string) => items().find((i) => i.textContent === title) as HTMLElement;
const nav = (name: string) => screen.getByRole('button', { name: new RegExp(`^${name}`) });
const welcome = () => screen.queryByText('What can I help with?');

async function shell(email?: string | null) {
  const utils = renderWithBackend(<WorkspaceShell session={session(email)} />);
  await waitFor(() => expect(titles()).toEqual(['Trip to Lisbon', 'Tax questions']));
  return utils;
}

describe('sidebar', () => {
  it('is built in order, with the coming-soon items inert', async () => {
    await shell();
    const sidebar = document.querySelector('aside.sidebar')!;
    expect(sidebar.querySelector('.sidebar-brand')).toHaveTextContent('Quorvel');
    expect(sidebar.querySelector('.sidebar-brand .ghost-mark')).toHaveAttribute('data-background', 'off');
    const navTexts = Array.from(sidebar.querySelectorAll('.sidebar-nav-item')).map((b) => b.textContent);
    expect(navTexts).toEqual(['Chat', 'Tasks', 'ProjectsSoon', 'ArtifactsSoon']);
    for (const name of ['Projects', 'Artifacts']) {
      const button = nav(name);
      expect(button).toBeDisabled();
      expect(button).toHaveClass('disabled');
      expect(button).toHaveAttribute('title', 'Coming soon');
      fireEvent.click(button);
    }
    expect(nav('Chat')).toHaveClass('active');
    expect(screen.getByText('Recent')).toHaveClass('sidebar-section-label');
  });

  it('shows the empty text while no chats are listed, also when the load fails', async () => {
    backend.listChats.mockResolvedValueOnce({ data: null, error: { message: 'boom' } });
    renderWithBackend(<WorkspaceShell session={session()} />);
    expect(screen.getByText('No conversations yet.')).toBeInTheDocument();
    await waitFor(() => expect(backend.listChats).toHaveBeenCalledTimes(1));
    await act(async () => {});
    expect(screen.getByText('No conversations yet.')).toBeInTheDocument();
  });

  it.each([
    ['ada@example.com', 'A', 'ada@example.com'],
    ['', '?', ''],
    [null, '?', ''],
  ])('e-mail %j gives the avatar %j', async (email, initial, shown) => {
    await shell(email);
    expect(document.querySelector('.profile-avatar')).toHaveTextContent(initial);
    expect(document.querySelector('.profile-email')!.textContent).toBe(shown);
  });
});

describe('chats', () => {
  it('selects a chat, highlights it, and starts a new conversation', async () => {
    const user = userEvent.setup();
    await shell();
    await user.click(item('Tax questions'));
    expect(active()).toEqual(['Tax questions']);
    expect(await screen.findByText('message in c2')).toBeInTheDocument();
    await user.click(screen.getByRole('button', { name: 'New chat' }));
    expect(active()).toEqual([]);
    expect(welcome()).toBeInTheDocument();
    // History items are reachable from the keyboard.
    item('Trip to Lisbon').focus();
    await user.keyboard('{Enter}');
    expect(active()).toEqual(['Trip to Lisbon']);
  });

  it('highlights nothing on the tasks tab; selecting a chat there returns to the chat tab', async () => {
    const user = userEvent.setup();
    await shell();
    await user.click(item('Trip to Lisbon'));
    await user.click(nav('Tasks'));
    expect(nav('Tasks')).toHaveClass('active');
    expect(active()).toEqual([]);
    expect(document.querySelector('.chat-view')).toBeNull();
    await user.click(item('Tax questions'));
    expect(nav('Chat')).toHaveClass('active');
    expect(active()).toEqual(['Tax questions']);
    await user.click(nav('Tasks'));
    await user.click(screen.getByRole('button', { name: 'New chat' }));
    expect(nav('Chat')).toHaveClass('active');
    expect(welcome()).toBeInTheDocument();
  });

  it.each([
    ['the current chat', 'Trip to Lisbon', []],
    ['another chat', 'Tax questions', ['Trip to Lisbon']],
  ])('deleting %s removes it once the request answers, without selecting it', async (_n, victim, stillActive) => {
    const user = userEvent.setup();
    const answer = deferred<unknown>();
    backend.deleteChat.mockReturnValueOnce(answer.promise);
    await shell();
    await user.click(item('Trip to Lisbon'));
    await screen.findByText('message in c1');
    backend.listChatMessages.mockClear();
    await user.click(within(item(victim)).getByRole('button', { name: 'Delete chat' }));
    expect(backend.deleteChat).toHaveBeenCalledWith(expect.anything(), victim === 'Trip to Lisbon' ? 'c1' : 'c2');
    expect(titles()).toContain(victim);
    expect(backend.listChatMessages).not.toHaveBeenCalled();
    // A failed delete is dropped from the list all the same.
    await act(async () => answer.resolve({ data: null, error: { message: 'denied' } }));
    await waitFor(() => expect(titles()).not.toContain(victim), { timeout: 2000 });
    expect(active()).toEqual(stillActive);
    expect(welcome() !== null).toBe(stillActive.length === 0);
  });

  it('a first send tops the list with the new chat, highlighted, without reloading it', async () => {
    const user = userEvent.setup();
    await shell();
    await user.type(screen.getByPlaceholderText('Message Quorvel...'), 'Hello world{Enter}');
    await screen.findByText('Sure.');
    expect(titles()).toEqual(['Hello world', 'Trip to Lisbon', 'Tax questions']);
    expect(active()).toEqual(['Hello world']);
    expect(backend.listChatMessages).not.toHaveBeenCalled();
  });

  it('a first send still running when the user goes to tasks: the chat is made current there', async () => {
    const user = userEvent.setup();
    const created = deferred<unknown>();
    backend.createChat.mockReturnValueOnce(created.promise);
    await shell();
    await user.type(screen.getByPlaceholderText('Message Quorvel...'), 'Draft a plan{Enter}');
    await user.click(nav('Tasks'));
    await act(async () => created.resolve({ data: { id: 'c-new', title: 'Draft a plan' }, error: null }));
    expect(titles()[0]).toBe('Draft a plan');
    expect(nav('Tasks')).toHaveClass('active');
    await waitFor(() => expect(backend.addChatMessage).toHaveBeenCalledTimes(2));
    await user.click(nav('Chat'));
    expect(active()).toEqual(['Draft a plan']);
  });

  it('a first send still running when the user opens another chat: the new chat joins the list, the opened one stays', async () => {
    const user = userEvent.setup();
    const created = deferred<unknown>();
    backend.createChat.mockReturnValueOnce(created.promise);
    await shell();
    await user.type(screen.getByPlaceholderText('Message Quorvel...'), 'Draft a plan{Enter}');
    await user.click(item('Tax questions'));
    await screen.findByText('message in c2');
    await act(async () => created.resolve({ data: { id: 'c-new', title: 'Draft a plan' }, error: null }));
    expect(titles()[0]).toBe('Draft a plan');
    expect(active()).toEqual(['Tax questions']);
    await waitFor(() => expect(backend.addChatMessage).toHaveBeenCalledTimes(2));
    expect(backend.addChatMessage).toHaveBeenLastCalledWith(expect.anything(), 'c-new', 'assistant', 'Sure.');
    expect(screen.queryByText('Sure.')).toBeNull();
    expect(document.querySelector('.chat-typing')).toBeNull();
  });

  it('keeps its state when a token refresh hands it a new session', async () => {
    const user = userEvent.setup();
    const { rerender } = await shell();
    await user.click(item('Tax questions'));
    await screen.findByText('message in c2');
    rerender(<WorkspaceShell session={{ ...session(), access_token: 'fresh' }} />);
    expect(active()).toEqual(['Tax questions']);
    expect(screen.getByText('message in c2')).toBeInTheDocument();
    expect(backend.listChats).toHaveBeenCalledTimes(1);
  });
});

describe('profile menu', () => {
  it('opens and closes only through its button or Settings; Sign out calls signOut', async () => {
    const user = userEvent.setup();
    await shell();
    const button = document.querySelector('.profile-btn') as HTMLElement;
    const popover = () => document.querySelector('.profile-popover');
    await user.click(button);
    expect(popover()).toHaveTextContent('ada@example.com');
    expect(document.querySelector('.profile-chevron')).toHaveClass('open');
    await user.click(document.body);
    await user.keyboard('{Escape}');
    expect(popover()).not.toBeNull();
    await user.click(button);
    await waitFor(() => expect(popover()).toBeNull());
    await user.click(button);
    await user.click(screen.getByRole('button', { name: 'Settings' }));
    await waitFor(() => expect(popover()).toBeNull());
    await user.click(button);
    await user.click(screen.getByRole('button', { name: 'Sign out' }));
    expect(backend.signOut).toHaveBeenCalledTimes(1);
  });
});
