import { useCallback, useEffect, useRef, useState, type RefObject } from 'react';
import type { BackendClient } from '../../backend/client';
import { refinePrompt } from '../../backend/assistant_reply';

/**
 * Rewrites the draft into a clearer prompt. The draft stays editable by the
 * caller meanwhile (a send may take it); the refined text replaces whatever
 * the draft is when the answer comes.
 */
export function useRefine(
  client: BackendClient,
  draft: string,
  setDraft: (text: string) => void,
  sending: boolean,
  fieldRef: RefObject<HTMLInputElement | null>,
) {
  const [refining, setRefining] = useState(false);
  const running = useRef(false);
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  const refine = useCallback(async () => {
    const prompt = draft.trim();
    if (prompt === '' || running.current || sending) return;
    running.current = true;
    fieldRef.current?.blur();
    setRefining(true);
    const answer = await refinePrompt(client, prompt);
    running.current = false;
    if (answer.error !== null) console.error('prompt refine failed', answer.error);
    if (!mounted.current) return;
    if (answer.error === null) setDraft(answer.text);
    setRefining(false);
  }, [client, draft, setDraft, sending, fieldRef]);

  return { refining, refine };
}
