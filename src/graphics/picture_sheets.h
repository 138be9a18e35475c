// Picture sheets of the rule data, a game author's check of the composite
// tables: every background group rendered as its composite, or every sprite
// group's pictures drawn on one white screen-sized sheet, each saved as a BMP
// file named by its group header ("#NAME.BMP").
#pragma once

#include <string>
#include <vector>

#include "graphics/canvas.h"
#include "graphics/picture_names.h"
#include "graphics/picture_store.h"
#include "platform/files.h"

namespace velm {

struct Engine;

enum class SheetKind { kBackgrounds, kSprites };

// A 32-bit image as an uncompressed 24-bit bottom-up BMP file (alpha
// dropped). Empty for an image that is not a well-formed 32-bit image.
Bytes encodeBmp(const Image& image);

// The file name of a group header: the header in UTF-8 with "/" and "\"
// replaced by "_" (a header never reaches outside the folder), then ".BMP".
std::string sheetFileName(const std::string& cp932_header);

// Backgrounds: each line of the background list that begins with '#' is
// rendered as a composite (renderPictureByName) of width × height and saved.
// Sprites: the sprite list is walked in order on a white sheet; each part
// line ("name", or "name, x, y") is drawn at x, y plus an offset fixed by the
// group's first picture (centred, standing on the bottom edge); each header
// saves the group drawn so far under the current group's name and starts a
// new white sheet. A group that drew nothing writes no file.
// The paths written are appended to `written`; true = failed, with `error`.
bool writePictureSheets(PictureStore& store, Canvas& canvas, const PictureContext& context,
                        const RuleLists& rules, SheetKind kind, int width, int height,
                        const std::string& out_dir, std::vector<std::string>& written,
                        std::string& error);
// The same with the running engine's store, rule lists and screen size.
bool writePictureSheets(Engine& e, SheetKind kind, const std::string& out_dir,
                        std::vector<std::string>& written, std::string& error);

}  // namespace velm
