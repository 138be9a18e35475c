// The gallery is not built yet: nothing is marked or opened, and its view,
// when shown, draws nothing and takes clicks.
#include "screens/gallery.h"

#include "engine/engine.h"

namespace velm {

namespace {

void viewTrack(Engine&) {}
Routed viewClick(Engine&, int&) { return Routed::kTaken; }
// The gallery handles the wheel itself and reports it as not used.
Routed viewWheel(Engine&) { return Routed::kRefused; }
void drawView(Engine&, PixelView) {}
void rebuildView(Engine&) {}

}  // namespace

void initGallery(Engine&) {}
void markPictureSeen(Engine&, const std::string&) {}
void openView(Engine&, int) {}
void closeView(Engine&) {}
void endRecollection(Engine&) {}

const ScreenOps kGalleryScreen{
    .name = "gallery",
    .track = viewTrack,
    .click = viewClick,
    .wheel = viewWheel,
    .draw = drawView,
    .rebuild = rebuildView,
    .close = closeView,
};

}  // namespace velm
