// PNG input and output on libpng's classic interface.
//
// libpng reports errors by longjmp back to the setjmp point of the caller. Every function
// below that calls setjmp keeps only trivially destructible locals, and all the resources
// of a call (structures, row table, file) live in a PngSession owned by its caller, which
// releases them on every exit, the error return included.
#include <png.h>

#include <cctype>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "imaging/image.h"

namespace {

// libpng's own reports would go to stderr, where a player sees them: a picture that fails
// is reported once by whoever asked for it, so an error only abandons the read or write
// (back at the caller's setjmp) and a warning, about a picture that still loads, is dropped.
void abandonOnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void dropWarning(png_structp, png_const_charp) {}

// Pictures larger than this on either side are refused before anything is allocated.
constexpr uint32_t maxSide = 16384;

// A decode from memory: the block, its length and how many bytes libpng has consumed.
struct MemoryReader {
  const uint8_t* bytes;
  size_t length;
  size_t offset;
};

// libpng's read function for a block in memory; a read past its end is a libpng error.
void readFromMemory(png_structp png, png_bytep destination, png_size_t count) {
  auto* reader = static_cast<MemoryReader*>(png_get_io_ptr(png));
  if (count > reader->length - reader->offset) png_error(png, "read past the end of the data");
  std::memcpy(destination, reader->bytes + reader->offset, count);
  reader->offset += count;
}

// Everything one read or write holds; the destructor releases what was made.
struct PngSession {
  bool writing = false;
  png_structp png = nullptr;
  png_infop info = nullptr;
  png_infop endInfo = nullptr;
  png_bytepp rows = nullptr;
  FILE* file = nullptr;

  PngSession() = default;
  PngSession(const PngSession&) = delete;
  PngSession& operator=(const PngSession&) = delete;
  ~PngSession() {
    if (png != nullptr && rows != nullptr) png_free(png, rows);
    if (writing) {
      if (png != nullptr) png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    } else if (png != nullptr) {
      png_destroy_read_struct(&png, info != nullptr ? &info : nullptr,
                              endInfo != nullptr ? &endInfo : nullptr);
    }
    if (file != nullptr) std::fclose(file);
  }
};

// Samples per pixel for a PNG colour type; 0 for the ones the image type cannot hold.
unsigned channelsForColourType(int colourType) {
  switch (colourType) {
    case PNG_COLOR_TYPE_GRAY: return 1;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_PALETTE: return 1;  // the indices themselves
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 0;
  }
}

// Reads a whole picture from a prepared read session into image, bottom row first.
// On any failure the image is left empty. Holds no object with a destructor: libpng may
// longjmp back into it.
bool readPicture(PngSession& session, Image& image) {
  if (setjmp(png_jmpbuf(session.png))) {
    image.release();
    return false;
  }
  // libpng refuses oversized pictures while it reads the header, before any row is allocated.
  png_set_user_limits(session.png, maxSide, maxSide);
  png_read_info(session.png, session.info);

  png_uint_32 width = 0;
  png_uint_32 height = 0;
  int bitDepth = 0;
  int colourType = 0;
  int interlace = 0;
  png_get_IHDR(session.png, session.info, &width, &height, &bitDepth, &colourType, &interlace,
               nullptr, nullptr);
  const unsigned channels = channelsForColourType(colourType);
  // Samples reach the image as stored, so only 8-bit files fit its one byte per sample.
  if (channels == 0 || bitDepth != 8) return false;
  if (width == 0 || height == 0 || width > maxSide || height > maxSide) return false;
  if (static_cast<uint64_t>(width) * height * channels > UINT32_MAX) return false;

  // Interlaced files are delivered as whole rows, like plain ones.
  png_set_interlace_handling(session.png);
  png_read_update_info(session.png, session.info);
  if (png_get_rowbytes(session.png, session.info) != static_cast<png_size_t>(width) * channels) {
    return false;
  }

  image.create(width, height, static_cast<uint8_t>(channels), nullptr);
  session.rows = static_cast<png_bytepp>(png_malloc(session.png, sizeof(png_bytep) * height));
  // File row i (from the top) lands straight in image row height - 1 - i.
  const size_t stride = static_cast<size_t>(width) * channels;
  for (png_uint_32 i = 0; i < height; ++i) {
    session.rows[i] = image.samples() + (height - 1 - i) * stride;
  }
  png_read_image(session.png, session.rows);
  png_read_end(session.png, session.endInfo != nullptr ? session.endInfo : session.info);
  return true;
}

// Writes image as an 8-bit PNG, top row first, through a prepared write session.
bool writePicture(PngSession& session, const Image& image, int colourType) {
  if (setjmp(png_jmpbuf(session.png))) return false;
  png_init_io(session.png, session.file);
  const png_uint_32 width = image.width();
  const png_uint_32 height = image.height();
  png_set_IHDR(session.png, session.info, width, height, 8, colourType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
  png_write_info(session.png, session.info);
  session.rows = static_cast<png_bytepp>(png_malloc(session.png, sizeof(png_bytep) * height));
  const size_t stride = static_cast<size_t>(width) * image.channels();
  // libpng only reads the rows it is given.
  auto* samples = const_cast<uint8_t*>(image.samples());
  for (png_uint_32 i = 0; i < height; ++i) session.rows[i] = samples + (height - 1 - i) * stride;
  png_write_image(session.png, session.rows);
  png_write_end(session.png, session.info);
  return true;
}

}  // namespace

bool endsWithNoCase(const char* text, const char* suffix) {
  const size_t textLength = std::strlen(text);
  const size_t suffixLength = std::strlen(suffix);
  if (textLength < suffixLength) return false;
  const char* tail = text + (textLength - suffixLength);
  for (size_t i = 0; i < suffixLength; ++i) {
    if (std::toupper(static_cast<unsigned char>(tail[i])) !=
        std::toupper(static_cast<unsigned char>(suffix[i]))) {
      return false;
    }
  }
  return true;
}

namespace {

// libpng sizes some buffers from the lengths a file declares, before it reads the data. Read
// from memory, nothing it needs is larger than the block itself plus a row of the widest
// picture allowed and zlib's room; a larger request is refused, which fails the load,
// rather than reserving gigabytes for a few bytes of input.
png_voidp boundedMalloc(png_structp png, png_alloc_size_t size) {
  const auto* reader = static_cast<const MemoryReader*>(png_get_mem_ptr(png));
  const size_t bound = reader->length + size_t{maxSide} * 8 + (size_t{1} << 20);
  return size > bound ? nullptr : std::malloc(size);
}

void boundedFree(png_structp, png_voidp block) { std::free(block); }

}  // namespace

bool decodePngMemory(Image& image, const uint8_t* bytes, size_t length) {
  image.release();
  if (bytes == nullptr || length < 8 || png_sig_cmp(bytes, 0, 8) != 0) return false;
  PngSession session;
  MemoryReader reader{bytes, length, 0};
  session.png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, abandonOnError,
                                         dropWarning, &reader, boundedMalloc, boundedFree);
  if (session.png == nullptr) return false;
  session.info = png_create_info_struct(session.png);
  session.endInfo = png_create_info_struct(session.png);
  if (session.info == nullptr || session.endInfo == nullptr) return false;
  png_set_read_fn(session.png, &reader, readFromMemory);
  return readPicture(session, image);
}

