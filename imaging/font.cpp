// The bitmap font: building the glyph sheet, resampling it to other cell sizes, drawing text.
#include "imaging/font.h"

#include <cstddef>
#include <vector>

Font::Font(const Image& sheet) {
  const uint32_t width = sheet.width();
  const uint32_t height = sheet.height();
  const unsigned channels = sheet.channels();
  if (channels == 0 || sheet.samples() == nullptr) return;
  sheet_.create(width, height, 1, nullptr);
  const uint32_t pixels = width * height;
  for (uint32_t i = 0; i < pixels; ++i) {
    unsigned sum = 0;
    for (unsigned k = 0; k < channels; ++k) sum += sheet.sample(i * channels + k);
    sheet_.samples()[i] = static_cast<uint8_t>(sum / channels);
  }
  cellWidth_ = static_cast<int>(width / 16);
  cellHeight_ = static_cast<int>(height / 14);
}

void Font::rescale(int newCellWidth, int newCellHeight) {
  rescale(newCellWidth, newCellHeight, nullptr, nullptr, 0, 0);
}

void Font::rescale(int newCellWidth, int newCellHeight, ProgressCallback progress, void* context,
                   int from, int to) {
  if (newCellWidth <= 0 || newCellHeight <= 0) {
    sheet_.release();
    cellWidth_ = 0;
    cellHeight_ = 0;
    return;
  }
  const int cw = cellWidth_;
  const int ch = cellHeight_;
  const int newWidth = 16 * newCellWidth;
  const int newHeight = 14 * newCellHeight;
  const long long total = static_cast<long long>(newWidth) * newHeight;
  const long long range = to - from;
  const int area = cw * ch;
  const uint8_t* source = sheet_.samples();
  const size_t sourceWidth = sheet_.width();

  // Each new pixel averages a cw x ch grid of point samples; the grid's source columns and
  // row offsets depend only on the new column or row, so they are worked out once.
  std::vector<size_t> column(static_cast<size_t>(newWidth) * cw);
  for (int i = 0; i < newWidth * cw; ++i) column[i] = static_cast<size_t>(i / newCellWidth);
  std::vector<size_t> rowOffset(static_cast<size_t>(newHeight) * ch);
  for (int i = 0; i < newHeight * ch; ++i) {
    rowOffset[i] = static_cast<size_t>(i / newCellHeight) * sourceWidth;
  }

  Image result(static_cast<uint32_t>(newWidth), static_cast<uint32_t>(newHeight), 1, nullptr);
  uint8_t* target = result.samples();
  int last = 0;
  for (int x = 0; x < newWidth; ++x) {
    const size_t* columns = column.data() + static_cast<size_t>(x) * cw;
    for (int y = 0; y < newHeight; ++y) {
      if (progress != nullptr) {
        const int step =
            from + static_cast<int>((static_cast<long long>(x) * newHeight + y) * range / total);
        if (step != last) {
          last = step;
          progress(context, step);
        }
      }
      // A sheet without cells has nothing to average: its new pixels are ink-free.
      unsigned sum = 0;
      if (area > 0) {
        const size_t* rows = rowOffset.data() + static_cast<size_t>(y) * ch;
        for (int k = 0; k < cw; ++k) {
          const uint8_t* sourceColumn = source + columns[k];
          for (int l = 0; l < ch; ++l) sum += sourceColumn[rows[l]];
        }
        sum /= static_cast<unsigned>(area);
      }
      target[static_cast<size_t>(y) * newWidth + x] = static_cast<uint8_t>(sum);
    }
  }
  sheet_ = result;
  cellWidth_ = newCellWidth;
  cellHeight_ = newCellHeight;
}

void Font::rescaleNearest(int newCellWidth, int newCellHeight) {
  if (newCellWidth <= 0 || newCellHeight <= 0) {
    sheet_.release();
    cellWidth_ = 0;
    cellHeight_ = 0;
    return;
  }
  const int newWidth = 16 * newCellWidth;
  const int newHeight = 14 * newCellHeight;
  Image result(static_cast<uint32_t>(newWidth), static_cast<uint32_t>(newHeight), 1, nullptr);
  const size_t sourceWidth = sheet_.width();
  const bool hasCells = cellWidth_ > 0 && cellHeight_ > 0;
  for (int y = 0; y < newHeight; ++y) {
    for (int x = 0; x < newWidth; ++x) {
      uint8_t value = 0;
      if (hasCells) {
        const size_t u = static_cast<size_t>(x * cellWidth_ / newCellWidth);
        const size_t v = static_cast<size_t>(y * cellHeight_ / newCellHeight);
        value = sheet_.sample(u + sourceWidth * v);
      }
      result.samples()[static_cast<size_t>(y) * newWidth + x] = value;
    }
  }
  sheet_ = result;
  cellWidth_ = newCellWidth;
  cellHeight_ = newCellHeight;
}

void Font::drawText(const char* text, int x, int y, uint8_t* pixels, int width, int height,
                    int channels, BlendOp op) const {
  if (cellWidth_ <= 0 || cellHeight_ <= 0 || sheet_.samples() == nullptr) return;
  const long long sheetWidth = sheet_.width();
  for (long long i = 0; text[i] != '\0'; ++i) {
    const unsigned q = static_cast<unsigned char>(text[i]);
    if (q < 32) continue;
    const long long cellX = static_cast<long long>(q % 16) * cellWidth_;
    const long long cellY = static_cast<long long>(15 - q / 16) * cellHeight_;
    blendSamples(sheet_.samples() + cellX + sheetWidth * cellY, sheetWidth, cellWidth_, cellHeight_,
                 x + i * cellWidth_, y, pixels, width, height, channels, op, nullptr);
  }
}
