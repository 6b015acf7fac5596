#pragma once

namespace quorvel {

// The page-side half of the host bridge, injected at document start into
// the app's own pages. It defines `window.__quorvelBridge`:
//   invoke(cmd, args?)        -> Promise of the host's result; rejects with a
//                                HostError whose message (and String()) is the
//                                host's error text
//   transformCallback(fn, once?) -> random unsigned 32-bit callback id
//   unregisterCallback(id)
//   runCallback(id, value)    -> called by the host; unknown ids are ignored
//   HostError
// The message handler it posts to is named by kBridgeHandlerName.
extern const char* const kBridgePageScript;
extern const char* const kBridgeHandlerName;

}  // namespace quorvel
