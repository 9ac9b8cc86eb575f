#pragma once
// How `kalindro build` lets a scene file reach the project's other files.
//
// A texture the scene names is the project's entry of that file name when
// there is one (an entry listed before the scene, with its own settings);
// otherwise the file is read and imported as a new entry, placed before
// the scene. Scene files come from other machines, so a name is read only
// inside the scene file's folder or the description's folder (and their
// subfolders): a relative path that stays inside them, else the bare file
// name in the scene file's folder. Absolute paths (of any system) are
// never followed. Nothing is ever written.
//
// Files that cannot be found or imported are not fatal: the material is
// left without its texture and the reason is kept for the user.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "plugin/import_context.h"
#include "timeline/time_base.h"

class ProductionC;

class ToolImportContextC : public ImportContextC {
 public:
  // A reference of a stored scene, by entry index, waiting for the file
  // list to be complete.
  struct EntryReferenceC {
    FileHandleC** m_ppSlot;
    int32_t m_i32Index;
  };

  ToolImportContextC(ProductionC& production, std::filesystem::path description_folder);

  // The scene file whose names are looked up next.
  void set_scene_file(const std::filesystem::path& scene_file);
  // The production's timing, which scene keys convert with.
  void set_time_base(const TimeBaseC& time_base);
  const TimeBaseC* get_time_base() const override { return m_rTimeBase ? &*m_rTimeBase : nullptr; }

  FileHandleC* find_or_import(const char* path, ClassFamilyIdC family) override;
  void refer_to_entry(FileHandleC** slot, int32_t index) override;
  // Kept with the problems: a build warns, it opens no box.
  void warn(const char* text) override { m_vProblems.emplace_back(text); }

  // What went wrong since the last call ("texture \"...\": ..." and the
  // importer's warnings), and the references handed over since the last call.
  std::vector<std::string> take_problems();
  std::vector<EntryReferenceC> take_references();

  // Where the name `path` of a scene file in `scene_folder` is looked for,
  // in order: the relative path when it stays inside `scene_folder` or
  // `description_folder`, then the bare file name in `scene_folder`.
  static std::vector<std::filesystem::path> candidates(const std::string& path,
                                                       const std::filesystem::path& scene_folder,
                                                       const std::filesystem::path& description_folder);

 private:
  FileHandleC* import_new(const std::string& path, ClassFamilyIdC family);

  ProductionC& m_rProduction;
  std::filesystem::path m_rDescriptionFolder;
  std::filesystem::path m_rSceneFolder;
  std::vector<std::string> m_vProblems;
  std::vector<EntryReferenceC> m_vReferences;
  std::optional<TimeBaseC> m_rTimeBase;
};
