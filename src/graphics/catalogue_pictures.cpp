/*
 * Turns archive catalogue entries into in-memory 32-bit images for the picture store. Both loaders
 * call readPicture and pass a decoded picture through imageFromPicture, which refuses any size
 * wellFormed rejects. The catalogue loader appends damage reports to the caller's vector. The
 * engine loader gathers them for each call and hands them to reportDamage; when a name yields
 * neither a picture nor a report, it may first add a script report, as the MissingPicture value
 * says.
 */
#include "graphics/catalogue_pictures.h"

#include <utility>

#include "engine/damage_report.h"
#include "engine/engine.h"
#include "script/interpreter/interpreter.h"

namespace velm {

std::optional<Image> imageFromPicture(Picture picture) {
  Image image;
  image.width = picture.width;
  image.height = picture.height;
  image.format = PixelFormat::kBgra32;
  // The pixels are moved before the check, so a refused picture's pixels are gone once nullopt is
  // returned.
  image.pixels = std::move(picture.pixels);
  if (!wellFormed(image)) return std::nullopt;
  return image;
}

PictureLoader catalogueLoader(const ArchiveCatalogue& catalogue,
                              std::vector<std::string>& reports) {
  // Both are captured by reference, so the returned loader reads the live catalogue and keeps
  // appending to the same vector on every call.
  return [&catalogue, &reports](const std::string& name) -> std::optional<Image> {
    std::optional<Picture> picture = readPicture(catalogue, name, reports);
    if (!picture) return std::nullopt;
    return imageFromPicture(std::move(*picture));
  };
}

PictureLoader catalogueLoader(Engine& e, MissingPicture missing) {
  return [&e, missing](const std::string& name) -> std::optional<Image> {
    // A fresh vector for each call: an empty one after readPicture is what marks the picture as
    // absent rather than damaged.
    std::vector<std::string> reports;
    std::optional<Picture> picture = readPicture(e.archives, name, reports);
    // A damaged picture is said as such; one that is nowhere is a script
    // report naming it.
    if (!picture && reports.empty() && missing == MissingPicture::kScriptReport) {
      reportScriptLine(e, "picture '" + name + "' not found");
    } else if (!picture && reports.empty() && missing == MissingPicture::kSystemReport) {
      reportScriptLine(e, "system picture '" + name + "' not found", false);
    }
    // The reports are passed on whether or not a picture came back, so damage found along the way
    // is reported even when the read succeeded.
    reportDamage(e, reports);
    if (!picture) return std::nullopt;
    return imageFromPicture(std::move(*picture));
  };
}

}  // namespace velm
