// The Win32 platform's resources: the pictures, sounds and icon are resources of the
// executable (written by cmake/WindowsResources.cmake from resources/resources.txt, with
// the same numbers), so they are read where Windows mapped the program, without a copy.
// Implements: findResource.
// Lacks: nothing the game asks for.
#include <windows.h>

#include "platform/resources.h"

namespace platform {

namespace {

// The resource type each kind is stored under (the names WindowsResources.cmake writes).
const wchar_t* windowsType(ResourceType type) {
  switch (type) {
    case ResourceType::Picture: return MAKEINTRESOURCEW(10);  // RT_RCDATA
    case ResourceType::Sound: return L"WAVE";
    case ResourceType::Icon: return L"ICONPNG";
  }
  return nullptr;
}

}  // namespace

Resource findResource(int id, ResourceType type) {
  if (id <= 0 || id > 0xFFFF) return Resource{};
  HMODULE module = GetModuleHandleW(nullptr);
  HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(id), windowsType(type));
  if (found == nullptr) return Resource{};
  // A loaded resource of the executable stays mapped for the life of the process.
  HGLOBAL loaded = LoadResource(module, found);
  const void* data = loaded != nullptr ? LockResource(loaded) : nullptr;
  if (data == nullptr) return Resource{};
  return Resource{static_cast<const uint8_t*>(data), SizeofResource(module, found)};
}

}  // namespace platform
