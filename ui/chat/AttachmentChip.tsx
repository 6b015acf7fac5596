import { CrossIcon } from './icons';
import '../styles/chat.css';

type Props = { name: string; previewUrl: string; onRemove: () => void };

export function AttachmentChip({ name, previewUrl, onRemove }: Props) {
  return (
    <div className="chat-attachment-row">
      <div className="chat-attachment-chip chat-attachment-image">
        <img src={previewUrl} alt="" />
        <span>{name}</span>
        <button type="button" aria-label="Remove attachment" onClick={onRemove}>
          <CrossIcon />
        </button>
      </div>
    </div>
  );
}
