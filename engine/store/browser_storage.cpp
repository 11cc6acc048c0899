// The store's side of the browser's copy; see browser_storage.h.
#include "engine/store/browser_storage.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

EM_JS(void, putt_keep_in_browser_storage, (), {
  if (Module.puttStorage) Module.puttStorage.save();
});
#endif

namespace engine {

void keepInBrowserStorage() {
#ifdef __EMSCRIPTEN__
  putt_keep_in_browser_storage();
#endif
}

}  // namespace engine
