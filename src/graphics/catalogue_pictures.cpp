#include "graphics/catalogue_pictures.h"

#include <utility>

#include "engine/damage_report.h"
#include "engine/engine.h"

namespace velm {

std::optional<Image> imageFromPicture(Picture picture) {
  Image image;
  image.width = picture.width;
  image.height = picture.height;
  image.format = PixelFormat::kBgra32;
  image.pixels = std::move(picture.pixels);
  if (!wellFormed(image)) return std::nullopt;
  return image;
}

PictureLoader catalogueLoader(const ArchiveCatalogue& catalogue,
                              std::vector<std::string>& reports) {
  return [&catalogue, &reports](const std::string& name) -> std::optional<Image> {
    std::optional<Picture> picture = readPicture(catalogue, name, reports);
    if (!picture) return std::nullopt;
    return imageFromPicture(std::move(*picture));
  };
}

PictureLoader catalogueLoader(Engine& e) {
  return [&e](const std::string& name) -> std::optional<Image> {
    std::vector<std::string> reports;
    std::optional<Picture> picture = readPicture(e.archives, name, reports);
    reportDamage(e, reports);
    if (!picture) return std::nullopt;
    return imageFromPicture(std::move(*picture));
  };
}

}  // namespace velm
