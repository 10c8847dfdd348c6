/*
 * Builds the guest's address window. map_guest_memory reserves the whole window with no access,
 * then maps one memory file of kRamSize shared at two guest addresses, so writes through either
 * show through the other, and maps the locked cache as private zeroed memory. Every failure goes
 * through fail, which releases what was created. On success the base is published in
 * detail::g_io_base.
 */
#include "guest_memory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ppc/memory.h"

namespace ppc {
namespace {

bool fail(GuestMemory& memory, std::string* error, const char* what) {
  // errno is saved first because the cleanup calls that follow may change it.
  const int code = errno;
  if (error) *error = std::string("Cannot set up guest memory (") + what + "): " + std::strerror(code) + ".";
  unmap_guest_memory(memory);
  return false;
}

}  // namespace

bool map_guest_memory(GuestMemory& memory, std::string* error) {
  // Releases any earlier mapping, so calling this twice does not leave the first window mapped.
  unmap_guest_memory(memory);
  void* window = ::mmap(nullptr, kGuestWindowSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (window == MAP_FAILED) return fail(memory, error, "reserving the address window");
  memory.base = static_cast<u8*>(window);

  memory.ram_fd = ::memfd_create("guest-ram", MFD_CLOEXEC);
  if (memory.ram_fd < 0) return fail(memory, error, "creating the RAM file");
  if (::ftruncate(memory.ram_fd, kRamSize) != 0) return fail(memory, error, "sizing the RAM file");
  for (const u32 at : {kRamBase, kRamMirrorBase}) {
    // MAP_FIXED replaces the reserved pages in place, keeping RAM inside the window at base + at.
    if (::mmap(memory.base + at, kRamSize, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_FIXED, memory.ram_fd, 0) ==
        MAP_FAILED)
      return fail(memory, error, "mapping RAM");
  }
  if (::mmap(memory.base + kLockedCacheBase, kLockedCacheSize, PROT_READ | PROT_WRITE,
             MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED)
    return fail(memory, error, "mapping the locked cache");
  detail::g_io_base = memory.base;  // what the hardware register hooks receive
  return true;
}

void unmap_guest_memory(GuestMemory& memory) {
  // Unmapping the window removes the mappings placed inside it as well.
  if (memory.base) ::munmap(memory.base, kGuestWindowSize);
  // Clears the global only when it points at this memory, so releasing another GuestMemory leaves
  // it alone.
  if (detail::g_io_base == memory.base) detail::g_io_base = nullptr;
  if (memory.ram_fd >= 0) ::close(memory.ram_fd);
  memory.base = nullptr;
  memory.ram_fd = -1;
}

}  // namespace ppc
