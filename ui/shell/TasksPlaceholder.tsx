// The tasks tab's content until the tasks view is built: an empty main area.
export function TasksPlaceholder() {
  return <div className="tasks-placeholder" />;
}
