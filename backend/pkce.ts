// PKCE verifier and challenge for the code flows (Google sign-in, sign-up).

const VERIFIER_WORDS = 56;

export type PkcePair = { verifier: string; challenge: string; method: 's256' | 'plain' };

/** 112 lower-case hex digits: the low byte of each of 56 random 32-bit words. */
export function makeVerifier(crypto: Pick<Crypto, 'getRandomValues'>): string {
  const words = crypto.getRandomValues(new Uint32Array(VERIFIER_WORDS));
  let verifier = '';
  for (const word of words) verifier += (word & 0xff).toString(16).padStart(2, '0');
  return verifier;
}

export function base64UrlNoPadding(bytes: Uint8Array): string {
  let binary = '';
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}

/** S256 where SHA-256 is available; otherwise the verifier itself with method `plain`. */
export async function makePkcePair(crypto: Crypto): Promise<PkcePair> {
  const verifier = makeVerifier(crypto);
  if (!crypto.subtle || typeof crypto.subtle.digest !== 'function') {
    return { verifier, challenge: verifier, method: 'plain' };
  }
  const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode(verifier));
  return { verifier, challenge: base64UrlNoPadding(new Uint8Array(digest)), method: 's256' };
}
