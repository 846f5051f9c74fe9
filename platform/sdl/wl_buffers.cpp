// The buffers of the SDL platform's own Wayland window: three in one file of shared memory,
// reused in turn as the compositor gives them back, each brought up to date from the last
// frame by the blocks changed since it was last drawn, with only the rectangles changed
// since the last commit damaged.
// Implements: the buffers, drawing a frame into a free one and committing it, the draw
//   that waits for a buffer to come back.
// Lacks: waiting for the compositor's frame callback (the frame loop paces itself, and a
//   window the compositor does not show holds its buffers, which only skips draws).
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/common/window_state.h"
#include "platform/sdl/sdl.h"

namespace platform {
namespace {

struct Buffer {
  wl_buffer* buffer = nullptr;
  uint32_t* pixels = nullptr;
  bool busy = false;     // the compositor holds it
  FrameChanges stale{};  // blocks changed since this buffer was last drawn
};
constexpr int bufferCount = 3;

Buffer buffers[bufferCount];
int width = 0, height = 0;
void* memory = nullptr;
size_t memorySize = 0;
FrameChanges damage{};  // changes not yet committed, while no buffer is free
bool drawWaits = false, redrawDue = false;

void merge(FrameChanges& into, const FrameChanges& from) {
  for (int y = 0; y < frameHeight; ++y) into.rows[y] |= from.rows[y];
}

void onBufferRelease(void* data, wl_buffer*) {
  static_cast<Buffer*>(data)->busy = false;
  if (drawWaits) redrawDue = true;
}
const wl_buffer_listener bufferListener = {onBufferRelease};

// A file of shared memory for the buffers, with no name in any folder.
int sharedMemoryFile(size_t size) {
  const int fd = memfd_create("quobex2-frames", MFD_CLOEXEC);
  if (fd < 0) return -1;
  if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Fills buffer with the background colour; the whole of it is then stale.
void fillBackground(Buffer& buffer) {
  const uint32_t colour = 0xFF000000u | (uint32_t{backgroundColour.red} << 16) |
                          (uint32_t{backgroundColour.green} << 8) | backgroundColour.blue;
  std::fill(buffer.pixels, buffer.pixels + static_cast<size_t>(width) * height, colour);
  markAll(buffer.stale);
}

// A buffer the compositor does not hold, or null.
Buffer* freeBuffer() {
  for (Buffer& buffer : buffers) {
    if (!buffer.busy) return &buffer;
  }
  return nullptr;
}

}  // namespace

bool wlMakeBuffers(wl_shm* shm, int w, int h, std::string& error) {
  width = w;
  height = h;
  const size_t stride = static_cast<size_t>(width) * 4;
  const size_t one = stride * static_cast<size_t>(height);
  memorySize = one * bufferCount;
  const int fd = sharedMemoryFile(memorySize);
  if (fd < 0) {
    error = std::string("no shared memory for the window's buffers: ") + std::strerror(errno);
    return false;
  }
  memory = mmap(nullptr, memorySize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED) {
    memory = nullptr;
    close(fd);
    error = "could not map the window's buffers";
    return false;
  }
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(memorySize));
  for (int b = 0; b < bufferCount; ++b) {
    Buffer& buffer = buffers[b];
    buffer.pixels = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(memory) + one * b);
    buffer.buffer = wl_shm_pool_create_buffer(pool, static_cast<int32_t>(one * b), width, height,
                                              static_cast<int32_t>(stride), WL_SHM_FORMAT_XRGB8888);
    wl_buffer_add_listener(buffer.buffer, &bufferListener, &buffer);
    fillBackground(buffer);
  }
  wl_shm_pool_destroy(pool);
  close(fd);
  return true;
}

void wlShowFrame(const uint8_t* pixels, const FrameChanges& changes, bool received) {
  wl_surface* surface = wlConfiguredSurface();
  if (surface == nullptr || memory == nullptr) return;
  for (Buffer& buffer : buffers) merge(buffer.stale, changes);
  merge(damage, changes);
  Buffer* buffer = freeBuffer();
  drawWaits = buffer == nullptr;
  if (buffer == nullptr) return;
  if (received) {
    magnifyChangedBlocks(pixels, buffer->stale, windowScale(), buffer->pixels, width, height,
                         static_cast<size_t>(width) * 4);
  }
  buffer->stale = FrameChanges{};
  WindowRect rects[maxChangedRects];
  const int count = changedRects(damage, windowScale(), width, height, rects);
  damage = FrameChanges{};
  wl_surface_attach(surface, buffer->buffer, 0, 0);
  for (int i = 0; i < count; ++i) {
    wl_surface_damage_buffer(surface, rects[i].x, rects[i].y, rects[i].w, rects[i].h);
  }
  // Before the first frame the buffer shows the background, all of it new.
  if (!received) wl_surface_damage_buffer(surface, 0, 0, width, height);
  wl_surface_commit(surface);
  buffer->busy = true;
  wlDispatch();
}

void wlBuffersWanted() { redrawDue = true; }

bool wlTakeRedraw() {
  if (!redrawDue) return false;
  redrawDue = false;
  return true;
}

void wlFreeBuffers() {
  for (Buffer& buffer : buffers) {
    if (buffer.buffer != nullptr) wl_buffer_destroy(buffer.buffer);
    buffer = Buffer{};
  }
  if (memory != nullptr) munmap(memory, memorySize);
  memory = nullptr;
  damage = FrameChanges{};
  drawWaits = redrawDue = false;
}

}  // namespace platform
