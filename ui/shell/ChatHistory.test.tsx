import { render } from '@testing-library/react';
import { afterAll, afterEach, beforeAll, beforeEach, expect, test } from 'vitest';
import { advance, offsetY, stopMotionClock, useMotionClock } from '../animation/test_clock';
import { ChatHistory } from './ChatHistory';

// jsdom lays nothing out: give every row a 30 px slot by its place in the list.
const ROW = 30;
const layout = Object.getOwnPropertyDescriptor(HTMLElement.prototype, 'offsetTop')!;
beforeAll(() => {
  Object.defineProperty(HTMLElement.prototype, 'offsetTop', {
    configurable: true,
    get(this: HTMLElement) {
      return this.parentElement ? [...this.parentElement.children].indexOf(this) * ROW : 0;
    },
  });
});
afterAll(() => Object.defineProperty(HTMLElement.prototype, 'offsetTop', layout));
beforeEach(useMotionClock);
afterEach(stopMotionClock);

const chat = (id: string) => ({ id, title: `Chat ${id}`, created_at: '2026-01-01' });
const list = (ids: string[]) => (
  <ChatHistory chats={ids.map(chat)} activeChatId={null} onSelectChat={() => {}} onDeleteChat={() => {}} />
);
const row = (container: HTMLElement, id: string) =>
  [...container.querySelectorAll('.chat-history-item')].find((el) => el.textContent === `Chat ${id}`)!;

test('rows slide up into the place of a deleted chat once it has faded out', async () => {
  const { container, rerender } = render(list(['a', 'b', 'c']));
  rerender(list(['b', 'c']));
  await advance(100);
  expect(row(container, 'a')).toBeDefined(); // still fading out, holding its place
  expect(offsetY(row(container, 'b'))).toBe(0);
  await advance(120);
  expect(row(container, 'a')).toBeUndefined();
  // Shown where they were, then on their way up.
  expect(offsetY(row(container, 'b'))).toBeGreaterThan(0);
  expect(offsetY(row(container, 'b'))).toBeLessThanOrEqual(ROW);
  await advance(250);
  expect([offsetY(row(container, 'b')), offsetY(row(container, 'c'))]).toEqual([0, 0]);
});

test('a new chat at the top pushes the others down from their old places', async () => {
  const { container, rerender } = render(list(['a', 'b']));
  rerender(list(['n', 'a', 'b']));
  await advance(16);
  expect(offsetY(row(container, 'a'))).toBeLessThan(0);
  expect(offsetY(row(container, 'a'))).toBeGreaterThanOrEqual(-ROW);
  await advance(250);
  expect([offsetY(row(container, 'a')), offsetY(row(container, 'b'))]).toEqual([0, 0]);
});
