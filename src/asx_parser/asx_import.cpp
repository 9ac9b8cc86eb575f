#include <vector>

#include "asx/asx_scene.h"
#include "asx/asx_stored_form.h"
#include "asx_parser/asx_parser.h"
#include "io/status.h"
#include "io/whole_file.h"
#include "plugin/import_context.h"

bool AsxSceneC::import_file(const char* path, const ImportOptionsC& options) {
  ImportContextC* import_context = options.m_pContext;
  if (asx_is_stored_file(path)) {
    // A stored scene comes back exactly as it was saved: its own node
    // numbers and the custom attributes it carries.
    std::vector<uint8_t> bytes;
    if (read_whole_file(path, bytes) != ReadFileE::OK) return false;
    AsxSceneC loaded;
    if (asx_read_stored_form(bytes.data(), bytes.size(), loaded, import_context) != STATUS_OK) return false;
    take_parsed(loaded, path, true, false);
    return true;
  }
  AsxParserC parser(import_context);
  if (!asx_parse_file(path, parser)) return false;
  const bool file_attributes =
      get_root_count() == 0 ||
      (import_context && import_context->answer_reimport() == ImportContextC::REIMPORT_TAKE_FILE);
  take_parsed(parser.get_scene(), path, file_attributes);
  return true;
}
