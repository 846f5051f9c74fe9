// The pictures, sounds and icon built into the executable, looked up by number.
// The table is generated at build time from the files in resources/.
#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

enum class ResourceType { Picture, Sound, Icon };

struct Resource {
  const uint8_t* data = nullptr;  // null when the table has no such resource
  size_t size = 0;
};

// The resource with this number and type; an empty Resource when there is none.
Resource findResource(int id, ResourceType type);

}  // namespace platform
