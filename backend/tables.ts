// The table operations the screens use, one per use, each a fixed request.
// Every operation resolves with data or an error value; none rejects.
import { deleteRows, insertRow, readRows, updateRows, type RestConnection, type Result } from './rest';
import type { Assistant, AssistantSettings, Chat, ChatMessage, ChatRole, Profile, Task, WorkforceItem } from './rows';

export type { Result } from './rest';

const ASSISTANT_COLUMNS = 'id,name,purpose,category,role,personality,context,owner_id';

type Nothing = Result<null>;

function nothing(result: Result<unknown>): Nothing {
  return result.error ? result : { data: null, error: null };
}

// The layer has already checked the shape the request promised.
function rows<T>(result: Result<unknown>): Result<T[]> {
  return result as Result<T[]>;
}

function oneRow<T>(result: Result<unknown>): Result<T> {
  return result as Result<T>;
}

export async function loadProfile(client: RestConnection, userId: string): Promise<Result<Profile>> {
  const result = await readRows(client, {
    table: 'profiles',
    columns: 'plan,billing_cycle,full_name',
    filters: [['id', userId]],
    single: true,
  });
  return oneRow<Profile>(result);
}

export async function listOwnedAssistants(client: RestConnection, userId: string): Promise<Result<Assistant[]>> {
  return rows<Assistant>(
    await readRows(client, {
      table: 'assistants',
      columns: `${ASSISTANT_COLUMNS},status`,
      filters: [['owner_id', userId]],
      order: { column: 'created_at', ascending: false },
    }),
  );
}

export async function updateAssistantKnowledge(client: RestConnection, assistantId: string, context: string | null): Promise<Nothing> {
  return nothing(await updateRows(client, 'assistants', { context }, [['id', assistantId]]));
}

export async function updateAssistantSettings(client: RestConnection, assistantId: string, fields: AssistantSettings): Promise<Nothing> {
  // Member order on the wire is fixed, whatever order the caller built `fields` in.
  const { name, role, personality, purpose, category } = fields;
  return nothing(await updateRows(client, 'assistants', { name, role, personality, purpose, category }, [['id', assistantId]]));
}

export async function deleteAssistant(client: RestConnection, assistantId: string): Promise<Nothing> {
  return nothing(await deleteRows(client, 'assistants', [['id', assistantId]]));
}

export async function listWorkforceAssistants(client: RestConnection, userId: string): Promise<Result<Assistant[]>> {
  const result = rows<WorkforceItem>(
    await readRows(client, {
      table: 'workforce_items',
      columns: `assistants(${ASSISTANT_COLUMNS})`,
      filters: [['user_id', userId]],
    }),
  );
  if (result.error) return result;
  // An item whose assistant was deleted embeds null; it has nothing to show.
  const assistants = result.data.map((item) => item?.assistants ?? null).filter((a): a is Assistant => a !== null);
  return { data: assistants, error: null };
}

export async function listRecentTasks(client: RestConnection, userId: string): Promise<Result<Task[]>> {
  return rows<Task>(
    await readRows(client, {
      table: 'tasks',
      columns: 'id,title,status,output,assistant_id,created_at',
      filters: [['user_id', userId]],
      order: { column: 'created_at', ascending: false },
      limit: 50,
    }),
  );
}

export async function createTask(client: RestConnection, userId: string, assistantId: string, title: string): Promise<Nothing> {
  return nothing(await insertRow(client, 'tasks', { user_id: userId, assistant_id: assistantId, title }, false));
}

export async function deleteTask(client: RestConnection, taskId: string): Promise<Nothing> {
  return nothing(await deleteRows(client, 'tasks', [['id', taskId]]));
}

// No user filter: the service only ever returns the signed-in user's chats.
export async function listChats(client: RestConnection): Promise<Result<Chat[]>> {
  return rows<Chat>(
    await readRows(client, {
      table: 'quorvnest_chats',
      columns: 'id,title,created_at',
      order: { column: 'created_at', ascending: false },
    }),
  );
}

export async function createChat(client: RestConnection, userId: string, title: string): Promise<Result<Chat>> {
  return oneRow<Chat>(await insertRow(client, 'quorvnest_chats', { user_id: userId, title }, true));
}

// The chat's messages are left to the service.
export async function deleteChat(client: RestConnection, chatId: string): Promise<Nothing> {
  return nothing(await deleteRows(client, 'quorvnest_chats', [['id', chatId]]));
}

export async function listChatMessages(client: RestConnection, chatId: string): Promise<Result<ChatMessage[]>> {
  return rows<ChatMessage>(
    await readRows(client, {
      table: 'quorvnest_messages',
      columns: 'role,content',
      filters: [['chat_id', chatId]],
      order: { column: 'created_at', ascending: true },
    }),
  );
}

export async function addChatMessage(client: RestConnection, chatId: string, role: ChatRole, content: string): Promise<Nothing> {
  return nothing(await insertRow(client, 'quorvnest_messages', { chat_id: chatId, role, content }, false));
}
