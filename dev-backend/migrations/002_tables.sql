-- The six tables the client reaches through the table interface. Identifiers
-- are UUID texts and creation times are ISO texts with microseconds, made by
-- the server; the rules on who sees which rows live in the server's code.
CREATE TABLE profiles (
  id TEXT PRIMARY KEY NOT NULL,
  plan TEXT DEFAULT 'free',
  billing_cycle TEXT,
  full_name TEXT
);

CREATE TABLE assistants (
  id TEXT PRIMARY KEY NOT NULL,
  name TEXT NOT NULL,
  purpose TEXT,
  category TEXT,
  role TEXT,
  personality TEXT,
  context TEXT,
  owner_id TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'draft',
  created_at TEXT NOT NULL
);
CREATE INDEX assistants_owner ON assistants (owner_id, created_at);

-- No foreign key to assistants: an entry outlives a deleted assistant and
-- then embeds as null.
CREATE TABLE workforce_items (
  id TEXT PRIMARY KEY NOT NULL,
  user_id TEXT NOT NULL,
  assistant_id TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE INDEX workforce_items_user ON workforce_items (user_id);
CREATE INDEX workforce_items_assistant ON workforce_items (assistant_id);

-- Tasks keep their assistant_id when the assistant is deleted.
CREATE TABLE tasks (
  id TEXT PRIMARY KEY NOT NULL,
  user_id TEXT NOT NULL,
  assistant_id TEXT,
  title TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'submitted',
  output TEXT,
  created_at TEXT NOT NULL
);
CREATE INDEX tasks_user ON tasks (user_id, created_at);
CREATE INDEX tasks_status ON tasks (status);

CREATE TABLE quorvnest_chats (
  id TEXT PRIMARY KEY NOT NULL,
  user_id TEXT NOT NULL,
  title TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE INDEX quorvnest_chats_user ON quorvnest_chats (user_id, created_at);

CREATE TABLE quorvnest_messages (
  id TEXT PRIMARY KEY NOT NULL,
  chat_id TEXT NOT NULL,
  role TEXT NOT NULL CONSTRAINT quorvnest_messages_role_check CHECK (role IN ('user', 'assistant')),
  content TEXT NOT NULL,
  created_at TEXT NOT NULL
);
CREATE INDEX quorvnest_messages_chat ON quorvnest_messages (chat_id, created_at);

-- Deleting a chat deletes its messages, whether or not foreign keys are on.
CREATE TRIGGER quorvnest_chats_delete_messages AFTER DELETE ON quorvnest_chats
BEGIN
  DELETE FROM quorvnest_messages WHERE chat_id = OLD.id;
END;
