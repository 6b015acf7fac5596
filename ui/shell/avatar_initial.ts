/** The avatar's letter: the e-mail's first character in upper case, "?" without an e-mail. */
export function avatarInitial(email: string): string {
  const first = Array.from(email)[0];
  return first === undefined ? '?' : first.toUpperCase();
}
