/*
 * Imports a scene file into this scene. A stored-form file is read whole and decoded, then taken
 * over as saved. Any other file goes through the parser. For a parsed file, whether the file's
 * attributes are used depends on whether the scene is empty, or else on the reload question, whose
 * answer can be remembered in a global.
 */
#include <vector>

#include "asx/asx_parser.h"
#include "asx/asx_scene.h"
#include "asx/asx_stored_form.h"
#include "io/status.h"
#include "io/whole_file.h"
#include "plugin/import_context.h"

namespace {
int32_t g_i32ReloadChoice = -1;
AsxReloadQuestionT g_pReloadQuestion = nullptr;

// Returns the remembered choice if one is set (-1 means none), 2 if no question callback is set,
// and otherwise asks. The answer is remembered only when the callback sets remember.
int32_t reload_answer() {
  if (g_i32ReloadChoice != -1) return g_i32ReloadChoice;
  if (!g_pReloadQuestion) return 2;
  bool remember = false;
  const int32_t answer = g_pReloadQuestion(&remember);
  if (remember) g_i32ReloadChoice = answer;
  return answer;
}
}  // namespace

void asx_set_reload_choice(int32_t choice) { g_i32ReloadChoice = choice; }
int32_t asx_get_reload_choice() { return g_i32ReloadChoice; }
void asx_set_reload_question(AsxReloadQuestionT question) { g_pReloadQuestion = question; }

bool AsxSceneC::import_file(const char* path, void* context) {
  auto* import_context = static_cast<ImportContextC*>(context);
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
  // File attributes are used for an empty scene, where the question is not asked, or when the
  // answer is 1. Any other answer, including the default 2, passes false.
  const bool file_attributes = get_root_count() == 0 || reload_answer() == 1;
  take_parsed(parser.get_scene(), path, file_attributes);
  return true;
}
