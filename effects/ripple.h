// The rippling water every screen is drawn over: drops whose ring animations sum into a
// height field, turned into a refraction map once per frame and used to paint a picture.
#pragma once

#include <cstdint>
#include <memory>

// Wave height at normalised radius r and time t (0 at birth), waves crests in the band.
float ringValue(float r, float t, float waves);
// Fills size*size bytes of one quarter ring at time t; byte (x, y) at y * size + x.
void makeRingFrame(uint8_t* out, unsigned size, float t, float waves);
// frameCount frames, frame f for t = f / frameCount.
std::unique_ptr<uint8_t[]> makeRingFrames(unsigned size, unsigned frameCount, float waves);

class RippleBackground {
 public:
  struct Drop {
    int32_t x, y, age;
  };

  // Precomputes the rings and places the drops (ages spread evenly, random positions).
  RippleBackground(int frameCount, unsigned ringSize, int dropCount, int width, int height);

  // Ages every drop by one step; a drop whose age wraps to 0 moves to a random place.
  void step();
  // Rebuilds the height field and the refraction map from the drops.
  void buildMap();
  // Copies picture into pixels through the map (both width*height B,G,R buffers).
  void paint(uint8_t* pixels, const uint8_t* picture) const;

  const Drop* drops() const { return drops_.get(); }
  int dropCount() const { return dropCount_; }
  const int32_t* map() const { return map_.get(); }
  const uint16_t* heights() const { return heights_.get(); }
  const uint8_t* ringFrames() const { return ringFrames_.get(); }
  Drop* mutableDrops() { return drops_.get(); }  // tests place drops directly

 private:
  std::unique_ptr<uint8_t[]> ringFrames_;
  int frameCount_;
  std::unique_ptr<Drop[]> drops_;
  int dropCount_;
  int ringSize_;
  int width_;
  int height_;
  int fieldWidth_;
  int fieldHeight_;
  std::unique_ptr<uint16_t[]> heights_;
  std::unique_ptr<int32_t[]> map_;
};
