import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';
import { type AuthResult, GOOGLE_START_FAILED, signInWithEmail, signUpWithEmail, startGoogleSignIn } from '../../backend/auth_flows';
import { BackendError } from '../../backend/errors';
import { serviceWebsiteDomain } from '../config';
import { Providers, fakeClient, fakeHost, session } from '../root/test_fakes';
import { SignInScreen } from './SignInScreen';

vi.mock('../../backend/auth_flows', async (importOriginal) => ({
  ...(await importOriginal<typeof import('../../backend/auth_flows')>()),
  signInWithEmail: vi.fn(),
  signUpWithEmail: vi.fn(),
  startGoogleSignIn: vi.fn(),
}));

const signIn = vi.mocked(signInWithEmail);
const signUp = vi.mocked(signUpWithEmail);
const google = vi.mocked(startGoogleSignIn);

/** A promise the test settles. */
function pending<T>() {
  let settle!: (value: T) => void;
  let fail!: (error: unknown) => void;
  const promise = new Promise<T>((resolve, reject) => {
    settle = resolve;
    fail = reject;
  });
  return { promise, settle, fail };
}

const ok = (): AuthResult => ({ session: session('u1'), user: session('u1').user, error: null });
const refused = (message: string): AuthResult => ({ session: null, user: null, error: new BackendError('api', message, 400) });

beforeEach(() => {
  signIn.mockReset();
  signUp.mockReset();
  google.mockReset();
});
afterEach(cleanup);

function setup(oauthError: string | null = null) {
  const user = userEvent.setup();
  const view = render(
    <Providers client={fakeClient().client} host={fakeHost().host}>
      <SignInScreen oauthError={oauthError} />
    </Providers>,
  );
  const email = screen.getByLabelText('Email') as HTMLInputElement;
  const password = screen.getByLabelText('Password') as HTMLInputElement;
  const submit = () => view.container.querySelector('button[type="submit"]') as HTMLButtonElement;
  const googleButton = () => view.container.querySelector('.oauth-btn') as HTMLButtonElement;
  const lines = () => ({
    error: view.container.querySelector('form .auth-error')?.textContent ?? null,
    info: view.container.querySelector('form .auth-info')?.textContent ?? null,
  });
  async function fill(address: string, secret: string) {
    await user.type(email, address);
    await user.type(password, secret);
  }
  return { user, view, email, password, submit, googleButton, lines, fill };
}

