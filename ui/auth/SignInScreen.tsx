import { type FormEvent, useState } from 'react';
import { GOOGLE_START_FAILED, signInWithEmail, signUpWithEmail, startGoogleSignIn } from '../../backend/auth_flows';
import { authCallbackPageUrl, serviceWebsiteDomain } from '../config';
import { GhostMark } from '../mascot/GhostMark';
import { useBackend } from '../root/backend_context';
import { useHostLinks } from '../root/host_context';
import { GhostField } from './GhostField';
import { GoogleMark } from './GoogleMark';

type Mode = 'signin' | 'signup';

export const SIGN_UP_DONE = 'Account created. Check your email to confirm, then sign in.';
export const UNEXPECTED_FAILURE = 'Something went wrong.';

/** Google or e-mail sign-in; a success shows up as a session change at the root. */
export function SignInScreen({ oauthError }: { oauthError: string | null }) {
  const client = useBackend();
  const host = useHostLinks();
  const [mode, setMode] = useState<Mode>('signin');
  const [email, setEmail] = useState('');
  const [password, setPassword] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [info, setInfo] = useState<string | null>(null);
  // Independent on purpose: a slow form never blocks the Google button, nor the reverse.
  const [busy, setBusy] = useState(false);
  const [googleBusy, setGoogleBusy] = useState(false);

  async function continueWithGoogle() {
    setError(null);
    setInfo(null);
    setGoogleBusy(true);
    try {
      const failure = await startGoogleSignIn(client, host, authCallbackPageUrl);
      if (failure) setError(failure);
    } catch {
      // The host could not hand the address to the browser.
      setError(GOOGLE_START_FAILED);
    } finally {
      setGoogleBusy(false);
    }
  }

  async function submit(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    setError(null);
    setInfo(null);
    setBusy(true);
    try {
      if (mode === 'signin') {
        const { error: failure } = await signInWithEmail(client, email, password);
        if (failure) setError(failure.message || UNEXPECTED_FAILURE);
      } else {
        const { error: failure } = await signUpWithEmail(client, email, password);
        if (failure) setError(failure.message || UNEXPECTED_FAILURE);
        else setInfo(SIGN_UP_DONE);
      }
    } catch {
      setError(UNEXPECTED_FAILURE);
    } finally {
      setBusy(false);
    }
  }

  function switchMode() {
    setMode((current) => (current === 'signin' ? 'signup' : 'signin'));
    setError(null);
    setInfo(null);
  }

  return (
    <div className="auth-screen">
      <GhostField />
      <div className="auth-card">
        <div className="auth-card-head">
          <GhostMark size={36} />
          <h1>Quorvel</h1>
        </div>
        <p className="auth-subtitle">Sign in with your {serviceWebsiteDomain} account.</p>
        {oauthError && <p className="auth-error">{oauthError}</p>}
        <button type="button" className="oauth-btn" onClick={continueWithGoogle} disabled={googleBusy}>
          <GoogleMark />
          {googleBusy ? 'Opening browser...' : 'Continue with Google'}
        </button>
        <div className="oauth-divider">or</div>
        <form onSubmit={submit}>
          <label>
            Email
            <input
              type="email"
              required
              autoComplete="email"
              value={email}
              onChange={(event) => setEmail(event.target.value)}
            />
          </label>
          <label>
            Password
            <input
              type="password"
              required
              minLength={6}
              autoComplete={mode === 'signin' ? 'current-password' : 'new-password'}
              value={password}
              onChange={(event) => setPassword(event.target.value)}
            />
          </label>
          {error && <p className="auth-error">{error}</p>}
          {info && <p className="auth-info">{info}</p>}
          <button type="submit" disabled={busy}>
            {busy ? 'Working...' : mode === 'signin' ? 'Sign In' : 'Create Account'}
          </button>
        </form>
        <button type="button" className="auth-switch" onClick={switchMode}>
          {mode === 'signin' ? 'Need an account? Sign up' : 'Already have an account? Sign in'}
        </button>
      </div>
    </div>
  );
}