bool decodePngFile(Image& image, const char* path) {
  image.release();
  PngSession session;
  session.file = std::fopen(path, "rb");
  if (session.file == nullptr) return false;
  session.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, abandonOnError, dropWarning);
  if (session.png == nullptr) return false;
  session.info = png_create_info_struct(session.png);
  if (session.info == nullptr) return false;
  png_init_io(session.png, session.file);
  png_set_sig_bytes(session.png, 0);
  return readPicture(session, image);
}

bool encodePngFile(const Image& image, const char* path) {
  int colourType = 0;
  switch (image.channels()) {
    case 1: colourType = PNG_COLOR_TYPE_GRAY; break;
    case 3: colourType = PNG_COLOR_TYPE_RGB; break;
    case 4: colourType = PNG_COLOR_TYPE_RGB_ALPHA; break;
    default: return false;
  }
  // Refused before the file is created, so a failed save leaves nothing behind.
  if (image.samples() == nullptr || image.width() == 0 || image.height() == 0) return false;
  PngSession session;
  session.writing = true;
  session.file = std::fopen(path, "wb");
  if (session.file == nullptr) return false;
  session.png =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, abandonOnError, dropWarning);
  if (session.png == nullptr) return false;
  session.info = png_create_info_struct(session.png);
  if (session.info == nullptr) return false;
  return writePicture(session, image, colourType);
}

bool Image::load(const char* path) {
  release();
  if (path == nullptr || !endsWithNoCase(path, "png")) return false;
  return decodePngFile(*this, path);
}

bool Image::load(const uint8_t* bytes, size_t length) {
  release();
  if (bytes == nullptr || length < 4) return false;
  if (bytes[0] != 0x89 || bytes[1] != 'P' || bytes[2] != 'N' || bytes[3] != 'G') return false;
  return decodePngMemory(*this, bytes, length);
}

bool Image::save(const char* path) const {
  if (path == nullptr || !endsWithNoCase(path, "png")) return false;
  return encodePngFile(*this, path);
}
