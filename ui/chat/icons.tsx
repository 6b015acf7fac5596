import { Icon } from '../controls/Icon';

export { PlusIcon } from '../controls/Icon';

// Icons of the composer and the attachment chip.

export function WandIcon() {
  return (
    <Icon size={16} strokeWidth={2.6}>
      <path d="M4 20 11 13" />
      <g fill="currentColor" stroke="none">
        <path d="M17 2 18.3 5.7 22 7 18.3 8.3 17 12 15.7 8.3 12 7 15.7 5.7Z" />
        <path d="M11.5 2.5 12 3.7 13.2 4.2 12 4.7 11.5 5.9 11 4.7 9.8 4.2 11 3.7Z" />
        <circle cx="20.5" cy="12" r="1" />
      </g>
    </Icon>
  );
}

export function PaperPlaneIcon() {
  return (
    <Icon size={16} strokeWidth={2.2}>
      <path d="M22 2 11 13M22 2l-7 20-4-9-9-4 20-7z" />
    </Icon>
  );
}

export function CrossIcon() {
  return (
    <Icon size={12} strokeWidth={2.4}>
      <path d="M18 6 6 18M6 6l12 12" />
    </Icon>
  );
}
