// The browser's copy of the store. In the browser the data folder (/data) is a file system in
// memory that the page loads from its own storage (IndexedDB) before the game starts and
// copies back there after every change, so saved data survives a reload and a closed tab.
// browser_storage.js mounts and loads it; this header is the store's side. Outside the
// browser the store's file is on disk already and these calls do nothing.
#pragma once

namespace engine {

// Has the page copy the data folder into its storage soon. A change made while a copy is
// under way is copied once that one is done; the page also copies when it is hidden or closed.
void keepInBrowserStorage();

}  // namespace engine
