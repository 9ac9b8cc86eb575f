/*
 * Answers get_resource from the executable's own archive, mapped by map_own_archive on the first
 * call only and kept until exit.
 */
#include "platform/resources_local.h"

namespace {

const ResourceArchiveC& own_archive() {
  static const ResourceArchiveC archive = map_own_archive();
  return archive;
}

}  // namespace

ResourceBytesC get_resource(const char* type, const char* name) {
  const ResourceEntryC* entry = find_resource(own_archive(), type, name);
  if (entry == nullptr) return {};
  return {entry->m_pData, entry->m_uiSize};
}
