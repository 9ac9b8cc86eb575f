// Linked only into self-contained programs (cmake/KalindroLibraries.cmake),
// which carry libstdc++ and libgcc built against a newer glibc than the one
// they promise to start on (2.34). Two functions those libraries take from
// glibc are newer than that, so the programs define them themselves, hidden
// so that only their own copies of the libraries bind to them:
// - _dl_find_object (glibc 2.35), which the unwinder uses to find a code
//   address's unwind tables, from dl_iterate_phdr;
// - arc4random (glibc 2.36), behind std::random_device, from getrandom.
#include <dlfcn.h>
#include <link.h>
#include <sys/random.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace {

struct FindRequestC {
  std::uintptr_t m_uiAddress;
  dl_find_object* m_pResult;
  bool m_bFound;
};

int find_in_object(dl_phdr_info* info, std::size_t, void* data) {
  FindRequestC& request = *static_cast<FindRequestC*>(data);
  std::uintptr_t start = UINTPTR_MAX;
  std::uintptr_t end = 0;
  bool contains = false;
  const ElfW(Phdr)* eh_frame = nullptr;
  for (ElfW(Half) i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr)& header = info->dlpi_phdr[i];
    if (header.p_type == PT_LOAD) {
      const std::uintptr_t low = info->dlpi_addr + header.p_vaddr;
      const std::uintptr_t high = low + header.p_memsz;
      contains = contains || (request.m_uiAddress >= low && request.m_uiAddress < high);
      start = low < start ? low : start;
      end = high > end ? high : end;
    } else if (header.p_type == PT_GNU_EH_FRAME) {
      eh_frame = &header;
    }
  }
  if (!contains) return 0;
  dl_find_object& result = *request.m_pResult;
  result.dlfo_flags = 0;
  result.dlfo_map_start = reinterpret_cast<void*>(start);
  result.dlfo_map_end = reinterpret_cast<void*>(end);
  result.dlfo_link_map = nullptr;  // the unwinder reads only the table
  result.dlfo_eh_frame =
      eh_frame != nullptr ? reinterpret_cast<void*>(info->dlpi_addr + eh_frame->p_vaddr) : nullptr;
  request.m_bFound = true;
  return 1;
}

}  // namespace

extern "C" __attribute__((visibility("hidden"))) int _dl_find_object(void* address, dl_find_object* result) noexcept {
  FindRequestC request{reinterpret_cast<std::uintptr_t>(address), result, false};
  dl_iterate_phdr(find_in_object, &request);
  return request.m_bFound ? 0 : -1;
}

extern "C" __attribute__((visibility("hidden"))) std::uint32_t arc4random() noexcept {
  std::uint32_t value = 0;
  while (getrandom(&value, sizeof value, 0) != static_cast<ssize_t>(sizeof value)) {
    if (errno != EINTR) break;  // no entropy source at all: nothing better to give
  }
  return value;
}
