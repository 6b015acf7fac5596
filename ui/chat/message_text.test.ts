import { describe, expect, it } from 'vitest';
import { assistantPrompt, chatTitle, replyText, shownText } from './message_text';

describe('chatTitle', () => {
  const emoji = '\u{1F600}'; // two UTF-16 code units
  it.each([
    ['shorter than the limit', 'Hello', 'Hello'],
    ['exactly 46 units', 'x'.repeat(46), 'x'.repeat(46)],
    ['47 units', 'x'.repeat(47), `${'x'.repeat(46)}...`],
    ['a pair ending on unit 46', `${'x'.repeat(44)}${emoji}y`, `${'x'.repeat(44)}${emoji}...`],
    ['a pair that the cut would split', `${'x'.repeat(45)}${emoji}`, `${'x'.repeat(45)}...`],
    ['46 units ending in a pair', `${'x'.repeat(44)}${emoji}`, `${'x'.repeat(44)}${emoji}`],
  ])('%s', (_name, text, title) => {
    expect(chatTitle(text)).toBe(title);
  });
});

describe('texts of a send', () => {
  it.each([
    ['text only', 'hi', null, 'hi', 'hi'],
    ['text and image', 'look', 'a.png', 'look\n\n\u{1F5BC}\uFE0F a.png', 'look'],
    ['image only', '', 'a.png', '\u{1F5BC}\uFE0F a.png', '(sent an image: a.png)'],
  ])('%s', (_name, typed, image, shown, prompt) => {
    expect(shownText(typed, image)).toBe(shown);
    expect(assistantPrompt(typed, image)).toBe(prompt);
  });

  it.each([
    [{ text: 'ok', error: null } as const, 'ok'],
    [{ text: '', error: null } as const, "Sorry, I didn't get a response back. Please try again."],
    [{ text: null, error: 'Provider down' } as const, 'Provider down'],
  ])('reply for %o', (answer, shown) => {
    expect(replyText(answer)).toBe(shown);
  });
});
