#pragma once
// The resources embedded in the running executable: the archive appended to
// it (see platform/resource_archive.h), mapped read-only on first use and
// never unmapped, so the bytes stay valid for the life of the process.
#include <cstddef>
#include <cstdint>

struct ResourceBytesC {
  const uint8_t* m_pData = nullptr;
  size_t m_uiSize = 0;
};

// The resource of that type and name, both compared without regard to case.
// Null and 0 when it is missing, or when the executable carries no readable
// archive (none appended, a malformed one, or no /proc to find it through).
ResourceBytesC get_resource(const char* type, const char* name);
