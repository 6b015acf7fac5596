import { Icon } from '../controls/Icon';

export function CloseIcon() {
  return (
    <Icon size={18} strokeWidth={2.2}>
      <path d="M18 6 6 18M6 6l12 12" />
    </Icon>
  );
}
