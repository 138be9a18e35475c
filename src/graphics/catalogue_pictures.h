// The picture store's loader over the archive catalogue: decodes pictures
// with readPicture and hands them over as in-memory images.
#pragma once

#include <string>
#include <vector>

#include "archive/catalogue.h"
#include "graphics/picture_store.h"

namespace velm {

struct Engine;

// A loader that reads from the catalogue; damaged entries are reported to
// `reports`. Both must outlive the loader.
PictureLoader catalogueLoader(const ArchiveCatalogue& catalogue, std::vector<std::string>& reports);

// What a loader says of a picture no archive holds: nothing (a picture the
// game may leave out), a report at the script's line ("picture 'NAME' not
// found"), or a report of its own ("system picture 'NAME' not found").
enum class MissingPicture { kQuiet, kScriptReport, kSystemReport };

// The engine's loader: damaged and refused pictures are reported once on
// stderr and in the engine's reports; missing ones as `missing` says.
PictureLoader catalogueLoader(Engine& e, MissingPicture missing = MissingPicture::kQuiet);

// A decoded archive picture as an in-memory image; nullopt when its size or
// pixel count is not one the engine draws.
std::optional<Image> imageFromPicture(Picture picture);

}  // namespace velm
