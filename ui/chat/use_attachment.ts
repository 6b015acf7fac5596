import { useCallback, useEffect, useRef, useState } from 'react';

export type Attachment = {
  file: File | null;
  /** Temporary address of the picked image; released when it changes or the owner goes away. */
  previewUrl: string | null;
  fileInputRef: React.RefObject<HTMLInputElement | null>;
  pick: (files: FileList | null) => void;
  drop: () => void;
};

/** The one image a composer may carry; only its name ever travels. */
export function useAttachment(): Attachment {
  const [file, setFile] = useState<File | null>(null);
  const [previewUrl, setPreviewUrl] = useState<string | null>(null);
  const fileInputRef = useRef<HTMLInputElement | null>(null);

  useEffect(() => {
    if (!file) {
      setPreviewUrl(null);
      return;
    }
    const url = URL.createObjectURL(file);
    setPreviewUrl(url);
    return () => URL.revokeObjectURL(url);
  }, [file]);

  const drop = useCallback(() => {
    setFile(null);
    // Cleared so that picking the same file again reports a change.
    if (fileInputRef.current) fileInputRef.current.value = '';
  }, []);

  const pick = useCallback(
    (files: FileList | null) => {
      const chosen = files?.[0] ?? null;
      if (chosen && !chosen.type.startsWith('image/')) {
        drop();
        return;
      }
      setFile(chosen);
    },
    [drop],
  );

  return { file, previewUrl: file ? previewUrl : null, fileInputRef, pick, drop };
}
