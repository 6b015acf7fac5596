// Sign-in, sign-up, Google sign-in through the system browser, and sign-out.
// Every flow resolves with a result; none of them throws to the UI, except
// that a host failure to open the browser reaches the caller of
// startGoogleSignIn as a rejection.
import type { BackendClient } from './client';
import {
  BackendError,
  asBackendError,
  invalidAnswerError,
  isSessionMissingError,
} from './errors';
import { type PkcePair, makePkcePair } from './pkce';
import { type Session, type User, isRecord, isUser, sessionFromAnswer } from './session';

export type AuthResult = {
  session: Session | null;
  user: User | null;
  error: BackendError | null;
};

/** What the host offers the flows; ui/host_bridge.ts provides it. */
export interface HostLinks {
  openExternalUrl(url: string): Promise<void>;
  onDeepLinkUrls(callback: (urls: string[]) => void): Promise<() => Promise<void>>;
}

export const AUTH_CALLBACK_PREFIX = 'quorvel://auth-callback';
export const GOOGLE_START_FAILED = "Couldn't start Google sign-in.";
export const CALLBACK_WITHOUT_CODE = "Google sign-in didn't return a valid code. Please try again.";
export const VERIFIER_MISSING_MESSAGE =
  'PKCE code verifier not found in storage. This can happen if the auth flow was initiated in a different browser or device, or if the storage was cleared.';

function failed(error: unknown): AuthResult {
  return { session: null, user: null, error: asBackendError(error) };
}

/** Stores a session from a token answer and announces it; an answer without one is an error. */
async function acceptSessionAnswer(client: BackendClient, body: unknown): Promise<AuthResult> {
  const session = sessionFromAnswer(body, client.deps.now());
  if (!session || !isUser(session.user)) return failed(invalidAnswerError());
  await client.sessions.signedIn(session);
  return { session, user: session.user, error: null };
}

/** Makes a new verifier and stores it, replacing any earlier one. */
async function startPkce(client: BackendClient): Promise<PkcePair> {
  const crypto = client.deps.crypto;
  if (!crypto) throw new BackendError('pkce', 'No secure random source is available.', 0);
  const pair = await makePkcePair(crypto);
  client.sessions.writeVerifier(pair.verifier);
  return pair;
}

export async function signInWithEmail(
  client: BackendClient,
  email: string,
  password: string,
): Promise<AuthResult> {
  try {
    const body = await client.connection.authRequest({
      method: 'POST',
      path: '/token',
      query: { grant_type: 'password' },
      body: { email, password, gotrue_meta_security: {} },
    });
    return await acceptSessionAnswer(client, body);
  } catch (error) {
    return failed(error);
  }
}

export async function signUpWithEmail(
  client: BackendClient,
  email: string,
  password: string,
): Promise<AuthResult> {
  try {
    const pkce = await startPkce(client);
    const body = await client.connection.authRequest({
      method: 'POST',
      path: '/signup',
      body: {
        email,
        password,
        data: {},
        gotrue_meta_security: {},
        code_challenge: pkce.challenge,
        code_challenge_method: pkce.method,
      },
    });
    if (sessionFromAnswer(body, client.deps.now())) return await acceptSessionAnswer(client, body);
    // Confirmation by e-mail: the answer is the user alone, and the verifier
    // stays for the link in that mail.
    const user = isRecord(body) && isUser(body.user) ? body.user : isUser(body) ? body : null;
    return { session: null, user, error: null };
  } catch (error) {
    client.sessions.removeVerifier();
    return failed(error);
  }
}

/** The address where the browser begins sign-in with `provider`; null if PKCE couldn't start. */
export async function providerSignInUrl(
  client: BackendClient,
  provider: string,
  redirectTo: string,
): Promise<string | null> {
  let pkce: PkcePair;
  try {
    pkce = await startPkce(client);
  } catch (error) {
    client.deps.logError('could not start a PKCE flow', error);
    return null;
  }
  return (
    `${client.authUrl}/authorize?provider=${encodeURIComponent(provider)}` +
    `&redirect_to=${encodeURIComponent(redirectTo)}` +
    `&code_challenge=${encodeURIComponent(pkce.challenge)}` +
    `&code_challenge_method=${pkce.method}`
  );
}

