import { useState } from 'react';
import { AnimatePresence } from 'motion/react';
import { AnimatedDiv } from '../animation/Animated';
import type { Session } from '../../backend/client';
import type { Transition } from '../animation/keyframes';
import { signOut } from '../../backend/auth_flows';
import { useBackend } from '../root/backend_context';
import { avatarInitial } from './avatar_initial';
import { ChevronUpIcon } from './icons';
import '../styles/profile.css';

const MOTION: Transition = { duration: 0.15, ease: 'easeOut' };

/**
 * The account corner. Its menu closes only through its own button or
 * Settings; a click elsewhere or Escape leaves it open.
 */
export function ProfileCorner({ session }: { session: Session }) {
  const client = useBackend();
  const [open, setOpen] = useState(false);
  const email = session.user.email ?? '';
  return (
    <div className="sidebar-profile">
      <button type="button" className="profile-btn" onClick={() => setOpen((was) => !was)}>
        <span className="profile-avatar">{avatarInitial(email)}</span>
        <span className="profile-email">{email}</span>
        <span className={open ? 'profile-chevron open' : 'profile-chevron'}>
          <ChevronUpIcon />
        </span>
      </button>
      <AnimatePresence>
        {open && (
          <AnimatedDiv
            key="profile-popover"
            className="profile-popover"
            initial={{ opacity: 0, y: 6, scale: 0.98 }}
            animate={{ opacity: 1, y: 0, scale: 1 }}
            exit={{ opacity: 0, y: 6, scale: 0.98 }}
            transition={MOTION}
          >
            <div className="profile-popover-email">{email}</div>
            <button type="button" className="profile-popover-settings" onClick={() => setOpen(false)}>
              Settings
            </button>
            <button
              type="button"
              className="profile-popover-signout"
              onClick={() => {
                // The root swaps the workspace out when the session change arrives.
                void signOut(client);
              }}
            >
              Sign out
            </button>
          </AnimatedDiv>
        )}
      </AnimatePresence>
    </div>
  );
}
