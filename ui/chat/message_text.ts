// Texts that one send derives from the composer: the bubble, the prompt for
// the assistant and the title of a chat started by it.
import type { ReplyResult } from '../../backend/assistant_reply';

export const CHAT_START_FAILED_TEXT = "Couldn't start a new chat. Please try again.";
export const NO_RESPONSE_TEXT = "Sorry, I didn't get a response back. Please try again.";

const IMAGE_MARK = '\u{1F5BC}\uFE0F ';
const TITLE_UNITS = 46;

/** The bubble text: the typed text, and the image's name under it when one is attached. */
export function shownText(typed: string, imageName: string | null): string {
  if (imageName === null) return typed;
  return (typed === '' ? '' : `${typed}\n\n`) + IMAGE_MARK + imageName;
}

/** What the assistant is asked: the image itself never travels, only its name. */
export function assistantPrompt(typed: string, imageName: string | null): string {
  if (imageName === null || typed !== '') return typed;
  return `(sent an image: ${imageName})`;
}

/**
 * The first 46 UTF-16 code units, with "..." when the text is longer. A cut
 * that would fall inside a surrogate pair stops before the pair instead, so a
 * stored title never holds half a character.
 */
export function chatTitle(text: string): string {
  if (text.length <= TITLE_UNITS) return text;
  let end = TITLE_UNITS;
  if (isHighSurrogate(text.charCodeAt(end - 1)) && isLowSurrogate(text.charCodeAt(end))) end -= 1;
  return `${text.slice(0, end)}...`;
}

function isHighSurrogate(unit: number): boolean {
  return unit >= 0xd800 && unit <= 0xdbff;
}

function isLowSurrogate(unit: number): boolean {
  return unit >= 0xdc00 && unit <= 0xdfff;
}

/** The reply shown for an answer of the reply function. */
export function replyText(answer: ReplyResult): string {
  if (answer.error !== null) return answer.error;
  return answer.text !== '' ? answer.text : NO_RESPONSE_TEXT;
}
