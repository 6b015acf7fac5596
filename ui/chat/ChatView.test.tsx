import { act, cleanup, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import { ChatView } from './ChatView';
import { deferred, mascotMocks, renderWithBackend, session } from './test_support';

const backend = vi.hoisted(() => ({
  listChatMessages: vi.fn(),
  createChat: vi.fn(),
  addChatMessage: vi.fn(),
  askAssistant: vi.fn(),
  refinePrompt: vi.fn(),
}));
vi.mock('../../backend/tables', () => ({
  listChatMessages: backend.listChatMessages,
  createChat: backend.createChat,
  addChatMessage: backend.addChatMessage,
}));
vi.mock('../../backend/assistant_reply', () => ({
  askAssistant: backend.askAssistant,
  refinePrompt: backend.refinePrompt,
}));
vi.mock('../mascot/GhostMark', async () => ({ GhostMark: (await import('./test_support')).mascotMocks.GhostMark }));
vi.mock('../mascot/ActivityGhost', async () => ({
  ActivityGhost: (await import('./test_support')).mascotMocks.ActivityGhost,
}));
void mascotMocks;

type Call = [string, ...unknown[]];
let calls: Call[];

beforeAll(() => {
  Element.prototype.scrollTo = () => {};
});

beforeEach(() => {
  vi.resetAllMocks();
  calls = [];
  const log =
    (name: string, answer: (...args: unknown[]) => unknown) =>
    (...args: unknown[]) => {
      calls.push([name, ...args.slice(1)]);
      return Promise.resolve(answer(...args));
    };
  backend.listChatMessages.mockImplementation(log('listChatMessages', () => ({ data: [], error: null })));
  backend.createChat.mockImplementation(
    log('createChat', (_c, _u, title) => ({ data: { id: 'chat-new', title: `${title}` }, error: null })),
  );
  backend.addChatMessage.mockImplementation(log('addChatMessage', () => ({ data: null, error: null })));
  backend.askAssistant.mockImplementation(log('askAssistant', () => ({ text: 'Hello there.', error: null })));
  backend.refinePrompt.mockImplementation(log('refinePrompt', () => ({ text: 'Better prompt', error: null })));
  URL.createObjectURL = vi.fn((file: Blob) => `blob:${(file as File).name}`);
  URL.revokeObjectURL = vi.fn();
});

afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

function view(chatId: string | null = null, onChatCreated = vi.fn()) {
  const utils = renderWithBackend(<ChatView session={session()} chatId={chatId} onChatCreated={onChatCreated} />);
  return { ...utils, onChatCreated, field: () => screen.getByPlaceholderText('Message Quorvel...') as HTMLInputElement };
}

const bubbles = () => Array.from(document.querySelectorAll('.chat-msg:not(:has(.chat-typing)) .chat-msg-bubble'));
const bubbleTexts = () => bubbles().map((b) => [b.closest('.chat-msg')!.classList[1], b.textContent]);
const typingRow = () => document.querySelector('.chat-typing');
const sendButton = () => screen.getByRole('button', { name: 'Send' });

describe('sending', () => {
  it('shows the bubble and typing row at once, then stores in a fixed order', async () => {
    const user = userEvent.setup();
    const created = deferred<unknown>();
    backend.createChat.mockImplementationOnce((_c, userId, title) => {
      calls.push(['createChat', userId, title]);
      return created.promise;
    });
    const assistantStored = deferred<unknown>();
    backend.addChatMessage.mockImplementation((_c, _id, role, content) => {
      calls.push(['addChatMessage', _id, role, content]);
      return role === 'assistant' ? assistantStored.promise : Promise.resolve({ data: null, error: null });
    });
    const { field, onChatCreated, rerender } = view();
    expect(screen.getByText('What can I help with?')).toBeInTheDocument();

    await user.type(field(), '  Plan my week  {Enter}');
    // Before any request answers: the bubble, the typing row with a spinning badge.
    expect(bubbleTexts()).toEqual([['chat-msg-user', 'Plan my week']]);
    expect(typingRow()!.closest('.chat-msg')!.querySelector('.ghost-mark')).toHaveAttribute('data-spin', 'on');
    expect(screen.queryByText('What can I help with?')).toBeNull();
    expect(sendButton()).toBeDisabled();

    created.resolve({ data: { id: 'chat-new', title: 'Plan my week' }, error: null });
    await waitFor(() => expect(bubbleTexts()).toContainEqual(['chat-msg-assistant', 'Hello there.']));
    // Usable again while the assistant's message is still being stored.
    expect(field()).toBeEnabled();
    expect(field().value).toBe('');
    expect(calls).toEqual([
      ['createChat', 'user-1', 'Plan my week'],
      ['addChatMessage', 'chat-new', 'user', 'Plan my week'],
      ['askAssistant', 'Plan my week', null],
      ['addChatMessage', 'chat-new', 'assistant', 'Hello there.'],
    ]);
    expect(onChatCreated).toHaveBeenCalledWith('chat-new', 'Plan my week');

    // The owner makes the new chat current: the view keeps its list, no reload.
    rerender(<ChatView session={session()} chatId="chat-new" onChatCreated={onChatCreated} />);
    assistantStored.resolve({ data: null, error: null });
    await act(async () => {});
    expect(backend.listChatMessages).not.toHaveBeenCalled();
    expect(bubbleTexts()).toEqual([
      ['chat-msg-user', 'Plan my week'],
      ['chat-msg-assistant', 'Hello there.'],
    ]);
  });

  it('a failed chat creation is answered in the list, stored nowhere, and retried by the next send', async () => {
    const user = userEvent.setup();
    backend.createChat.mockResolvedValueOnce({ data: null, error: { message: 'nope' } });
    const { field, onChatCreated } = view();
    await user.type(field(), 'first{Enter}');
    await screen.findByText("Couldn't start a new chat. Please try again.");
    expect(backend.addChatMessage).not.toHaveBeenCalled();
    expect(backend.askAssistant).not.toHaveBeenCalled();
    expect(onChatCreated).not.toHaveBeenCalled();

    await user.type(field(), 'second{Enter}');
    await screen.findByText('Hello there.');
    expect(calls[0]).toEqual(['createChat', 'user-1', 'second']);
  });

  it.each([
    ['an empty reply', { text: '', error: null }, "Sorry, I didn't get a response back. Please try again."],
    ['an error text', { text: null, error: 'Quota exceeded' }, 'Quota exceeded'],
  ])('%s is shown and stored as the reply', async (_name, answer, shown) => {
    const user = userEvent.setup();
    backend.askAssistant.mockResolvedValueOnce(answer);
    view('chat-1');
    await waitFor(() => expect(screen.queryByText('Loading...')).toBeNull());
    await user.type(screen.getByPlaceholderText('Message Quorvel...'), 'hi{Enter}');
    await screen.findByText(shown);
    await waitFor(() => expect(backend.addChatMessage).toHaveBeenLastCalledWith(expect.anything(), 'chat-1', 'assistant', shown));
    expect(backend.createChat).not.toHaveBeenCalled();
  });

  it.each([
    ['46 units', 'a'.repeat(46), 'a'.repeat(46)],
    ['47 units', 'a'.repeat(47), `${'a'.repeat(46)}...`],
  ])('a first message of %s gives its title', async (_name, text, title) => {
    const user = userEvent.setup();
    const { field } = view();
    await user.click(field());
    await user.paste(text);
    await user.keyboard('{Enter}');
    await waitFor(() => expect(backend.createChat).toHaveBeenCalledWith(expect.anything(), 'user-1', title));
  });

  it('a draft of only blanks sends nothing and cannot be refined', async () => {
    const user = userEvent.setup();
    const { field } = view();
    await user.type(field(), '   {Enter}');
    expect(sendButton()).toBeDisabled();
    expect(screen.getByRole('button', { name: 'Refine prompt' })).toBeDisabled();
    expect(calls).toEqual([]);
    expect(screen.getByText('What can I help with?')).toBeInTheDocument();
  });

  it('shows message text as plain text, keeping line breaks', async () => {
    backend.listChatMessages.mockResolvedValueOnce({
      data: [{ role: 'assistant', content: '<b>bold?</b>\n  indented' }],
      error: null,
    });
    view('chat-1');
    await waitFor(() => expect(bubbles()).toHaveLength(1));
    expect(bubbles()[0].textContent).toBe('<b>bold?</b>\n  indented');
    expect(bubbles()[0].querySelector('b')).toBeNull();
  });
});

describe('images', () => {
  const image = new File(['x'], 'cat.png', { type: 'image/png' });
  const text = new File(['x'], 'notes.txt', { type: 'text/plain' });
  const picker = () => document.querySelector('input[type=file]') as HTMLInputElement;

  it.each([
    ['text and an image', 'look', 'look\n\n🖼️ cat.png', 'look'],
    ['an image alone', '', '🖼️ cat.png', '(sent an image: cat.png)'],
  ])('%s: the bubble names the image, only the name travels', async (_name, typed, shown, asked) => {
    const user = userEvent.setup();
    const { field } = view();
    await user.upload(picker(), image);
    expect(await screen.findByText('cat.png')).toBeInTheDocument();
    if (typed) await user.type(field(), typed);
    await user.click(sendButton());
    await waitFor(() => expect(backend.askAssistant).toHaveBeenCalledWith(expect.anything(), asked, null));
    expect(bubbles()[0].textContent).toBe(shown);
    expect(backend.createChat).toHaveBeenCalledWith(expect.anything(), 'user-1', shown);
    expect(document.querySelector('.chat-attachment-chip')).toBeNull();
    expect(picker().value).toBe('');
  });

  it('picking a file that is not an image drops the attached image too', async () => {
    const user = userEvent.setup({ applyAccept: false });
    view();
    await user.upload(picker(), image);
    await screen.findByText('cat.png');
    await user.upload(picker(), text);
    await waitFor(() => expect(document.querySelector('.chat-attachment-chip')).toBeNull());
    expect(sendButton()).toBeDisabled();
    expect(URL.revokeObjectURL).toHaveBeenCalledWith('blob:cat.png');
  });

  it('releases each preview address when replaced, removed or unmounted', async () => {
    const user = userEvent.setup();
    const other = new File(['y'], 'dog.png', { type: 'image/png' });
    const { unmount } = view();
    await user.upload(picker(), image);
    await user.upload(picker(), other);
    await screen.findByText('dog.png');
    expect(URL.revokeObjectURL).toHaveBeenCalledWith('blob:cat.png');
    expect(document.querySelector('.chat-attachment-chip img')).toHaveAttribute('src', 'blob:dog.png');
    await user.click(screen.getByRole('button', { name: 'Remove attachment' }));
    expect(URL.revokeObjectURL).toHaveBeenCalledWith('blob:dog.png');
    await user.upload(picker(), image);
    await screen.findByText('cat.png');
    vi.mocked(URL.revokeObjectURL).mockClear();
    unmount();
    expect(URL.revokeObjectURL).toHaveBeenCalledWith('blob:cat.png');
  });
});

describe('refining', () => {
  it('replaces the draft, showing "Refining..." in a locked field meanwhile', async () => {
    const user = userEvent.setup();
    const answer = deferred<unknown>();
    backend.refinePrompt.mockReturnValueOnce(answer.promise);
    const { field } = view();
    await user.type(field(), ' draft ');
    await user.click(screen.getByRole('button', { name: 'Refine prompt' }));
    expect(backend.refinePrompt).toHaveBeenCalledWith(expect.anything(), 'draft');
    expect(field()).toHaveValue('Refining...');
    expect(field()).toBeDisabled();
    expect(field()).not.toHaveFocus();
    await act(async () => answer.resolve({ text: 'A clearer draft', error: null }));
    expect(field()).toHaveValue('A clearer draft');
    expect(field()).toBeEnabled();
  });

  it('a send during a refinement sends the old draft; the refined text arrives afterwards', async () => {
    const user = userEvent.setup();
    const answer = deferred<unknown>();
    backend.refinePrompt.mockReturnValueOnce(answer.promise);
    const { field } = view();
    await user.type(field(), 'old draft');
    await user.click(screen.getByRole('button', { name: 'Refine prompt' }));
    await user.click(sendButton());
    expect(bubbles()[0].textContent).toBe('old draft');
    await waitFor(() => expect(backend.askAssistant).toHaveBeenCalledWith(expect.anything(), 'old draft', null));
    await act(async () => answer.resolve({ text: 'new draft', error: null }));
    expect(field()).toHaveValue('new draft');
  });

  it('a failure leaves the draft and goes to the console only', async () => {
    const user = userEvent.setup();
    const consoleError = vi.spyOn(console, 'error').mockImplementation(() => {});
    backend.refinePrompt.mockResolvedValueOnce({ text: null, error: "Couldn't refine that prompt. Please try again." });
    const { field } = view();
    await user.type(field(), 'keep me');
    await user.click(screen.getByRole('button', { name: 'Refine prompt' }));
    await waitFor(() => expect(field()).toHaveValue('keep me'));
    expect(consoleError).toHaveBeenCalledWith('prompt refine failed', "Couldn't refine that prompt. Please try again.");
  });
});

describe('loading and switching', () => {
  it('shows "Loading..." and then every message, oldest first, without entrances', async () => {
    const rows = deferred<unknown>();
    backend.listChatMessages.mockReturnValueOnce(rows.promise);
    view('chat-1');
    expect(screen.getByText('Loading...')).toBeInTheDocument();
    await act(async () =>
      rows.resolve({
        data: [
          { role: 'user', content: 'q' },
          { role: 'assistant', content: 'a' },
        ],
        error: null,
      }),
    );
    expect(bubbleTexts()).toEqual([
      ['chat-msg-user', 'q'],
      ['chat-msg-assistant', 'a'],
    ]);
    // No entrance: the rows carry no animated style.
    for (const row of document.querySelectorAll('.chat-msg')) expect(row.getAttribute('style')).toBeNull();
    expect(document.querySelector('.chat-msg-assistant .ghost-mark')).toHaveAttribute('data-size', '26');
  });

  it('a long chat shows its newest rows at once and the older ones right after, in order', async () => {
    const rows = Array.from({ length: 400 }, (_, i) => ({ role: i % 2 ? 'assistant' : 'user', content: `m${i}` }));
    backend.listChatMessages.mockResolvedValueOnce({ data: rows, error: null });
    view('chat-1');
    const shown = () => Array.from(document.querySelectorAll('.chat-msg-bubble'), (b) => b.textContent);
    await waitFor(() => expect(shown().length).toBeGreaterThan(0));
    expect(shown().length).toBeLessThan(400);
    expect(shown().at(-1)).toBe('m399');
    await waitFor(() => expect(shown()).toHaveLength(400), { timeout: 5000 });
    expect(shown()).toEqual(rows.map((r) => r.content));
    for (const row of document.querySelectorAll('.chat-msg')) expect(row.getAttribute('style')).toBeNull();
  }, 15_000);

  it('a failed load shows an empty list, not the welcome', async () => {
    backend.listChatMessages.mockResolvedValueOnce({ data: null, error: { message: 'x' } });
    view('chat-1');
    await waitFor(() => expect(screen.queryByText('Loading...')).toBeNull());
    expect(document.querySelector('.chat-messages')).toBeEmptyDOMElement();
    expect(screen.queryByText('What can I help with?')).toBeNull();
  });

  it('takes only the answer for the chat still shown when loads answer out of order', async () => {
    const first = deferred<unknown>();
    const second = deferred<unknown>();
    backend.listChatMessages.mockReturnValueOnce(first.promise).mockReturnValueOnce(second.promise);
    const { rerender, onChatCreated } = view('chat-a');
    rerender(<ChatView session={session()} chatId="chat-b" onChatCreated={onChatCreated} />);
    await act(async () => second.resolve({ data: [{ role: 'user', content: 'from b' }], error: null }));
    await act(async () => first.resolve({ data: [{ role: 'user', content: 'from a' }], error: null }));
    expect(bubbleTexts()).toEqual([['chat-msg-user', 'from b']]);
  });

  it.each([
    ['another chat', 'chat-b'],
    ['a new conversation', null],
  ])('a send still running when the user opens %s stays with its own chat', async (_name, next) => {
    const user = userEvent.setup();
    const reply = deferred<unknown>();
    backend.askAssistant.mockReturnValueOnce(reply.promise);
    const { field, rerender, onChatCreated } = view('chat-a');
    await waitFor(() => expect(screen.queryByText('Loading...')).toBeNull());
    await user.type(field(), 'question for a{Enter}');
    await waitFor(() => expect(backend.askAssistant).toHaveBeenCalled());

    backend.listChatMessages.mockResolvedValueOnce({ data: [{ role: 'user', content: 'b says' }], error: null });
    rerender(<ChatView session={session()} chatId={next} onChatCreated={onChatCreated} />);
    await waitFor(() => expect(screen.queryByText('Loading...')).toBeNull());
    expect(typingRow()).toBeNull();
    expect(field()).toBeEnabled();

    await act(async () => reply.resolve({ text: 'answer for a', error: null }));
    expect(screen.queryByText('answer for a')).toBeNull();
    expect(screen.queryByText('question for a')).toBeNull();
    await waitFor(() =>
      expect(calls.filter((c) => c[0] === 'addChatMessage')).toEqual([
        ['addChatMessage', 'chat-a', 'user', 'question for a'],
        ['addChatMessage', 'chat-a', 'assistant', 'answer for a'],
      ]),
    );
  });

  it('a send goes on after the view is discarded', async () => {
    const user = userEvent.setup();
    const created = deferred<unknown>();
    backend.createChat.mockReturnValueOnce(created.promise);
    const { field, unmount, onChatCreated } = view();
    await user.type(field(), 'keep going{Enter}');
    unmount();
    created.resolve({ data: { id: 'chat-9', title: 'keep going' }, error: null });
    await waitFor(() => expect(backend.addChatMessage).toHaveBeenCalledTimes(2));
    expect(onChatCreated).toHaveBeenCalledWith('chat-9', 'keep going');
    expect(backend.addChatMessage).toHaveBeenLastCalledWith(expect.anything(), 'chat-9', 'assistant', 'Hello there.');
  });
});

describe('message rows', () => {
  it('rows added after the list first showed enter; the typing row keeps its place above the reply while it fades', async () => {
    const user = userEvent.setup();
    const reply = deferred<unknown>();
    backend.listChatMessages.mockResolvedValueOnce({ data: [{ role: 'user', content: 'old' }], error: null });
    backend.askAssistant.mockReturnValueOnce(reply.promise);
    view('chat-1');
    await screen.findByText('old');
    await user.type(screen.getByPlaceholderText('Message Quorvel...'), 'new{Enter}');
    const rows = () => Array.from(document.querySelectorAll('.chat-messages > .chat-msg'));
    expect(rows()[0].getAttribute('style')).toBeNull();
    expect(rows()[1].getAttribute('style')).toContain('opacity');
    await act(async () => reply.resolve({ text: 'reply', error: null }));
    const order = rows().map((row) => (row.querySelector('.chat-typing') ? 'typing' : row.textContent));
    expect(order).toEqual(['old', 'new', 'typing', 'reply']);
    await waitFor(() => expect(typingRow()).toBeNull(), { timeout: 2000 });
    expect(rows().map((row) => row.textContent)).toEqual(['old', 'new', 'reply']);
  });
});
