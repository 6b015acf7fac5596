import type { Session } from '../../backend/client';

// Stand-in until the workspace lands: shows who is signed in.
export function WorkspaceShell({ session }: { session: Session }) {
  return <div className="workspace-placeholder">{session.user.email ?? ''}</div>;
}
