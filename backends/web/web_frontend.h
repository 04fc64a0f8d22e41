// The browser front end: the SDL window front end on the page's canvas (WebGL through SDL's GLES2 renderer),
// plus what only a page has: pause and resume when the page is hidden and shown, the data folder kept in the
// browser's IndexedDB (synced whenever a file in it changed, and at once when the page is hidden), and the
// open-URL facility as a new tab for allowed addresses.
#pragma once

#include <memory>
#include <string>

#include "engine/platform/frontend.h"
#include "engine/platform/open_url.h"

namespace engine::sdl {
class WindowFrontend;
}

namespace engine::web {

// Mounts the browser's IndexedDB at `dir` and loads what it holds; `ready` runs once the files are there.
void MountPersistentData(const std::string& dir, void (*ready)());
// Writes changed preferences and copies the data folder into IndexedDB when any file in it changed since the
// last copy (or always, with force). Cheap when nothing changed.
void PersistData(bool force = false);
// How many copies into IndexedDB have finished (the page's test waits on it).
int PersistedCount();

class WebFrontend final : public Frontend {
public:
    static std::unique_ptr<WebFrontend> Open(const FrontendOptions& options);
    ~WebFrontend() override;

    bool PollEvents() override;
    void Present(World& world) override;
    bool Screenshot(const std::string& path) override;
    bool Headless() const override { return false; }

private:
    WebFrontend() = default;
    std::unique_ptr<sdl::WindowFrontend> window_;
};

// Opens allowed web links in a new tab (no opener, no referrer); other schemes are logged only.
class WebUrlOpener : public UrlOpener {
public:
    void Open(const std::string& url) override;
};

} // namespace engine::web
