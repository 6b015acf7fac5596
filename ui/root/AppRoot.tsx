import { useEffect, useState } from 'react';
import { watchAuthCallback } from '../../backend/auth_flows';
import type { Session } from '../../backend/client';
import { SignInScreen } from '../auth/SignInScreen';
import { WorkspaceShell } from '../shell/WorkspaceShell';
import { useBackend } from './backend_context';
import { useHostLinks } from './host_context';

/** The session gate: nothing until the store answers, then sign-in or workspace. */
export function AppRoot() {
  const client = useBackend();
  const host = useHostLinks();
  const [session, setSession] = useState<Session | null>(null);
  const [loading, setLoading] = useState(true);
  // Set only by the callback listener and never cleared, so that a failed
  // Google attempt is still explained the next time the sign-in screen shows.
  const [oauthError, setOauthError] = useState<string | null>(null);

  useEffect(() => {
    let mounted = true;
    client.currentSession().then(
      (answer) => {
        if (!mounted) return;
        setSession(answer.error ? null : answer.session);
        setLoading(false);
      },
      () => {
        if (!mounted) return;
        setSession(null);
        setLoading(false);
      },
    );
    const subscription = client.onSessionChange((_event, next) => setSession(next ?? null));
    const listening = watchAuthCallback(client, host, (text) => setOauthError(text));
    return () => {
      mounted = false;
      subscription.unsubscribe();
      // The listener is set up asynchronously: stop it once it is ready.
      listening.then((stop) => stop()).catch(() => undefined);
    };
  }, [client, host]);

  if (loading) return null;
  // Keyed by user: a token refresh keeps the workspace and its state, while a
  // different account (a late Google callback) gets a fresh one instead of
  // the previous user's chat list.
  if (session) return <WorkspaceShell key={session.user.id} session={session} />;
  return <SignInScreen oauthError={oauthError} />;
}
