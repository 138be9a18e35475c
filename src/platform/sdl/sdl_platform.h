// The SDL2 platform: a real window, input, and the menu strip drawn above the
// picture in windowed mode.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace velm {

// How the window is drawn. Gpu: SDL's accelerated renderer (OpenGL and the
// like). Software: the window's own surface, filled on the processor, of
// which only the changed rows go to the display. Auto: Software where an
// accelerated renderer would itself run on the processor, else Gpu.
enum class RendererChoice { Auto, Gpu, Software };

// "auto", "gpu" or "software"; false for anything else.
bool parseRendererChoice(std::string_view text, RendererChoice& out);

// Whether an OpenGL driver on this machine would draw on the processor,
// judged without loading it: LIBGL_ALWAYS_SOFTWARE set, GALLIUM_DRIVER
// naming llvmpipe, softpipe or swrast, or no GPU device node at all (no
// /dev/dri/renderD* or card*, no /dev/nvidia*). `dev` is the folder of
// device nodes ("/dev" but in tests).
bool openGlWouldBeSoftware(const std::string& dev = "/dev");

// Initialises SDL's video; nullptr (with `error` set) when no display can be
// opened. The audio device is opened on a worker thread meanwhile.
std::unique_ptr<Platform> createSdlPlatform(std::string& error,
                                            RendererChoice renderer = RendererChoice::Auto);

}  // namespace velm
