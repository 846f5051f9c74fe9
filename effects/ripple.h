// The rippling water every screen is drawn over: drops whose ring animations sum into a
// height field, whose slopes bend the picture each screen paints through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// Wave height in 0..1 at normalised radius r and time t (0 at birth), `waves` crests in
// the band; called by makeRingFrame (and tests), pure.
float ringValue(float r, float t, float waves);
// Fills the caller's size*size bytes with one quarter ring at time t, byte (x, y) at
// y * size + x; called by makeRingFrames and the RippleBackground constructor.
void makeRingFrame(uint8_t* out, unsigned size, float t, float waves);
// A ring animation of frameCount frames, frame f for t = f / frameCount, owned by the
// caller; RippleBackground::ringFrames makes its rings with it.
std::unique_ptr<uint8_t[]> makeRingFrames(unsigned size, unsigned frameCount, float waves);

// The animated water: constructed once by the game thread, stepped and refreshed by the
// frame loop, painted by every screen's render. Owns all its arrays; one thread only.
class RippleBackground {
 public:
  // One ripple source: its position on the height field and the ring frame it shows.
  struct Drop {
    int32_t x, y, age;
  };

  // Makes the rings and places the drops (ages spread evenly, random positions drawn
  // with randomBelow, x then y, drop by drop); the only floating-point work of the class.
  RippleBackground(int frameCount, unsigned ringSize, int dropCount, int width, int height);

  // Called by the frame loop per elapsed step: ages every drop by one frame; a drop whose
  // age wraps to 0 moves to a random place (x then y).
  void step();
  // Called by the frame loop once per visible frame: rebuilds the height field from the
  // drops. Must run before the first paint.
  void buildMap();
  // Called by every screen's render: copies the screen's picture into the frame through
  // the refraction the height field gives (map); both are caller-owned width*height
  // B,G,R buffers that must not overlap.
  void paint(uint8_t* pixels, const uint8_t* picture) const;

  // For tests, benchmarks and the preview tool, made on each call and owned by the caller:
  // the refraction map paint copies through (entry y * width + x is the picture pixel
  // frame pixel (x, y) shows), and the ring animation the stamps were cut from, made
  // again by makeRingFrames.
  std::vector<int32_t> map() const;
  std::unique_ptr<uint8_t[]> ringFrames() const;
  // Read access for tests, benchmarks and the preview tool; the object keeps ownership.
  const Drop* drops() const { return drops_.get(); }
  int dropCount() const { return dropCount_; }
  const uint16_t* heights() const { return heights_.get(); }
  // Lets tests, benchmarks and the preview tool place drops directly.
  Drop* mutableDrops() { return drops_.get(); }

 private:
  // Adds one drop's mirrored ring into heights_, folding what falls outside the field.
  void stampDrop(const Drop& drop);
  // The map entry of frame pixel (x, y), from the field rows below and above it; paint
  // does the same eight pixels at a time where the machine has vector instructions.
  int sourceOf(const uint16_t* below, const uint16_t* above, int x, int y) const;
  // paint's fast path over row y, eight pixels at a time with SSE2 (where the processor has
  // it); returns the first pixel of the row it left to the plain path.
  int paintEights(uint8_t* pixels, const uint8_t* picture, int y) const;

  int frameCount_;
  std::unique_ptr<Drop[]> drops_;
  int dropCount_;
  int ringSize_;
  int width_;
  int height_;
  int fieldWidth_;
  int fieldHeight_;
  std::unique_ptr<uint16_t[]> heights_;

  // Derived at construction so that buildMap only adds whole rows: for each ring frame
  // the largest offset that carries a non-zero byte (its reach, -1 for an empty frame),
  // and its stamp, the rows 0..reach of the ring mirrored across its centre column
  // (2 * reach + 1 bytes each; row -j is row j), packed one frame after the other from
  // stampStart_. The stamps keep the rings' bytes and are widened as they are added.
  std::unique_ptr<uint8_t[]> stamps_;
  std::unique_ptr<int32_t[]> stampReach_;
  std::unique_ptr<size_t[]> stampStart_;
  // Scratch for stampDrop: the folded field column of each stamp column.
  std::unique_ptr<int32_t[]> foldedColumns_;
};
