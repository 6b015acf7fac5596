// Real keyboard and pointer input through xdotool (XTEST), and window
// lookups on the test display.
import { execFile } from 'node:child_process';

export function xdotool(...args: string[]): Promise<string> {
  return new Promise((resolve, reject) => {
    execFile('xdotool', args, { timeout: 15_000 }, (error, stdout, stderr) => {
      if (error) reject(new Error(`xdotool ${args.join(' ')} failed: ${stderr.trim() || error.message}`));
      else resolve(stdout);
    });
  });
}

/** Visible top-level windows whose title matches the regular expression. */
export async function findWindows(titleRegex: string): Promise<string[]> {
  try {
    const out = await xdotool('search', '--onlyvisible', '--name', titleRegex);
    return out.split('\n').filter(Boolean);
  } catch {
    return []; // xdotool exits 1 when nothing matches
  }
}

/** Visible windows of the process with `pid`. */
export async function windowsOfPid(pid: number): Promise<string[]> {
  try {
    const out = await xdotool('search', '--onlyvisible', '--pid', String(pid));
    return out.split('\n').filter(Boolean);
  } catch {
    return [];
  }
}

export type Geometry = { x: number; y: number; width: number; height: number };

export async function windowGeometry(window: string): Promise<Geometry> {
  const out = await xdotool('getwindowgeometry', '--shell', window);
  const field = (name: string) => Number(/^(\w+)=(-?\d+)$/m.exec(out.split('\n').find((l) => l.startsWith(`${name}=`)) ?? '')?.[2]);
  return { x: field('X'), y: field('Y'), width: field('WIDTH'), height: field('HEIGHT') };
}

export async function focusWindow(window: string): Promise<void> {
  await xdotool('windowfocus', '--sync', window);
}

/** Presses a key combination such as "ctrl+shift+z" in the focused window. */
export async function key(combo: string): Promise<void> {
  await xdotool('key', '--clearmodifiers', combo);
}

export async function typeText(text: string): Promise<void> {
  await xdotool('type', '--clearmodifiers', '--delay', '15', '--', text);
}

export async function pointerAt(): Promise<{ x: number; y: number }> {
  const out = await xdotool('getmouselocation', '--shell');
  return { x: Number(/^X=(\d+)/m.exec(out)?.[1]), y: Number(/^Y=(\d+)/m.exec(out)?.[1]) };
}

export async function clickAt(x: number, y: number): Promise<void> {
  const target = { x: Math.round(x), y: Math.round(y) };
  const now = await pointerAt();
  // `mousemove --sync` waits for a motion event, which never comes when the
  // pointer already sits on the target.
  if (now.x !== target.x || now.y !== target.y) {
    await xdotool('mousemove', '--sync', String(target.x), String(target.y));
  }
  await xdotool('click', '1');
}