describe('SignInScreen', () => {
  test('shows the card with its texts, the mascot and the six scattered pictures', () => {
    const t = setup();
    const card = t.view.container.querySelector('.auth-screen > .auth-card')!;
    expect(card.querySelector('.auth-card-head > .ghost-mark')).not.toBeNull();
    expect(card.querySelector('.auth-card-head > h1')!.textContent).toBe('Quorvel');
    expect(card.querySelector('.auth-subtitle')!.textContent).toBe(`Sign in with your ${serviceWebsiteDomain} account.`);
    expect(card.querySelector('.auth-error')).toBeNull();
    expect(t.googleButton().textContent).toBe('Continue with Google');
    expect(t.googleButton().type).toBe('button');
    expect(t.googleButton().querySelectorAll('svg path')).toHaveLength(4);
    expect(card.querySelector('.oauth-divider')!.textContent).toBe('or');
    expect(t.submit().textContent).toBe('Sign In');
    expect(card.querySelector('.auth-switch')!.textContent).toBe('Need an account? Sign up');
    const field = t.view.container.querySelector('.ghost-field')!;
    expect(field.getAttribute('aria-hidden')).toBe('true');
    expect(field.querySelectorAll('.ghost-field-item-wrap > img.ghost-field-item[alt=""]')).toHaveLength(6);
  });

  test.each([
    { mode: 'signin', password: 'current-password' },
    { mode: 'signup', password: 'new-password' },
  ])('hands the platform its validation rules ($mode)', async ({ mode, password: hint }) => {
    const t = setup();
    if (mode === 'signup') await t.user.click(screen.getByText('Need an account? Sign up'));
    const rules = (input: HTMLInputElement) => [input.type, input.required, input.autocomplete, input.minLength];
    expect(rules(t.email)).toEqual(['email', true, 'email', -1]);
    expect(rules(t.password)).toEqual(['password', true, hint, 6]);
  });

  test.each([
    { name: 'empty fields', email: '', password: '' },
    { name: 'a malformed address', email: 'not-an-address', password: 'secret1' },
    { name: 'no password', email: 'a@example.com', password: '' },
  ])('sends nothing with $name', async ({ email, password }) => {
    const t = setup();
    if (email) await t.user.type(t.email, email);
    if (password) await t.user.type(t.password, password);
    await t.user.click(t.submit());
    expect(signIn).not.toHaveBeenCalled();
    expect(t.lines()).toEqual({ error: null, info: null });
  });

  test('signs in with the fields exactly as typed', async () => {
    signIn.mockResolvedValue(ok());
    const t = setup();
    await t.fill('a@example.com', ' secret 1 ');
    await t.user.type(t.password, '{Enter}');
    expect(signIn).toHaveBeenCalledTimes(1);
    expect(signIn.mock.calls[0].slice(1)).toEqual(['a@example.com', ' secret 1 ']);
    expect(t.lines()).toEqual({ error: null, info: null });
  });

  test.each([
    { name: 'a refusal shows its message', outcome: () => Promise.resolve(refused('Invalid login credentials')), shown: 'Invalid login credentials' },
    { name: 'an exception shows a fixed text', outcome: () => Promise.reject(new TypeError('boom')), shown: 'Something went wrong.' },
  ])('sign-in: $name', async ({ outcome, shown }) => {
    signIn.mockImplementation(outcome);
    const t = setup();
    await t.fill('a@example.com', 'secret1');
    await t.user.click(t.submit());
    expect(t.lines()).toEqual({ error: shown, info: null });
    expect(t.submit().textContent).toBe('Sign In');
    expect(t.submit().disabled).toBe(false);
  });

  test('sign-up that needs confirmation: green line, mode and fields kept', async () => {
    signUp.mockResolvedValue({ session: null, user: session('u1').user, error: null });
    const t = setup();
    await t.user.click(screen.getByText('Need an account? Sign up'));
    await t.fill('new@example.com', 'secret1');
    await t.user.click(t.submit());
    expect(signUp.mock.calls[0].slice(1)).toEqual(['new@example.com', 'secret1']);
    expect(signIn).not.toHaveBeenCalled();
    expect(t.lines()).toEqual({ error: null, info: 'Account created. Check your email to confirm, then sign in.' });
    expect(t.submit().textContent).toBe('Create Account');
    expect(screen.getByText('Already have an account? Sign in')).toBeInTheDocument();
    expect([t.email.value, t.password.value]).toEqual(['new@example.com', 'secret1']);
    // The error line comes before the info line, both under the password field.
    signUp.mockResolvedValue(refused('User already registered'));
    await t.user.click(t.submit());
    expect(t.lines()).toEqual({ error: 'User already registered', info: null });
  });

  test('switching mode clears both lines and keeps the fields and the callback error', async () => {
    signUp.mockResolvedValueOnce({ session: null, user: session('u1').user, error: null });
    signUp.mockResolvedValueOnce(refused('Password is too weak'));
    const t = setup('access_denied');
    await t.user.click(screen.getByText('Need an account? Sign up'));
    await t.fill('a@example.com', 'secret1');
    await t.user.click(t.submit());
    expect(t.lines().info).not.toBeNull();
    await t.user.click(screen.getByText('Already have an account? Sign in'));
    expect(t.lines()).toEqual({ error: null, info: null });
    await t.user.click(screen.getByText('Need an account? Sign up'));
    await t.user.click(t.submit());
    expect(t.lines().error).toBe('Password is too weak');
    await t.user.click(screen.getByText('Already have an account? Sign in'));
    expect(t.lines()).toEqual({ error: null, info: null });
    expect([t.email.value, t.password.value]).toEqual(['a@example.com', 'secret1']);
    expect(t.googleButton().previousElementSibling!.textContent).toBe('access_denied');
  });

  test('while the form is in flight: Working..., disabled, and Google still usable, clearing the lines', async () => {
    const form = pending<AuthResult>();
    signIn.mockResolvedValueOnce(refused('Invalid login credentials')).mockReturnValueOnce(form.promise);
    google.mockResolvedValue(null);
    const t = setup();
    await t.fill('a@example.com', 'secret1');
    await t.user.click(t.submit());
    expect(t.lines().error).toBe('Invalid login credentials');
    await t.user.click(t.submit());
    expect([t.submit().textContent, t.submit().disabled]).toEqual(['Working...', true]);
    expect(t.lines().error).toBeNull();
    expect(t.email.disabled || t.password.disabled).toBe(false);
    expect(t.googleButton().disabled).toBe(false);
    await t.user.click(t.googleButton());
    expect(google).toHaveBeenCalledTimes(1);
    expect([t.submit().textContent, t.submit().disabled]).toEqual(['Working...', true]);
    await act(async () => form.settle(refused('Email not confirmed')));
    expect(t.lines().error).toBe('Email not confirmed');
    expect(t.submit().textContent).toBe('Sign In');
  });

  test.each([
    { name: 'the browser opens', outcome: () => Promise.resolve(null), error: 'Invalid login credentials' },
    { name: 'the service gives no address', outcome: () => Promise.resolve(GOOGLE_START_FAILED), error: GOOGLE_START_FAILED },
    { name: 'the host cannot open the browser', outcome: () => Promise.reject(new Error('no opener')), error: GOOGLE_START_FAILED },
  ])('Google: Opening browser... until $name; the form stays usable meanwhile', async ({ outcome, error }) => {
    const step = pending<string | null>();
    google.mockReturnValue(step.promise);
    signIn.mockResolvedValue(refused('Invalid login credentials'));
    const t = setup();
    await t.user.click(t.googleButton());
    expect([t.googleButton().textContent, t.googleButton().disabled]).toEqual(['Opening browser...', true]);
    expect(t.submit().disabled).toBe(false);
    await t.fill('a@example.com', 'secret1');
    await t.user.click(t.submit());
    expect(t.lines().error).toBe('Invalid login credentials');
    await act(async () => {
      outcome().then(step.settle, step.fail);
    });
    expect([t.googleButton().textContent, t.googleButton().disabled]).toEqual(['Continue with Google', false]);
    expect(t.lines()).toEqual({ error, info: null });
  });

  test('a step that ends after the screen is gone does nothing', async () => {
    const step = pending<AuthResult>();
    signIn.mockReturnValue(step.promise);
    const t = setup();
    await t.fill('a@example.com', 'secret1');
    fireEvent.submit(t.submit().form!);
    t.view.unmount();
    await act(async () => step.settle(refused('late')));
    expect(document.body.textContent).toBe('');
  });
});
