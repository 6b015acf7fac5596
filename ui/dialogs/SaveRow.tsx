export type SaveRowProps = {
  saving: boolean;
  /** Shows the "Saved" confirmation. */
  saved: boolean;
  onSave: () => void;
};

/** The Save button that ends a dialog's form, with its confirmation. */
export function SaveRow({ saving, saved, onSave }: SaveRowProps) {
  return (
    <div className="modal-save-row">
      <button type="button" onClick={onSave} disabled={saving}>
        {saving ? 'Saving...' : 'Save'}
      </button>
      {saved && <span className="save-confirm">Saved</span>}
    </div>
  );
}
