/*
 * Gives the build tool's scenes access to the production's files. A texture name from a scene file
 * is resolved either to an existing file list entry or to a newly imported one. The constructor
 * fixes the description folder, and set_scene_file must come before find_or_import so that names
 * are looked up beside the right scene file. candidates keeps lookups inside the scene and
 * description folders. import_new tries the candidates in order, makes an importer from the
 * registry by extension and adds it to the file list. Problems and deferred entry references pile
 * up until take_problems and take_references hand them over and clear them.
 */
#include "authoring/scene_import_context.h"

#include <strings.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "authoring/description_format.h"
#include "plugin/class_registry.h"
#include "plugin/file_content.h"
#include "plugin/imported_file.h"
#include "project/production.h"

namespace fs = std::filesystem;

namespace {

// What follows the last separator of either system.
std::string file_part(const std::string& path) {
  // "a/b\\c.png" gives "c.png"; a path ending in a separator gives an empty name.
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "/x", "\x", "C:..." and "\\server\..." name places outside any folder we
// were given.
bool names_an_absolute_place(const std::string& path) {
  if (path.empty()) return false;
  if (path[0] == '/' || path[0] == '\\') return true;
  // A colon as the second character covers drive letters, including the drive-relative "C:name".
  return path.size() >= 2 && path[1] == ':';
}

fs::path normal_absolute(const fs::path& p) {
  std::error_code ec;
  const fs::path absolute = fs::absolute(p, ec);
  // If fs::absolute fails, the path is normalised as given.
  return (ec ? p : absolute).lexically_normal();
}

// Below `folder`, not the folder itself.
bool is_inside(const fs::path& path, const fs::path& folder) {
  // For example, /a/b/c against /a/b gives "c", which is inside, while /a/x gives "../x", which is
  // not. "." means the folder itself, and empty means the two paths share no base.
  const fs::path relative = path.lexically_relative(folder);
  return !relative.empty() && relative != "." && *relative.begin() != "..";
}

// A deleter that calls release(), so an object made by the registry is released when import_new
// returns early.
struct ReleaseC {
  void operator()(PluginObjectC* object) const {
    if (object) object->release();
  }
};

}  // namespace

ToolImportContextC::ToolImportContextC(ProductionC& production, fs::path description_folder)
    : m_rProduction(production), m_rDescriptionFolder(normal_absolute(description_folder)) {}

void ToolImportContextC::set_time_base(const TimeBaseC& time_base) {
  // The values are copied into a TimeBaseC owned here, and then its state is copied as well.
  m_rTimeBase.emplace(time_base.get_beats_per_minute(), time_base.get_units_per_beat(), time_base.get_third_value());
  m_rTimeBase->set_state(time_base.get_state());
}

void ToolImportContextC::set_scene_file(const fs::path& scene_file) {
  m_rSceneFolder = normal_absolute(scene_file).parent_path();
}

std::vector<fs::path> ToolImportContextC::candidates(const std::string& path, const fs::path& scene_folder,
                                                     const fs::path& description_folder) {
  std::vector<fs::path> out;
  const fs::path scene = normal_absolute(scene_folder);
  const fs::path description = normal_absolute(description_folder);
  if (!names_an_absolute_place(path)) {
    std::string portable = path;
    // Backslashes become slashes so that a Windows-style relative name splits into parts here.
    std::replace(portable.begin(), portable.end(), '\\', '/');
    const fs::path full = (scene / portable).lexically_normal();
    // For example, scene folder /p/scenes and "..\\tex\\a.png" give /p/tex/a.png, which is kept
    // only when the description folder is /p or one of its parent folders. has_filename drops
    // results that end in a separator.
    if (full.has_filename() && (is_inside(full, scene) || is_inside(full, description))) out.push_back(full);
  }
  const std::string name = file_part(path);
  // The bare-name fallback skips "." and "..". It is not added a second time when the relative
  // path already resolved to the same place.
  if (!name.empty() && name != "." && name != "..") {
    const fs::path bare = scene / name;
    if (std::find(out.begin(), out.end(), bare) == out.end()) out.push_back(bare);
  }
  return out;
}

FileHandleC* ToolImportContextC::find_or_import(const char* path, ClassFamilyIdC family) {
  const std::string text = path ? path : "";
  const std::string name = file_part(text);
  // An empty name returns null without recording a problem.
  if (name.empty()) return nullptr;
  // An entry of that file name, as the engine finds one.
  const ImportListC* list = m_rProduction.get_file_list();
  for (int i = 0; i < list->get_handle_count(); ++i) {
    FileHandleC* handle = list->get_handle(i);
    const ImportableC* importable = handle->get_importable();
    // Folders, entries without an importable and entries of another family are skipped.
    if (handle->is_folder() || !importable || !(importable->get_family_id() == family)) continue;
    const std::string stored = file_part(importable->get_file_name());
    // Only file parts are compared, without case, so a stored "Tex/Wood.PNG" matches "wood.png".
    // The size check is needed because strncasecmp compares only name.size() characters.
    if (stored.size() == name.size() && strncasecmp(stored.c_str(), name.c_str(), name.size()) == 0) return handle;
  }
  return import_new(text, family);
}

FileHandleC* ToolImportContextC::import_new(const std::string& path, ClassFamilyIdC family) {
  // Each problem is recorded and null is returned, which leaves the material without a texture.
  const auto problem = [&](const std::string& what) {
    m_vProblems.push_back("texture \"" + path + "\": " + what + "; the material has no texture");
    return nullptr;
  };
  fs::path found;
  std::string looked;
  for (const fs::path& candidate : candidates(path, m_rSceneFolder, m_rDescriptionFolder)) {
    std::error_code ec;
    if (fs::is_regular_file(candidate, ec)) {
      found = candidate;
      break;
    }
    // Candidates that are not regular files are collected for the "not found" message.
    looked += std::string(looked.empty() ? "" : ", ") + "\"" + candidate.string() + "\"";
  }
  if (found.empty()) return problem("not found (looked for " + (looked.empty() ? std::string("nothing") : looked) + ")");

  ClassRegistryC& registry = *m_rProduction.get_registry();
  const std::string extension = found.extension().string();
  // The extension is passed without its dot, or as "" when the file has none.
  const ClassKeyC id = importer_for_extension(registry, extension.empty() ? "" : extension.substr(1));
  if (id.is_null()) return problem("no importer class takes \"" + extension + "\" files");
  std::unique_ptr<PluginObjectC, ReleaseC> made(registry.create_object(id));
  auto* importable = dynamic_cast<ImportableC*>(made.get());
  if (!importable || !(importable->get_family_id() == family))
    return problem("\"" + found.string() + "\" is not imported as a picture");
  if (!importable->import_file(found.string().c_str(), {}))
    return problem("the importer could not read \"" + found.string() + "\"");
  // Stored as a file entry of the description would name it.
  if (auto* content = dynamic_cast<FileContentC*>(importable)) {
    // The path relative to the description folder in "/" form; when the paths share no base this
    // is empty and the bare file name is stored instead.
    std::string stored = found.lexically_relative(m_rDescriptionFolder).generic_string();
    if (stored.empty()) stored = found.filename().string();
    content->set_file_name(stored.c_str());
  }
  // Ownership is given up only after every check has passed; the importable then goes to the file
  // list.
  made.release();
  return m_rProduction.get_file_list()->add_importable(importable, nullptr);
}

// Only stored here; the caller resolves the slots through take_references once the file list is
// complete.
void ToolImportContextC::refer_to_entry(FileHandleC** slot, int32_t index) { m_vReferences.push_back({slot, index}); }

std::vector<std::string> ToolImportContextC::take_problems() { return std::exchange(m_vProblems, {}); }

std::vector<ToolImportContextC::EntryReferenceC> ToolImportContextC::take_references() {
  return std::exchange(m_vReferences, {});
}
