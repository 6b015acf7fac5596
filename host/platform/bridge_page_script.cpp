/*
 * Holds the message handler's name and the page script as string constants. The script installs
 * window.__quorvelBridge once per page, skipping itself if the bridge already exists, and makes
 * the bridge frozen and non-configurable. invoke posts JSON text {cmd, args} to the handler,
 * parses a string reply as JSON and turns a rejection into a HostError. Callbacks live in a table
 * keyed by random 32-bit ids, and ids are redrawn until one is unused; runCallback drops one-shot
 * entries before calling them.
 */
#include "platform/bridge_page_script.h"

namespace quorvel {

// The script looks up messageHandlers.quorvel by a literal, not through this constant, so the two
// must be changed together.
const char* const kBridgeHandlerName = "quorvel";

const char* const kBridgePageScript = R"js(
(() => {
  'use strict';
  if (window.__quorvelBridge) return;
  const handler = window.webkit && window.webkit.messageHandlers &&
    window.webkit.messageHandlers.quorvel;

  // String(error) gives the host's text as it is, so callers can show or
  // compare it without unwrapping.
  class HostError extends Error {
    constructor(message) { super(message); this.name = 'HostError'; }
    toString() { return this.message; }
  }

  const callbacks = new Map();
  const ids = new Uint32Array(1);

  function transformCallback(fn, once = false) {
    let id;
    do { crypto.getRandomValues(ids); id = ids[0]; } while (callbacks.has(id));
    callbacks.set(id, { fn, once });
    return id;
  }

  function unregisterCallback(id) { callbacks.delete(id); }

  function runCallback(id, value) {
    const entry = callbacks.get(id);
    if (!entry) return;
    if (entry.once) callbacks.delete(id);
    entry.fn(value);
  }

  async function invoke(cmd, args = {}) {
    if (!handler) throw new HostError('The host bridge is not available');
    let reply;
    try {
      reply = await handler.postMessage(JSON.stringify({ cmd, args }));
    } catch (error) {
      throw new HostError(typeof error === 'string' ? error
        : (error && typeof error.message === 'string') ? error.message : String(error));
    }
    return typeof reply === 'string' ? JSON.parse(reply) : null;
  }

  Object.defineProperty(window, '__quorvelBridge', {
    value: Object.freeze({ invoke, transformCallback, unregisterCallback, runCallback, HostError }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
)js";

}  // namespace quorvel
