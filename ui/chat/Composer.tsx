import type { FormEvent, RefObject } from 'react';
import { PaperPlaneIcon, PlusIcon, WandIcon } from './icons';
import '../styles/chat.css';

type Props = {
  /** A second class beside `chat-composer` (the assistant dialog gives one). */
  extraClassName?: string;
  placeholder: string;
  draft: string;
  onDraftChange: (draft: string) => void;
  sending: boolean;
  refining: boolean;
  hasAttachment: boolean;
  fileInputRef: RefObject<HTMLInputElement | null>;
  fieldRef: RefObject<HTMLInputElement | null>;
  onPickFiles: (files: FileList | null) => void;
  onRefine: () => void;
  onSend: () => void;
};

export function Composer(props: Props) {
  const { sending, refining, draft, hasAttachment } = props;
  const empty = draft.trim() === '';
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (sending || (empty && !hasAttachment)) return;
    props.onSend();
  };
  const className = props.extraClassName ? `chat-composer ${props.extraClassName}` : 'chat-composer';
  return (
    <form className={className} onSubmit={submit}>
      <input
        ref={props.fileInputRef}
        type="file"
        accept="image/*"
        hidden
        onChange={(event) => props.onPickFiles(event.currentTarget.files)}
      />
      <button
        type="button"
        className="chat-attach-btn"
        aria-label="Add image"
        disabled={sending}
        onClick={() => props.fileInputRef.current?.click()}
      >
        <PlusIcon />
      </button>
      <button
        type="button"
        className="chat-wand-btn"
        aria-label="Refine prompt"
        title="Refine prompt"
        disabled={empty || refining || sending}
        onClick={props.onRefine}
      >
        <WandIcon />
      </button>
      <input
        ref={props.fieldRef}
        type="text"
        value={refining ? 'Refining...' : draft}
        placeholder={props.placeholder}
        disabled={sending || refining}
        onChange={(event) => props.onDraftChange(event.currentTarget.value)}
      />
      <button type="submit" aria-label="Send" disabled={sending || (empty && !hasAttachment)}>
        <PaperPlaneIcon />
      </button>
    </form>
  );
}
