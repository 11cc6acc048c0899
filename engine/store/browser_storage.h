// The browser's copy of the store. In the browser the data folder (/data) is a file system in
// memory that the page loads from its own storage (IndexedDB) before the game starts and
// copies back there after every change, so saved data survives a reload and a closed tab.
// browser_storage.js mounts and loads it; this header is the store's side. Outside the
// browser the store's file is on disk already and these calls do nothing.
#pragma once

namespace engine {

// Has the page write the data folder's files into its storage now: handed to the browser
// before this call returns, so a tab closed right after a save keeps it.
void keepInBrowserStorage();

}  // namespace engine
