// Renders the embedded font and flash frames the way the game draws them, so that the
// artwork can be judged by eye at the sizes a player sees:
//   text.png   sample text with accented letters in the three font sizes, bright and dim,
//              underlined, over the stone at half brightness; the 320x240 frame enlarged 2x
//   flash.png  the eight flash frames side by side, frame 0 on the left, enlarged 8x
// Everything goes through the game's own code: resource table, PNG loader, Font with its
// area-average rescale, tileTexture and the blend operations.
// Usage: asset_preview <output directory>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "imaging/compositing.h"
#include "imaging/font.h"
#include "imaging/image.h"
#include "platform/platform.h"
#include "platform/resources.h"
#include "resources/resource_ids.h"

namespace {

Image loadPicture(int id) {
  const platform::Resource resource = platform::findResource(id, platform::ResourceType::Picture);
  if (resource.data == nullptr) return Image();
  return Image(resource.data, resource.size);
}

// Each pixel becomes a factor x factor block; rows stay bottom-up.
Image enlarge(const Image& image, uint32_t factor) {
  const uint32_t width = image.width() * factor;
  const uint32_t height = image.height() * factor;
  const uint8_t channels = image.channels();
  Image large(width, height, channels, nullptr);
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      const uint8_t* from =
          image.samples() + ((y / factor) * image.width() + x / factor) * channels;
      std::memcpy(large.samples() + (static_cast<size_t>(y) * width + x) * channels, from,
                  channels);
    }
  }
  return large;
}

bool save(const Image& image, const std::string& path) {
  if (image.save(path.c_str())) return true;
  std::fprintf(stderr, "could not write %s\n", path.c_str());
  return false;
}

// Sample lines in code page 1250. "Zoë, Łukasz, Žluťoučký kůň": the lower-case accents and
// the stroke and caron capitals that stand tallest in the cell.
const char* const names = "Zo\xEB, \xA3ukasz, \x8Elu\x9Dou\xE8k\xFD k\xF9\xF2";
// "ĄĆĘŁŃÓŚŹŻ ąćęłńóśźż": ogoneks and acutes, which reach below and above the letters.
const char* const polish =
    "\xA5\xC6\xCA\xA3\xD1\xD3\x8C\x8F\xAF \xB9\xE6\xEA\xB3\xF1\xF3\x9C\x9F\xBF";
// Wide letters side by side (do neighbours touch?), digits and a typical status line.
const char* const status = "MWmw 0123456789 Level 10 Score 004711";

bool writeText(const std::string& directory) {
  const Image stone = loadPicture(resource::stone);
  const Image sheet = loadPicture(resource::fontSheet);
  if (stone.width() == 0 || sheet.width() == 0) {
    std::fprintf(stderr, "the stone or the font sheet is missing\n");
    return false;
  }
  // The three fonts as the game builds them: the sheet, then two area-average reductions.
  const Font large(sheet);
  Font medium = large;
  medium.rescale(8, 16);
  Font small = large;
  small.rescale(6, 12);

  // The screens draw over the stone halved, like the menu's and high-score table's backdrop.
  std::vector<uint8_t> frame(platform::frameBytes);
  tileTexture(frame.data(), platform::frameWidth, platform::frameHeight, stone);
  for (uint8_t& sample : frame) sample = static_cast<uint8_t>(sample >> 1);

  struct Line {
    const Font* font;
    const char* text;
    BlendOp op;
    bool underline;
  };
  const Line lines[] = {
      {&large, names, blendScreen, true},     {&large, names, blendAddHalf, false},
      {&large, polish, blendScreen, false},   {&medium, names, blendScreen, true},
      {&medium, names, blendAddHalf, false},  {&medium, polish, blendScreen, false},
      {&medium, status, blendAddHalf, false}, {&small, names, blendScreen, true},
      {&small, names, blendAddHalf, false},   {&small, polish, blendScreen, false},
      {&small, status, blendScreen, false},   {&small, status, blendAddHalf, true},
  };
  int top = 4;  // from the top of the window, as the player sees it
  for (const Line& line : lines) {
    // Frame rows are bottom-up.
    const int y = platform::frameHeight - top - line.font->cellHeight();
    line.font->drawText(line.text, 4, y, frame.data(), platform::frameWidth, platform::frameHeight,
                        3, line.op);
    if (line.underline) {
      // How the screens underline: underscores drawn over the same cells.
      const std::string underscores(std::strlen(line.text), '_');
      line.font->drawText(underscores.c_str(), 4, y, frame.data(), platform::frameWidth,
                          platform::frameHeight, 3, line.op);
    }
    top += line.font->cellHeight() + 2;
  }

  // The frame is B,G,R and an Image is R,G,B; both keep the bottom row first.
  Image image(platform::frameWidth, platform::frameHeight, 3, nullptr);
  for (int i = 0; i < platform::frameWidth * platform::frameHeight; ++i) {
    image.samples()[i * 3 + 0] = frame[i * 3 + 2];
    image.samples()[i * 3 + 1] = frame[i * 3 + 1];
    image.samples()[i * 3 + 2] = frame[i * 3 + 0];
  }
  return save(enlarge(image, 2), directory + "/text.png");
}

bool writeFlash(const std::string& directory) {
  const Image strip = loadPicture(resource::flashStrip);
  if (strip.width() != 36 || strip.height() != 288) {
    std::fprintf(stderr, "the flash strip is missing or not 36x288\n");
    return false;
  }
  // Frame f is the strip's stored rows 36f..36f+35, as the game cuts it; laid out left to
  // right with a one-pixel grey rule between frames so the square edges can be told apart.
  constexpr uint32_t gap = 1;
  constexpr uint32_t width = 8 * 36 + 7 * gap;
  Image row(width, 36, 3, nullptr);
  std::memset(row.samples(), 70, size_t{width} * 36 * 3);
  const uint8_t channels = strip.channels();
  for (uint32_t f = 0; f < 8; ++f) {
    for (uint32_t y = 0; y < 36; ++y) {
      for (uint32_t x = 0; x < 36; ++x) {
        const uint8_t value = strip.sample((36 * 36 * f + y * 36 + x) * channels);
        uint8_t* to = row.samples() + (y * width + f * (36 + gap) + x) * 3;
        to[0] = to[1] = to[2] = value;
      }
    }
  }
  return save(enlarge(row, 8), directory + "/flash.png");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output directory>\n", argv[0]);
    return 2;
  }
  const bool text = writeText(argv[1]);
  const bool flash = writeFlash(argv[1]);
  return text && flash ? 0 : 1;
}
