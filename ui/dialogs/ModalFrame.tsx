import { useIsPresent } from 'motion/react';
import { AnimatedDiv } from '../animation/Animated';
import type { ReactNode } from 'react';
import { CloseIcon } from './CloseIcon';

export type ModalFrameProps = {
  /** Text of the `h2`. */
  title: ReactNode;
  /** Shown under the title, inside the same block (e.g. a category tag). */
  titleExtra?: ReactNode;
  /** Added to the panel's class (e.g. `settings-modal`). */
  panelClassName?: string;
  /** Between the header and the body (e.g. a tab bar); stays fixed while the body scrolls. */
  beforeBody?: ReactNode;
  /** Inside the backdrop after the panel: a dialog opened over this one. */
  afterPanel?: ReactNode;
  /** The body. */
  children?: ReactNode;
  onClose: () => void;
};

/**
 * The frame of both dialogs. Render it inside an AnimatePresence so that it
 * plays its exit before it is removed. A click on the dimmed area or on the
 * close button calls `onClose`; clicks inside the panel never reach the
 * backdrop. No keyboard handling and no focus trap, on purpose.
 */
export function ModalFrame({ title, titleExtra, panelClassName, beforeBody, afterPanel, children, onClose }: ModalFrameProps) {
  const present = useIsPresent();
  // While the exit plays the frame is still on screen; further clicks do nothing.
  const close = () => {
    if (present) onClose();
  };
  return (
    <AnimatedDiv className="modal-backdrop" initial={{ opacity: 0 }} animate={{ opacity: 1 }} exit={{ opacity: 0 }} onClick={close}>
      <AnimatedDiv
        className={panelClassName ? `assistant-modal ${panelClassName}` : 'assistant-modal'}
        initial={{ opacity: 0, y: 16, scale: 0.98 }}
        animate={{ opacity: 1, y: 0, scale: 1 }}
        exit={{ opacity: 0, y: 16, scale: 0.98 }}
        transition={{ duration: 0.22, ease: 'easeOut' }}
        onClick={(event) => event.stopPropagation()}
      >
        <header className="assistant-modal-header">
          <div>
            <h2>{title}</h2>
            {titleExtra}
          </div>
          <button type="button" className="modal-close" aria-label="Close" onClick={close}>
            <CloseIcon />
          </button>
        </header>
        {beforeBody}
        <div className="assistant-modal-body">{children}</div>
      </AnimatedDiv>
      {afterPanel}
    </AnimatedDiv>
  );
}
