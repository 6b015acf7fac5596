// The four settings fixed at build time. Defaults point at the local dev
// backend; a production build sets QUORVEL_* in the environment of `vite build`.
const env = import.meta.env;

export const backendUrl: string = env.QUORVEL_BACKEND_URL ?? 'http://127.0.0.1:54321';
export const backendAnonKey: string = env.QUORVEL_BACKEND_ANON_KEY ?? '';
export const authCallbackPageUrl: string =
  env.QUORVEL_AUTH_CALLBACK_PAGE_URL ?? `${backendUrl}/auth-callback.html?target=desktop`;
export const serviceWebsiteDomain: string = env.QUORVEL_SERVICE_WEBSITE_DOMAIN ?? 'quorvel.app';
