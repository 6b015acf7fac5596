// Rows of the six tables as the screens use them. Identifiers are opaque
// texts, only compared and passed back; `created_at` is only ordered by.
// Reads select a subset of columns, so members a read doesn't ask for are
// optional here.

export interface Profile {
  id?: string;
  plan: string | null;
  billing_cycle: string | null;
  full_name: string | null;
}

export interface Assistant {
  id: string;
  name: string;
  purpose: string | null;
  category: string | null;
  role: string | null;
  personality: string | null;
  context: string | null;
  owner_id: string;
  status?: string;
  created_at?: string;
}

// The service embeds the referenced assistant under the name `assistants`;
// it is null once that assistant has been deleted.
export interface WorkforceItem {
  user_id?: string;
  assistants: Assistant | null;
}

export interface Task {
  id: string;
  user_id?: string;
  assistant_id: string;
  title: string;
  status: string;
  output: string | null;
  created_at: string;
}

export interface Chat {
  id: string;
  user_id?: string;
  title: string;
  created_at?: string;
}

export type ChatRole = 'user' | 'assistant';

export interface ChatMessage {
  chat_id?: string;
  role: ChatRole;
  content: string;
  created_at?: string;
}

// The editable text fields of an assistant; null clears a field.
export interface AssistantSettings {
  name: string | null;
  role: string | null;
  personality: string | null;
  purpose: string | null;
  category: string | null;
}
