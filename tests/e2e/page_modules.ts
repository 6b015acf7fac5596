// Compiles a UI module into a script that can run in the app's page, so
// end-to-end tests can call the UI's real code (e.g. the host bridge
// wrappers) through WebDriver. The module's exports land on window[name].
import { build } from 'vite';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
const cache = new Map<string, Promise<string>>();

export function pageScript(entry: string, name: string): Promise<string> {
  const key = `${entry}\0${name}`;
  let script = cache.get(key);
  if (!script) {
    script = compile(resolve(repoRoot, entry), name);
    cache.set(key, script);
  }
  return script;
}

async function compile(entry: string, name: string): Promise<string> {
  const result = await build({
    configFile: false,
    root: repoRoot,
    logLevel: 'silent',
    build: {
      write: false,
      minify: false,
      lib: { entry, name, formats: ['iife'], fileName: () => 'page.js' },
    },
  });
  const outputs = Array.isArray(result) ? result : [result];
  for (const output of outputs) {
    if (!('output' in output)) continue;
    for (const chunk of output.output) {
      if (chunk.type === 'chunk') return chunk.code;
    }
  }
  throw new Error(`compiling ${entry} produced no script`);
}
