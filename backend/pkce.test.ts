// @vitest-environment node
import { createHash } from 'node:crypto';
import { describe, expect, it } from 'vitest';
import { makePkcePair, makeVerifier } from './pkce';

function wordsCrypto(words: number[]) {
  return {
    getRandomValues<T extends ArrayBufferView | null>(array: T): T {
      (array as unknown as Uint32Array).set(words.slice(0, (array as unknown as Uint32Array).length));
      return array;
    },
  };
}

describe('PKCE', () => {
  it('writes the low byte of each of 56 random words as two hex digits', () => {
    const words = Array.from({ length: 56 }, (_, i) => [0x12345678, 0xff, 0x100, 0x0a, 0xfffffff0][i % 5]!);
    const verifier = makeVerifier(wordsCrypto(words));
    expect(verifier).toHaveLength(112);
    expect(verifier.slice(0, 10)).toBe('78ff000af0');
    expect(verifier).toMatch(/^[0-9a-f]{112}$/);
  });

  it('challenges with the base64url SHA-256 of the verifier, without padding', async () => {
    const pair = await makePkcePair(globalThis.crypto);
    expect(pair.method).toBe('s256');
    expect(pair.verifier).toMatch(/^[0-9a-f]{112}$/);
    expect(pair.challenge).toBe(createHash('sha256').update(pair.verifier).digest('base64url'));
    expect(pair.challenge).toHaveLength(43);
    expect((await makePkcePair(globalThis.crypto)).verifier).not.toBe(pair.verifier);
  });

  it('falls back to the plain method where SHA-256 is missing', async () => {
    const noSubtle = { getRandomValues: globalThis.crypto.getRandomValues.bind(globalThis.crypto) };
    const pair = await makePkcePair(noSubtle as Crypto);
    expect(pair).toEqual({ verifier: pair.verifier, challenge: pair.verifier, method: 'plain' });
  });
});