export async function exchangeAuthCode(client: BackendClient, code: string): Promise<AuthResult> {
  await client.sessions.started;
  const verifier = client.sessions.readVerifier();
  if (!verifier) {
    return failed(
      new BackendError('pkce', VERIFIER_MISSING_MESSAGE, 400, 'pkce_code_verifier_not_found'),
    );
  }
  let body: unknown;
  try {
    body = await client.connection.authRequest({
      method: 'POST',
      path: '/token',
      query: { grant_type: 'pkce' },
      body: { auth_code: code, code_verifier: verifier },
    });
  } catch (error) {
    client.sessions.removeVerifier();
    return failed(error);
  }
  client.sessions.removeVerifier();
  try {
    return await acceptSessionAnswer(client, body);
  } catch (error) {
    return failed(error);
  }
}

/**
 * Ends the session everywhere (scope global) and always removes it locally:
 * a user who asks to sign out must not stay signed in with tokens left on
 * disk, even when the session can't be loaded (say, offline after the access
 * token expired). The first failure is still the result.
 */
export async function signOut(client: BackendClient): Promise<{ error: BackendError | null }> {
  const loaded = await client.currentSession();
  if (loaded.error && !isSessionMissingError(loaded.error)) {
    await client.sessions.remove();
    return { error: loaded.error };
  }
  let error: BackendError | null = null;
  if (loaded.session?.access_token) {
    try {
      await client.connection.authRequest({
        method: 'POST',
        path: '/logout',
        query: { scope: 'global' },
        accessToken: loaded.session.access_token,
        ignoreBody: true,
      });
    } catch (thrown) {
      const failure = asBackendError(thrown);
      // The session is already gone on the server side: signed out is signed out.
      const alreadyGone =
        (failure.kind === 'api' && [401, 403, 404].includes(failure.status)) ||
        isSessionMissingError(failure);
      if (!alreadyGone) error = failure;
    }
  }
  await client.sessions.remove();
  return { error };
}

/** Opens Google sign-in in the system browser; resolves with an error text or null. */
export async function startGoogleSignIn(
  client: BackendClient,
  host: HostLinks,
  authCallbackPageUrl: string,
): Promise<string | null> {
  const url = await providerSignInUrl(client, 'google', authCallbackPageUrl);
  if (!url) return GOOGLE_START_FAILED;
  await host.openExternalUrl(url);
  return null;
}

/** What a list of deep links asks for: nothing, an error text, or a code to exchange. */
export type CallbackAction = { kind: 'ignore' } | { kind: 'error'; text: string } | { kind: 'exchange'; code: string };

export function callbackAction(urls: readonly string[]): CallbackAction {
  const link = urls.find((url) => typeof url === 'string' && url.startsWith(AUTH_CALLBACK_PREFIX));
  if (link === undefined) return { kind: 'ignore' };
  let params: URLSearchParams;
  try {
    params = new URL(link).searchParams;
  } catch {
    return { kind: 'ignore' };
  }
  const description = params.get('error_description');
  if (description) return { kind: 'error', text: description };
  const error = params.get('error');
  if (error) return { kind: 'error', text: error };
  const code = params.get('code');
  if (!code) return { kind: 'error', text: CALLBACK_WITHOUT_CODE };
  return { kind: 'exchange', code };
}

/**
 * Exchanges the code of every auth-callback link the host delivers; failures
 * go to `onError`. Resolves with the stop handle once the host listens.
 */
export async function watchAuthCallback(
  client: BackendClient,
  host: HostLinks,
  onError: (text: string) => void,
): Promise<() => Promise<void>> {
  return host.onDeepLinkUrls((urls) => {
    handleCallbackUrls(client, urls, onError).catch((error) =>
      client.deps.logError('handling an auth-callback link failed', error),
    );
  });
}

async function handleCallbackUrls(
  client: BackendClient,
  urls: readonly string[],
  onError: (text: string) => void,
): Promise<void> {
  const action = callbackAction(Array.isArray(urls) ? urls : []);
  if (action.kind === 'ignore') return;
  if (action.kind === 'error') {
    onError(action.text);
    return;
  }
  const { error } = await exchangeAuthCode(client, action.code);
  if (error) onError(error.message);
}
