import { fireEvent, render, screen } from '@testing-library/react';
import { AnimatePresence } from 'motion/react';
import { useState } from 'react';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { advance, stopMotionClock, useMotionClock } from '../animation/test_clock';
import { ModalFrame } from './ModalFrame';
import { SaveRow } from './SaveRow';

beforeEach(useMotionClock);
afterEach(stopMotionClock);

function Dialog({ onClose }: { onClose: () => void }) {
  return (
    <ModalFrame
      title="Helper"
      titleExtra={<span className="category-tag">Writing</span>}
      panelClassName="settings-modal"
      beforeBody={<nav data-testid="tabs">tabs</nav>}
      afterPanel={<div data-testid="over">over</div>}
      onClose={onClose}
    >
      <p data-testid="content">Body text</p>
    </ModalFrame>
  );
}

/** A parent that removes the dialog on close, as the real callers do. */
function Host({ onClose }: { onClose: () => void }) {
  const [open, setOpen] = useState(true);
  return (
    <AnimatePresence>
      {open && (
        <Dialog
          onClose={() => {
            onClose();
            setOpen(false);
          }}
        />
      )}
    </AnimatePresence>
  );
}

describe('ModalFrame', () => {
  test('is built as backdrop > panel > header, extra content, body', () => {
    const { container } = render(<Host onClose={() => {}} />);
    const backdrop = container.firstElementChild!;
    expect(backdrop.className).toBe('modal-backdrop');
    const [panel, over] = [...backdrop.children];
    expect(panel.className).toBe('assistant-modal settings-modal');
    expect(over).toBe(screen.getByTestId('over'));
    const [header, tabs, body] = [...panel.children];
    expect(header.tagName).toBe('HEADER');
    expect(header.className).toBe('assistant-modal-header');
    expect(header.querySelector('h2')!.textContent).toBe('Helper');
    expect(header.querySelector('h2 + .category-tag')).not.toBeNull();
    expect(tabs).toBe(screen.getByTestId('tabs'));
    expect(body.className).toBe('assistant-modal-body');
    const close = screen.getByRole('button', { name: 'Close' });
    expect(close.className).toBe('modal-close');
    expect(close.textContent).toBe('');
    expect(close.querySelector('path')!.getAttribute('d')).toBe('M18 6 6 18M6 6l12 12');
  });

  test.each([
    { target: 'backdrop', closes: 1 },
    { target: 'close button', closes: 1 },
    { target: 'panel', closes: 0 },
    { target: 'header', closes: 0 },
    { target: 'title', closes: 0 },
    { target: 'tabs', closes: 0 },
    { target: 'body', closes: 0 },
    { target: 'content', closes: 0 },
  ])('a click on the $target closes it $closes time(s)', ({ target, closes }) => {
    const onClose = vi.fn();
    const { container } = render(<Dialog onClose={onClose} />);
    const q = (s: string) => container.querySelector(s)!;
    const targets: Record<string, Element> = {
      backdrop: q('.modal-backdrop'),
      'close button': screen.getByRole('button', { name: 'Close' }),
      panel: q('.assistant-modal'),
      header: q('.assistant-modal-header'),
      title: q('h2'),
      tabs: screen.getByTestId('tabs'),
      body: q('.assistant-modal-body'),
      content: screen.getByTestId('content'),
    };
    fireEvent.click(targets[target]);
    expect(onClose).toHaveBeenCalledTimes(closes);
  });

  test('plays its exit for 0.3 s before it is removed; a second close meanwhile does nothing', async () => {
    const onClose = vi.fn();
    const { container } = render(<Host onClose={onClose} />);
    await advance(400);
    fireEvent.click(container.querySelector('.modal-backdrop')!);
    await advance(150);
    const panel = container.querySelector('.assistant-modal') as HTMLElement;
    expect(panel).not.toBeNull();
    expect(Number(panel.style.opacity)).toBeLessThan(1);
    fireEvent.click(container.querySelector('.modal-backdrop')!);
    fireEvent.click(screen.getByRole('button', { name: 'Close' }));
    await advance(100);
    expect(container.querySelector('.modal-backdrop')).not.toBeNull(); // the backdrop fades for 0.3 s
    await advance(150);
    expect(container.querySelector('.modal-backdrop')).toBeNull();
    expect(onClose).toHaveBeenCalledTimes(1);
  });

  test('the panel rises in 0.22 s while the backdrop fades in', async () => {
    const { container } = render(<Host onClose={() => {}} />);
    const panel = container.querySelector('.assistant-modal') as HTMLElement;
    const backdrop = container.querySelector('.modal-backdrop') as HTMLElement;
    await advance(100);
    expect(panel.style.transform).toMatch(/translateY\([\d.]+px\)/);
    await advance(140);
    expect(panel.style.transform).toBe('none');
    expect(Number(backdrop.style.opacity)).toBeLessThan(1);
    await advance(100);
    expect(Number(backdrop.style.opacity)).toBe(1);
  });
});

describe('SaveRow', () => {
  test.each([
    { saving: false, saved: false, button: 'Save', disabled: false, confirm: null },
    { saving: true, saved: false, button: 'Saving...', disabled: true, confirm: null },
    { saving: false, saved: true, button: 'Save', disabled: false, confirm: 'Saved' },
  ])('saving $saving, saved $saved', ({ saving, saved, button, disabled, confirm }) => {
    const onSave = vi.fn();
    const { container } = render(<SaveRow saving={saving} saved={saved} onSave={onSave} />);
    const row = container.querySelector('.modal-save-row')!;
    const btn = row.querySelector('button')!;
    expect([btn.textContent, btn.disabled]).toEqual([button, disabled]);
    expect(row.querySelector('.save-confirm')?.textContent ?? null).toBe(confirm);
    fireEvent.click(btn);
    expect(onSave).toHaveBeenCalledTimes(disabled ? 0 : 1);
  });
});
